corvale_ui_sources(colorswatch.cpp inspector.cpp)
