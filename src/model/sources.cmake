corvale_core_sources(corvale.cpp genstructure.cpp numtext.cpp)
corvale_core_sources(principalaxes.cpp bigmemory.cpp savefile.cpp parallel.cpp testknobs.cpp)
