# The program's folder from the kernel's bytes: names that are not valid UTF-8 (Latin-1, broken
# sequences) still get every file beside the program; a copy of the test runs from such folders.
echolotse_add_test(test_app_folder SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_app_folder.cpp)
