korvane_test(opener_hardening korvane_host korvane_service_opener)
# The served probes run against the real program.
add_dependencies(opener_hardening_test korvane)
