echolotse_add_test(test_monitor_scheduler SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_monitor_scheduler.cpp)
echolotse_add_test(test_ping_cycle SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_ping_cycle.cpp)
