corvale_ui_sources(services.cpp fakeprompter.cpp menubar.cpp controls.cpp filetypes.cpp
  printsetup.cpp pagesetupdialog.cpp pdfdocument.cpp tensorlink.cpp mainwindowlink.cpp)
