echolotse_add_test(test_file_helpers SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_file_helpers.cpp)
