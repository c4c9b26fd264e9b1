korvane_test(logs_hardening)
# The probes run against the real program.
add_dependencies(logs_hardening_test korvane)
