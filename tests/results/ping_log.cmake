echolotse_add_test(test_ping_log SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_ping_log.cpp
    LOCALES)
