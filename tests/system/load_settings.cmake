# Loading the settings at start, with the monitor's handlers behind the list and the field.
echolotse_add_test(test_load_settings SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_load_settings.cpp
    LOCALES)
target_include_directories(test_load_settings PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/../common)
