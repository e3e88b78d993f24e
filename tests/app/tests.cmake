corvale_add_test(test_app GUI app/test_app.cpp)
corvale_add_test(test_plotoptions GUI app/test_plotoptions.cpp)
corvale_add_test(test_planecommands GUI app/test_planecommands.cpp)
corvale_add_test(test_analysiscommands GUI app/test_analysiscommands.cpp support/failingallocations.cpp)
