corvale_ui_sources(services.cpp menubar.cpp controls.cpp filetypes.cpp
  printsetup.cpp pagesetupdialog.cpp printpage.cpp diagramprint.cpp tensorlink.cpp mainwindowlink.cpp
  planelistmodel.cpp clipboardfile.cpp)
corvale_ui_sources(planessheetopener.cpp focuslosswatcher.cpp failurereport.cpp threadstart.cpp)
