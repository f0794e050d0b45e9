echolotse_add_test(test_command_line
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_command_line.cpp LIBS echolotse_headless)
echolotse_add_test(test_headless_program
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_headless_program.cpp LIBS echolotse_headless LOCALES)
