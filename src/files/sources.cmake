corvale_core_sources(analysisfile.cpp planeimport.cpp)
