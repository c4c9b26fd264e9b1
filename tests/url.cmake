korvane_test(url korvane_support)
