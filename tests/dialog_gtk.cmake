# The GTK dialogs on a private Xvfb display (see desktop_under_xvfb.py).
find_program(KORVANE_XVFB Xvfb)
if(KORVANE_XVFB)
  add_executable(dialog_gtk_test dialog_gtk_test.cpp)
  target_link_libraries(dialog_gtk_test PRIVATE korvane_test_support korvane_service_dialog korvane_service_fs korvane_serve korvane_desktop PkgConfig::DESKTOP)
  set_target_properties(dialog_gtk_test PROPERTIES
    CROSSCOMPILING_EMULATOR "${KORVANE_PYTHON};${CMAKE_CURRENT_SOURCE_DIR}/desktop_under_xvfb.py")
  gtest_discover_tests(dialog_gtk_test DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endif()
