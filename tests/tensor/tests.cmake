corvale_add_test(test_tensormath CORE tensor/test_tensormath.cpp)
