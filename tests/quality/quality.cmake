# Line states: the sliding window, the run that makes an outage, the state machine over tables
# of outcome sequences, its texts and settings keys.
echolotse_add_test(test_line_watch SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_line_watch.cpp
    LIBS echolotse_quality)
echolotse_add_test(test_line_options SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_line_options.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../common/LocaleCheck.h LIBS echolotse_quality LOCALES)

# Outages, availability, p95 and jitter from the day logs, and the export's quality columns.
echolotse_add_test(test_outages SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_outages.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LogDays.h LIBS echolotse_quality)
echolotse_add_test(test_day_quality SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_day_quality.cpp
    LIBS echolotse_quality)
# The outage lists replayed over a generated month with lossy evenings and planted outages,
# against the live states fed the same rows.
echolotse_add_test(test_line_replay SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_line_replay.cpp
    LIBS echolotse_quality)
