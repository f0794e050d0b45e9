# Writing the files the user asks for: never through a link, never over one of the program's
# own files, the folder taken by its bytes; a step as the user nobody for permission faults.
echolotse_add_test(test_output_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_output_file.cpp)
