# The whole program in one process under faults of the network and the disk: its status line.
echolotse_add_test(test_fault_status SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_fault_status.cpp
    LIBS echolotse_ui)
