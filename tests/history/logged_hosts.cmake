# The hosts that have log files in a folder, and the history window's host list made of them.
echolotse_add_test(test_logged_hosts SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_logged_hosts.cpp
    LIBS echolotse_history)
