korvane_test(serve_transport korvane_host korvane_embedded_assets)
# The tests start the real program.
add_dependencies(serve_transport_test korvane)
