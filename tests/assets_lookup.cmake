korvane_test(assets_lookup korvane_host korvane_embedded_assets PkgConfig::BROTLI PkgConfig::GLIB)
