# Where the program's files live (portable folder or the user's folders), as nobody on real
# folders.
echolotse_add_test(test_file_places SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_file_places.cpp)
