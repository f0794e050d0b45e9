echolotse_add_test(test_random_text SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_random_text.cpp)
