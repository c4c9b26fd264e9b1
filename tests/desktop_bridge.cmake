# The desktop host's windows, bridge, dialogs, links and downloads against
# real GTK and WebKit; every test runs on its own Xvfb display.
find_program(KORVANE_XVFB Xvfb)
if(TARGET korvane_desktop AND KORVANE_XVFB)
  add_executable(desktop_bridge_test desktop_bridge_test.cpp)
  target_link_libraries(desktop_bridge_test PRIVATE
    korvane_test_support korvane_desktop korvane_service_opener korvane_commands PkgConfig::BROTLI PkgConfig::DESKTOP)
  set_target_properties(desktop_bridge_test PROPERTIES
    CROSSCOMPILING_EMULATOR "${KORVANE_PYTHON};${CMAKE_CURRENT_SOURCE_DIR}/desktop_under_xvfb.py")
  gtest_discover_tests(desktop_bridge_test DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endif()
