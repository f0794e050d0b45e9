# Whole-program tests: the built program under Xvfb with openbox and trayer, driven by
# run_e2e.sh. Every function Case_<name> in tests/e2e/cases*.sh becomes the CTest test e2e_<name>.
# Each case has a display, a session bus and a network namespace of its own, and most of a case
# is waiting for the program; so two cases may run at once (one on each of two locks, handed out
# in turn), never more, since each brings a whole desktop with it.
add_executable(e2e_window_shot ${CMAKE_CURRENT_LIST_DIR}/WindowShot.cpp)
target_link_libraries(e2e_window_shot PRIVATE Qt6::Gui)
# A small X session manager (libSM/libICE, test packages) for the session cases, which skip
# without it.
find_path(E2E_SM_INCLUDE X11/SM/SMlib.h)
find_library(E2E_SM_LIBRARY SM)
find_library(E2E_ICE_LIBRARY ICE)
set(e2e_session_manager "")
if(E2E_SM_INCLUDE AND E2E_SM_LIBRARY AND E2E_ICE_LIBRARY)
    add_executable(e2e_session_manager ${CMAKE_CURRENT_LIST_DIR}/SessionManager.cpp)
    target_include_directories(e2e_session_manager PRIVATE ${E2E_SM_INCLUDE})
    target_link_libraries(e2e_session_manager PRIVATE ${E2E_SM_LIBRARY} ${E2E_ICE_LIBRARY})
    set(e2e_session_manager $<TARGET_FILE:e2e_session_manager>)
endif()

file(GLOB e2e_case_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/cases*.sh)
list(SORT e2e_case_files)
set(e2e_lane 0)
foreach(case_file ${e2e_case_files})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${case_file})
    file(STRINGS ${case_file} case_lines REGEX "^Case_[A-Za-z0-9_]+\\(\\)")
    foreach(case_line ${case_lines})
        string(REGEX REPLACE "^Case_([A-Za-z0-9_]+)\\(\\).*" "\\1" case_name "${case_line}")
        add_test(NAME e2e_${case_name}
            COMMAND ${CMAKE_COMMAND} -E env
                ECHOLOTSE_BIN=$<TARGET_FILE:echolotse>
                E2E_SHOT=$<TARGET_FILE:e2e_window_shot>
                E2E_SESSION_MANAGER=${e2e_session_manager}
                E2E_ARTIFACTS=${CMAKE_BINARY_DIR}/e2e-artifacts
                bash ${CMAKE_CURRENT_LIST_DIR}/run_e2e.sh ${case_name})
        set_tests_properties(e2e_${case_name} PROPERTIES
            TIMEOUT 150 SKIP_RETURN_CODE 77 RESOURCE_LOCK echolotse_e2e_lane_${e2e_lane})
        math(EXPR e2e_lane "(${e2e_lane} + 1) % 2")
    endforeach()
endforeach()
# The lossy line waits for a minute of random loss at most and for the window to clear.
if(TEST e2e_quality_lossy_line)
    set_tests_properties(e2e_quality_lossy_line PROPERTIES TIMEOUT 220)
endif()
# Thirty opens of the info dialog take longer than one case usually does.
foreach(case_name info_placement_640x480 info_placement_1280x800)
    if(TEST e2e_${case_name})
        set_tests_properties(e2e_${case_name} PROPERTIES TIMEOUT 400)
    endif()
endforeach()
# The longest cases start first (CTest runs the costliest first when it has no timings of an
# earlier run), so that no long case is left running alone at the end; one on each lane.
set(e2e_long_cases
    sick_network_silent_name_server:60:0 sick_network_echoes_ignored:55:1
    info_placement_640x480:45:0 info_placement_1280x800:45:1 notify_down_and_back:30:0
    hostile_resolving_names:20:1 hostile_typed_names:15:0 quality_lossy_line:110:1)
foreach(entry ${e2e_long_cases})
    string(REPLACE ":" ";" fields ${entry})
    list(GET fields 0 case_name)
    list(GET fields 1 seconds)
    list(GET fields 2 lane)
    if(TEST e2e_${case_name})
        set_tests_properties(e2e_${case_name} PROPERTIES COST ${seconds}
            RESOURCE_LOCK echolotse_e2e_lane_${lane})
    endif()
endforeach()
