# The PDF report and `echolotse --report`, read back with poppler's pdftotext and pdftoppm.
echolotse_add_test(test_report SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_report.cpp
    LIBS echolotse_report TIMEOUT 240)
target_include_directories(test_report PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
target_compile_definitions(test_report PRIVATE ECHOLOTSE_PROGRAM="$<TARGET_FILE:echolotse>")
add_dependencies(test_report echolotse)
