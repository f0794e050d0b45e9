# The help page is the program's one manual: it names every tray-menu item, every button of the
# history window, every settings key the program reads and every command-line option.
echolotse_add_test(test_help_page SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_help_page.cpp
    LIBS echolotse_ui echolotse_headless)
target_compile_definitions(test_help_page PRIVATE
    ECHOLOTSE_HELP_PAGE="${PROJECT_SOURCE_DIR}/resources/hilfe.htm")
