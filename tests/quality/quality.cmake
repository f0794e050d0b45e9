# Outages, availability, p95 and jitter from the day logs, and the export's quality columns.
echolotse_add_test(test_outages SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_outages.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LogDays.h LIBS echolotse_quality)
echolotse_add_test(test_day_quality SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_day_quality.cpp
    LIBS echolotse_quality)
