# The file-system tests again with openat2 answered by ENOSYS (as kernels
# before 5.6 and some sandboxes answer), so the component-by-component walk
# is tested and probed as well.
foreach(name fs_race fs_service fs_atomic_write)
  gtest_discover_tests(${name}_test TEST_SUFFIX .without_openat2 DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 ENVIRONMENT KORVANE_TEST_WITHOUT_OPENAT2=1)
endforeach()
