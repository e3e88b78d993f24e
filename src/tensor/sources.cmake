corvale_core_sources(twoplanes.cpp)
