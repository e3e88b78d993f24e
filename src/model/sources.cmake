corvale_core_sources(corvale.cpp genstructure.cpp numtext.cpp)
