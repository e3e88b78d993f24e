corvale_ui_sources(appmain.cpp app.cpp aboutwindow.cpp plotoptions.cpp planecommands.cpp)
corvale_ui_sources(inspectorcommand.cpp)
corvale_ui_sources(tensorcommands.cpp)
corvale_ui_sources(analysiscommands.cpp)
