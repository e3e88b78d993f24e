corvale_ui_sources(stereonet.cpp)
