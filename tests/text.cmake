korvane_test(text korvane_support)
