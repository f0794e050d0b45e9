echolotse_add_test(test_command_line
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_command_line.cpp LIBS echolotse_headless)
echolotse_add_test(test_journal_status_line
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_journal_status_line.cpp LIBS echolotse_headless)
echolotse_add_test(test_headless_program
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_headless_program.cpp LIBS echolotse_headless LOCALES)

# The program without a window as a whole, in a private network namespace (root).
foreach(case_name run sick_resolver prometheus hostile pipes lossy_line lossy_from_start signals
    settings_at_name long_path xdg_links secured access_settings confined)
    add_test(NAME headless_${case_name}
        COMMAND ${CMAKE_COMMAND} -E env ARTIFACTS=${CMAKE_BINARY_DIR}/headless-artifacts
            SANITIZED=$<BOOL:${ECHOLOTSE_SANITIZE}>
            bash ${CMAKE_CURRENT_LIST_DIR}/run_headless.sh $<TARGET_FILE:echolotse> ${case_name})
    set_tests_properties(headless_${case_name} PROPERTIES TIMEOUT 150 SKIP_RETURN_CODE 77)
endforeach()
# The lossy line waits for a minute of random loss at most and for the window to clear twice.
set_tests_properties(headless_lossy_line PROPERTIES TIMEOUT 220)

add_test(NAME headless_systemd_unit
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/verify_unit.sh $<TARGET_FILE:echolotse>
        ${PROJECT_SOURCE_DIR}/resources/echolotse-headless.service)
