risen_add_test(window_tests window_tests.cpp)
risen_add_test(window_x11_tests window_x11_tests.cpp)
target_link_libraries(window_x11_tests PRIVATE ${X11_Xtst_LIB})
