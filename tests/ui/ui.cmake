# The main window, its control adapters and status bar; the tray icon and window hook; the
# start sequence through the composition root.
echolotse_add_test(test_form1 SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_form1.cpp LIBS echolotse_ui)
echolotse_add_test(test_small_image_transfer SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_small_image_transfer.cpp LIBS echolotse_ui)
echolotse_add_test(test_tray_hook SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_tray_hook.cpp LIBS echolotse_ui)
echolotse_add_test(test_start_sequence SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_start_sequence.cpp LIBS echolotse_ui)
# Every text of the main window and the info dialog fits its room, in the fonts actually used.
echolotse_add_test(test_text_fit SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_text_fit.cpp
                   LIBS echolotse_ui LOCALES)
# What the window says of a metrics server that anyone may read or that cannot start as set.
echolotse_add_test(test_window_server_access
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_window_server_access.cpp LIBS echolotse_ui)
