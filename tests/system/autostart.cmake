echolotse_add_test(test_autostart SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_autostart.cpp)
