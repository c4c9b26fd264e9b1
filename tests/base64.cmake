korvane_test(base64 korvane_support)
