korvane_test(fs_hardening)
# The probes run against the real program; the writer is killed mid-write.
add_dependencies(fs_hardening_test korvane fs_write_loop)
target_compile_definitions(fs_hardening_test PRIVATE FS_WRITE_LOOP="$<TARGET_FILE:fs_write_loop>")
