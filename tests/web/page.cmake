# The web page in Debian's chromium (headless): against the stand-in server of
# tests/web/fixture_server.py, and against the program itself serving a folder of day logs. The
# second skips (77) while the program has no web server (no src/web in the source tree).
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
    add_test(NAME web_page_fixture
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/page_checks.py fixture
            ${PROJECT_SOURCE_DIR}/resources/web)
    add_test(NAME web_page_program
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/page_checks.py program
            $<TARGET_FILE:echolotse> ${PROJECT_SOURCE_DIR})
    set_tests_properties(web_page_fixture web_page_program PROPERTIES
        TIMEOUT 120 SKIP_RETURN_CODE 77 RESOURCE_LOCK echolotse_chromium)
endif()
