corvale_core_sources(tensormath.cpp)
