# A read-only folder and a full disk under the settings file and the log's line appends.
echolotse_add_test(test_disk_faults SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_disk_faults.cpp)
