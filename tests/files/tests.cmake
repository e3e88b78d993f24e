corvale_add_test(test_analysisfile CORE files/test_analysisfile.cpp)
corvale_add_test(test_planeimport CORE files/test_planeimport.cpp)
corvale_add_test(test_filesmutation CORE files/test_filesmutation.cpp)
