# The credential store against a real Secret Service: a private session bus
# with gnome-keyring-daemon, HOME and XDG folders in a temporary folder.
add_executable(credentials_probe fixtures/credentials_probe.cpp)
target_link_libraries(credentials_probe PRIVATE korvane_service_credentials)

find_program(KORVANE_DBUS_RUN_SESSION dbus-run-session)
find_program(KORVANE_GNOME_KEYRING_DAEMON gnome-keyring-daemon)
find_program(KORVANE_SECRET_TOOL secret-tool)
find_program(KORVANE_DBUS_SEND dbus-send)
if(KORVANE_DBUS_RUN_SESSION AND KORVANE_GNOME_KEYRING_DAEMON AND KORVANE_SECRET_TOOL AND KORVANE_DBUS_SEND)
  add_test(NAME "git credentials live in the Secret Service only and are saved, read and deleted through the commands"
    COMMAND ${KORVANE_DBUS_RUN_SESSION} --config-file=${CMAKE_CURRENT_SOURCE_DIR}/fixtures/credentials_session_bus.conf -- ${KORVANE_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/credentials_store_test.py
      $<TARGET_FILE:credentials_probe>)
  set_tests_properties("git credentials live in the Secret Service only and are saved, read and deleted through the commands"
    PROPERTIES TIMEOUT 300)
endif()
