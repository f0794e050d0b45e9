# The settings file: number reading and the profile access over real files.
echolotse_add_test(test_number_value SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_number_value.cpp ${CMAKE_CURRENT_LIST_DIR}/LocaleCheck.h LOCALES)
echolotse_add_test(test_profile_settings SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_profile_settings.cpp ${CMAKE_CURRENT_LIST_DIR}/LocaleCheck.h
    LOCALES)
# Copies of the settings file left by a save that was killed before its rename.
echolotse_add_test(test_settings_leftovers SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_settings_leftovers.cpp)
# Hostile files and another user at the settings file's name.
echolotse_add_test(test_hostile_settings_file SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_hostile_settings_file.cpp)
