echolotse_add_test(test_info_dialog SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_info_dialog.cpp
                   LIBS echolotse_ui)
