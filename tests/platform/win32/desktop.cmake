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
             DEPS zorvane_platform zorvane_windows zorvane_quick_access zorvane_system zorvane_preview
             PROPERTIES RESOURCE_LOCK wine_desktop)
# The tests start window_host.exe from their own folder: the same binary folder.
add_dependencies(win32_desktop_tests window_host)
