corvale_core_sources(stressonplane.cpp failure.cpp reactivation.cpp construction.cpp)
corvale_ui_sources(surface.cpp diagram.cpp)
