# The desktop host under a private Xvfb display: the window appears with its
# page, the process stays up, and SIGTERM ends it cleanly.
find_program(KORVANE_XVFB Xvfb)
find_program(KORVANE_IMAGEMAGICK_IMPORT import)
find_program(KORVANE_XWININFO xwininfo)
if(KORVANE_XVFB AND KORVANE_IMAGEMAGICK_IMPORT AND KORVANE_XWININFO)
  add_test(NAME "the desktop window opens with its page and ends cleanly on SIGTERM"
    COMMAND ${KORVANE_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/desktop_smoke.py $<TARGET_FILE:korvane>
      ${PROJECT_BINARY_DIR}/desktop-smoke-screen.png)
  set_tests_properties("the desktop window opens with its page and ends cleanly on SIGTERM" PROPERTIES TIMEOUT 300)
endif()
