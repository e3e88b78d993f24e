corvale_add_test(test_svgwriter CORE svg/test_svgwriter.cpp)
