corvale_add_test(test_tensorwindow GUI tensorwindow/test_tensorwindow.cpp tensorwindow/tablecheck.h)
corvale_add_test(test_stereonet GUI tensorwindow/test_stereonet.cpp tensorwindow/stereonetfixture.h)
corvale_add_test(test_stereonetview GUI tensorwindow/test_stereonetview.cpp tensorwindow/stereonetfixture.h)
corvale_add_test(test_stereonetoutput GUI tensorwindow/test_stereonetoutput.cpp tensorwindow/stereonetfixture.h)
# Renders the SVG export next to the canvas drawing.
find_package(Qt6 REQUIRED COMPONENTS Svg)
target_link_libraries(test_stereonetoutput PRIVATE Qt6::Svg)
corvale_add_test(test_planesdetail GUI tensorwindow/test_planesdetail.cpp tensorwindow/stereonetfixture.h tensorwindow/tablecheck.h)
corvale_add_test(test_tensorstereonet GUI tensorwindow/test_tensorstereonet.cpp tensorwindow/stereonetfixture.h mainwindow/windowfixture.h)
