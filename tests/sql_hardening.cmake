korvane_test(sql_hardening)
# The probes run against the real program.
add_dependencies(sql_hardening_test korvane)
