echolotse_add_test(test_help SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_help.cpp)
