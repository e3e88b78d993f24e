corvale_core_sources(svgwriter.cpp)
corvale_ui_sources(mohrsvg.cpp)
