# The history window: a past day drawn by the main window's chart code, the heatmap's pixels,
# hover text and clicks, and the whole window over log files in a temp folder with its exports.
echolotse_add_test(test_history_day SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_history_day.cpp
    LIBS echolotse_ui)
echolotse_add_test(test_hour_heatmap SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_hour_heatmap.cpp
    LIBS echolotse_ui)
echolotse_add_test(test_history_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_history_window.cpp
    LIBS echolotse_ui)
# Where the path's own day reader is built, a recorded day's path shows in its tab.
if(EXISTS ${PROJECT_SOURCE_DIR}/src/path/PathDayFile.cpp)
    target_compile_definitions(test_history_window PRIVATE ECHOLOTSE_PATH_DAY_READER_BUILT)
endif()
echolotse_add_test(test_history_quality SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_history_quality.cpp
    LIBS echolotse_ui)
target_include_directories(test_history_quality PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
# The save buttons through their dialogs: the program's own files and links refused, a saved
# file named and opened.
echolotse_add_test(test_history_saves SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_history_saves.cpp
    LIBS echolotse_ui)
target_include_directories(test_history_saves PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
