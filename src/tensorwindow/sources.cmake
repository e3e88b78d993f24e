corvale_ui_sources(tensorwindow.cpp)
corvale_ui_sources(stereonet.cpp stereonetview.cpp stereonetoutput.cpp planesdetail.cpp stereonetcommands.cpp)
