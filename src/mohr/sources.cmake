corvale_core_sources(stressonplane.cpp failure.cpp reactivation.cpp)
corvale_ui_sources(surface.cpp diagram.cpp)
