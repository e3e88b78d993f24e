corvale_add_test(test_model CORE model/test_model.cpp)
corvale_add_test(test_geometry CORE model/test_geometry.cpp)
corvale_add_test(test_numtext CORE model/test_numtext.cpp)
corvale_add_test(test_savefile CORE model/test_savefile.cpp)
