corvale_core_sources(svgwriter.cpp)
