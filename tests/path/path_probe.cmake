echolotse_add_test(test_hop_rounds SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_hop_rounds.cpp)
echolotse_add_test(test_linux_path_tracer SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_linux_path_tracer.cpp TIMEOUT 120)


# The tracer as a whole in the path lab (tests/path/lab.sh): network namespaces with routers,
# loss and limits made with nftables, mtr beside it. Root only; skips (77) without it.
add_executable(path_lab_tracer ${CMAKE_CURRENT_LIST_DIR}/path_lab_tracer.cpp)
target_link_libraries(path_lab_tracer PRIVATE echolotse_path echolotse_core)
foreach(case_name plain loss_and_limit silent route_change forged direct)
    add_test(NAME path_lab_${case_name}
        COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run_path_lab.sh $<TARGET_FILE:path_lab_tracer>
            ${case_name})
    set_tests_properties(path_lab_${case_name} PROPERTIES TIMEOUT 90 SKIP_RETURN_CODE 77)
endforeach()

# The program without a window with PathTrace=1 in the path lab, beside mtr. Needs the
# headless program's path wiring, which comes with the path session: without it the test skips.
if(EXISTS ${PROJECT_SOURCE_DIR}/src/path/PathSession.cpp)
    set(path_wiring 1)
else()
    set(path_wiring 0)
endif()
add_test(NAME path_lab_headless
    COMMAND ${CMAKE_COMMAND} -E env PATH_WIRING=${path_wiring}
        ARTIFACTS=${CMAKE_BINARY_DIR}/headless-artifacts
        bash ${CMAKE_CURRENT_LIST_DIR}/run_headless_lab.sh $<TARGET_FILE:echolotse>)
set_tests_properties(path_lab_headless PROPERTIES TIMEOUT 200 SKIP_RETURN_CODE 77)
