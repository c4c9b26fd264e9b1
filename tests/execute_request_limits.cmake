korvane_test(execute_request_limits)
# The probes run against the real program.
add_dependencies(execute_request_limits_test korvane)
