corvale_add_test(test_twoplanes CORE tensor/test_twoplanes.cpp)
