# The Debian package: built once (the fixture), then its contents, lintian, the menu entry and a
# whole install, run and removal in a throwaway copy of the system. Each case skips where its
# tool is missing, unless CI requires it.
# The sanitizer build checks the same sources; one package build per CI run is enough.
if(ECHOLOTSE_SANITIZE)
    return()
endif()
set(package_out ${CMAKE_BINARY_DIR}/package)
foreach(case_name build contents lintian desktop install)
    add_test(NAME package_${case_name}
        COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run_package.sh ${package_out} ${case_name})
    set_tests_properties(package_${case_name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
    if(case_name STREQUAL build)
        # The normal build's objects come from the compiler cache: it runs beside other tests.
        set_tests_properties(package_build PROPERTIES FIXTURES_SETUP echolotse_deb TIMEOUT 600)
    else()
        set_tests_properties(package_${case_name} PROPERTIES FIXTURES_REQUIRED echolotse_deb)
        if(case_name STREQUAL install)
            # dpkg's triggers (manual pages, icon cache, menu) take most of it.
            set_tests_properties(package_install PROPERTIES TIMEOUT 300)
        endif()
    endif()
endforeach()
