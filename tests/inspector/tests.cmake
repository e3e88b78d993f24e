corvale_add_test(test_inspector GUI inspector/test_inspector.cpp)
