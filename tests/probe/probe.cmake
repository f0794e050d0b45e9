echolotse_add_test(test_echo_status_text SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_echo_status_text.cpp)
echolotse_add_test(test_probe_addresses SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_probe_addresses.cpp)
echolotse_add_test(test_icmp_packet SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_icmp_packet.cpp)
echolotse_add_test(test_linux_icmp_echo SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_linux_icmp_echo.cpp TIMEOUT 120)
