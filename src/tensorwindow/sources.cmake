corvale_ui_sources(tensorwindow.cpp)
