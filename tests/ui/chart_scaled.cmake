# The chart on scaled screens: the same test at four device pixel ratios.
add_executable(test_chart_scaled ${CMAKE_CURRENT_LIST_DIR}/test_chart_scaled.cpp)
target_link_libraries(test_chart_scaled PRIVATE echolotse_test_support echolotse_ui Qt6::Test)
echolotse_use_test_pch(test_chart_scaled)
foreach(factor 1 1.25 1.5 2)
    string(REPLACE "." "_" tag ${factor})
    add_test(NAME test_chart_scaled_${tag} COMMAND test_chart_scaled)
    set_tests_properties(test_chart_scaled_${tag} PROPERTIES ENVIRONMENT
        "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=${factor};LC_ALL=C.UTF-8;LANG=C.UTF-8" TIMEOUT 120)
endforeach()
