# The "Strecke" window fed with snapshots, its table's German figures, the past path panel.
echolotse_add_test(test_path_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_path_window.cpp
    LIBS echolotse_ui)
# Where the path's own session is built, the window's opening starts the trace.
if(EXISTS ${PROJECT_SOURCE_DIR}/src/path/PathSession.cpp)
    target_compile_definitions(test_path_window PRIVATE ECHOLOTSE_PATH_SESSION_BUILT)
endif()
