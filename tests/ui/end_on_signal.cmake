# A signal ends the window program as "Beenden" does, also with the window hidden or the info
# dialog open.
echolotse_add_test(test_end_on_signal SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_end_on_signal.cpp
                   LIBS echolotse_ui)
