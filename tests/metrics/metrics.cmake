echolotse_add_test(test_metrics_text
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_metrics_text.cpp LIBS echolotse_metrics)
echolotse_add_test(test_metrics_server
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_metrics_server.cpp LIBS echolotse_metrics Qt6::Network)
echolotse_add_test(test_http_rules
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_http_rules.cpp LIBS echolotse_metrics)
echolotse_add_test(test_server_access
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_server_access.cpp LIBS echolotse_metrics Qt6::Network)
