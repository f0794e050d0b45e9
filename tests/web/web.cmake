echolotse_add_test(test_web_server
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_web_server.cpp LIBS echolotse_web Qt6::Network)

# The web page from the program without a window, in the headless tests' private namespace.
add_test(NAME web_headless
    COMMAND ${CMAKE_COMMAND} -E env ARTIFACTS=${CMAKE_BINARY_DIR}/headless-artifacts
        SANITIZED=$<BOOL:${ECHOLOTSE_SANITIZE}>
        bash ${PROJECT_SOURCE_DIR}/tests/headless/run_headless.sh $<TARGET_FILE:echolotse> web)
set_tests_properties(web_headless PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)

# The same page from the window program, through its composition root.
echolotse_add_test(test_web_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_web_window.cpp
    LIBS echolotse_ui)
