# One program per folder: the folder's lock, the socket only the same user reaches, starts from
# other environments and other users, a crash's leftovers, many starts at once; and the signals
# that end the program, seen as notifications of the event loop.
echolotse_add_test(test_single_instance SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_single_instance.cpp)
echolotse_add_test(test_signal_watcher SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_signal_watcher.cpp)
