# Weeks of logs at a glance: per-hour figures, the host's files in a folder, the store that
# reads and keeps them, and their CSV export.
echolotse_add_test(test_hour_figures SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_hour_figures.cpp
    LIBS echolotse_history LOCALES)
echolotse_add_test(test_host_log_files SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_host_log_files.cpp
    LIBS echolotse_history)
echolotse_add_test(test_history_store SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_history_store.cpp
    LIBS echolotse_history)
