# The path trace's figures, verdict, day file, session and hop metrics, over scripted rounds
# (a tracer that hands out what the test gives it; the real tracer has its lab tests).
echolotse_add_test(test_path_figures SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_path_figures.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ScriptedRounds.h LIBS echolotse_path)
echolotse_add_test(test_path_day_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_path_day_file.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ScriptedRounds.h LIBS echolotse_path LOCALES)
echolotse_add_test(test_path_session SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_path_session.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ScriptedRounds.h LIBS echolotse_path echolotse_headless)
echolotse_add_test(test_path_metrics SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_path_metrics.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ScriptedRounds.h LIBS echolotse_metrics)
echolotse_add_test(test_path_scenarios SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_path_scenarios.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LabRounds.h ${CMAKE_CURRENT_LIST_DIR}/ScriptedRounds.h
    LIBS echolotse_path)
echolotse_add_test(test_path_verdict SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_path_verdict.cpp
    LIBS echolotse_path)
echolotse_add_test(test_direct_echoes SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_direct_echoes.cpp
    LIBS echolotse_path)
