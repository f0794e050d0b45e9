# Line states: the sliding window, the run that makes an outage, the state machine over tables
# of outcome sequences, its texts and settings keys.
echolotse_add_test(test_line_watch SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_line_watch.cpp
    LIBS echolotse_quality)
echolotse_add_test(test_line_options SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_line_options.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../common/LocaleCheck.h LIBS echolotse_quality LOCALES)
