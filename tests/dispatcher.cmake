korvane_test(dispatcher korvane_lib)
