# Host alerts: the down/up rule with its texts, and the settings key NotifyAfter.
echolotse_add_test(test_host_alerts SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_host_alerts.cpp)
echolotse_add_test(test_notify_after SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_notify_after.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../common/LocaleCheck.h LOCALES)
