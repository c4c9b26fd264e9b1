korvane_test(fs_atomic_write korvane_service_fs)
# The writer that the test kills mid-write.
add_executable(fs_write_loop fixtures/fs_write_loop.cpp)
target_link_libraries(fs_write_loop PRIVATE korvane_service_fs)
add_dependencies(fs_atomic_write_test fs_write_loop)
target_compile_definitions(fs_atomic_write_test PRIVATE FS_WRITE_LOOP="$<TARGET_FILE:fs_write_loop>")
