corvale_ui_sources(diagramcanvas.cpp window1.cpp window1_paint.cpp window1_output.cpp
  window1_failure.cpp window1_inputs.cpp window1_planes.cpp window1_mouse.cpp)
corvale_ui_sources(window1_svg.cpp)
