# The desktop adapters against the system's own calls (Wine's in the test
# stage), with the window host: a process of its own that holds the windows
# the tests enumerate and the arguments the shell hands it.
add_executable(window_host ${CMAKE_CURRENT_LIST_DIR}/window_host.cpp)
target_include_directories(window_host PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_options(window_host PRIVATE -municode)
target_link_libraries(window_host PRIVATE zorvane_flags)

# Its tests share the desktop's pointer and z-order with the shell's window
# tests, and take turns with them.
zorvane_test(win32_desktop_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/desktop_adapters_test.cpp
             DEPS zorvane_lib zorvane_platform zorvane_windows zorvane_quick_access zorvane_system zorvane_preview
             PROPERTIES RESOURCE_LOCK wine_desktop)
# The tests start window_host.exe from their own folder: the same binary folder.
add_dependencies(win32_desktop_tests window_host)

# The same suite once more, whole, in a Wine session of its own on two monitors
# (scripts/wine-session.sh two-monitors), which the fixture starts and stops.
set(ZORVANE_TWO_MONITOR_SESSION ${CMAKE_BINARY_DIR}/wine-two-monitors)
# Its output goes to a file: the X server and Wine's services it leaves running
# would otherwise hold the test's output open, and ctest would wait for them.
add_test(NAME win32_two_monitors_session_start
         COMMAND sh -c "\"$0\" start \"$1\" two-monitors >\"$1.log\" 2>&1 || { cat \"$1.log\"; exit 1; }"
                 ${PROJECT_SOURCE_DIR}/scripts/wine-session.sh ${ZORVANE_TWO_MONITOR_SESSION})
add_test(NAME win32_two_monitors_session_stop
         COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-session.sh stop ${ZORVANE_TWO_MONITOR_SESSION})
set_tests_properties(win32_two_monitors_session_start PROPERTIES FIXTURES_SETUP win32_two_monitors TIMEOUT 180)
set_tests_properties(win32_two_monitors_session_stop PROPERTIES FIXTURES_CLEANUP win32_two_monitors)
add_test(NAME win32_desktop_tests_on_two_monitors
         COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh ${ZORVANE_TWO_MONITOR_SESSION}
                 $<TARGET_FILE:win32_desktop_tests>)
set_tests_properties(win32_desktop_tests_on_two_monitors
                     PROPERTIES FIXTURES_REQUIRED win32_two_monitors ENVIRONMENT ZORVANE_EXPECT_MONITORS=2 TIMEOUT 600)
