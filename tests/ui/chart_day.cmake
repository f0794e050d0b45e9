# The day redrawn at start from today's log file, the day's samples and the readout under the
# pointer: real files in a temp folder, real canvas pixels, real help events.
echolotse_add_test(test_chart_day SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_chart_day.cpp
    LIBS echolotse_ui)
