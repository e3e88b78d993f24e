corvale_add_test(test_twoplanes CORE tensor/test_twoplanes.cpp)
corvale_add_test(test_tensormath CORE tensor/test_tensormath.cpp)
