corvale_add_test(test_mohrsvg GUI svg/test_mohrsvg.cpp svg/svgparse.h mohr/diagramfixture.h)
corvale_add_test(test_mohrsvgwindow GUI svg/test_mohrsvgwindow.cpp svg/svgparse.h)
# Renders written SVG with Qt Svg to compare it with the painted diagram.
find_package(Qt6 REQUIRED COMPONENTS Svg)
corvale_add_test(test_mohrsvgrender GUI svg/test_mohrsvgrender.cpp mohr/diagramfixture.h)
target_link_libraries(test_mohrsvgrender PRIVATE Qt6::Svg)
