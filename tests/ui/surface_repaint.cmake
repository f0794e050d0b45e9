# The chart's view repaints only the columns a new bar changed, and the screen still shows the
# surface's picture pixel for pixel.
echolotse_add_test(test_surface_repaint SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_surface_repaint.cpp
                   LIBS echolotse_ui)
