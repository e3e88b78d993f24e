corvale_ui_sources(tensorwindow.cpp tensorwindow_entries.cpp tensorwindow_planes.cpp tensorwindowcells.cpp)
corvale_ui_sources(stereonet.cpp stereonetplanes.cpp stereonetbins.cpp stereonetdirty.cpp stereonetlastplanes.cpp stereonettable.cpp
  stereonetselection.cpp stereonetunder.cpp stereonetinputs.cpp stereonetview.cpp stereonetoutput.cpp planesdetail.cpp stereonetcommands.cpp)
corvale_ui_sources(planetable.cpp)
