# The tray's part in the host alerts: the desktop notifier on a private bus, the tray icon's
# picture and tool tip, and the tray menu through the composition root.
echolotse_add_test(test_desktop_notifier SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_desktop_notifier.cpp
    LIBS echolotse_ui)
echolotse_add_test(test_tray_alerts SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_tray_alerts.cpp
    LIBS echolotse_ui)
