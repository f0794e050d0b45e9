# The desktop entry of the portable folder, after a real `cmake --install` of this build.
echolotse_add_test(test_installed_desktop_entry
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_installed_desktop_entry.cpp)
target_compile_definitions(test_installed_desktop_entry PRIVATE
    ECHOLOTSE_CMAKE_COMMAND="${CMAKE_COMMAND}"
    ECHOLOTSE_BINARY_DIR="${CMAKE_BINARY_DIR}"
    ECHOLOTSE_PROGRAM="$<TARGET_FILE:echolotse>")
# The install copies the built program.
add_dependencies(test_installed_desktop_entry echolotse)
