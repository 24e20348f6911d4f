risen_add_test(window_tests window_tests.cpp)
# The key watcher's own thread against the test's: also run under ThreadSanitizer.
risen_add_test(window_x11_tests window_x11_tests.cpp LABELS threads)
target_link_libraries(window_x11_tests PRIVATE ${X11_Xtst_LIB})
