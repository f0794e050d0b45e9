echolotse_add_test(test_fill_template SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_fill_template.cpp)
