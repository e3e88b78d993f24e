corvale_ui_sources(mohrsvg.cpp)
