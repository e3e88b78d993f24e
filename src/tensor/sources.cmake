corvale_core_sources(twoplanes.cpp)
corvale_core_sources(tensormath.cpp)
corvale_core_sources(stereonetgeometry.cpp)
