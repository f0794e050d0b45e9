# Qt's own dialogs speak German under any locale once the program has loaded Qt's translations.
echolotse_add_test(test_qt_german SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_qt_german.cpp
    LIBS echolotse_ui)
set_tests_properties(test_qt_german PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=1;LC_ALL=C.UTF-8;LANG=en_US.UTF-8")
