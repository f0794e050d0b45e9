# Every window of the program on a 1280×800 screen at the scale factors a user may set: each
# fits the screen's free area and every control can be brought into view. One run per scale.
echolotse_add_test(test_window_scale SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_window_scale.cpp
    LIBS echolotse_ui)
foreach(scale 1.5 2)
    string(REPLACE "." "" tag ${scale})
    add_test(NAME test_window_scale_${tag} COMMAND test_window_scale)
    set_tests_properties(test_window_scale_${tag} PROPERTIES TIMEOUT 120
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=${scale};LC_ALL=C.UTF-8;LANG=C.UTF-8")
endforeach()
