# Pictures shared by the windows and the report: the day drawn by its loss.
echolotse_add_test(test_loss_day_picture SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_loss_day_picture.cpp
    LIBS echolotse_pictures)
# The path's timeline: one row per hop, its losses, silent hops and route changes in pixels.
echolotse_add_test(test_path_timeline_picture
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_path_timeline_picture.cpp LIBS echolotse_pictures)
