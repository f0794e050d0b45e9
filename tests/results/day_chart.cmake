echolotse_add_test(test_day_chart SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_day_chart.cpp)
echolotse_add_test(test_drawing_surface SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_drawing_surface.cpp)
