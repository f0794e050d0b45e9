# The day's samples read back from the log, their figures and the readout's texts.
echolotse_add_test(test_day_log_reader SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_day_log_reader.cpp
    LIBS echolotse_history)
echolotse_add_test(test_round_trip_figures
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_round_trip_figures.cpp LIBS echolotse_history)
echolotse_add_test(test_readout_text SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_readout_text.cpp
    LIBS echolotse_history LOCALES)
echolotse_add_test(test_day_log_loader SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_day_log_loader.cpp
    LIBS echolotse_history)
