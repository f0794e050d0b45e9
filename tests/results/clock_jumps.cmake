# The wall clock jumping back, forward and across midnight while the program measures.
echolotse_add_test(test_clock_jumps SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_clock_jumps.cpp LOCALES)
