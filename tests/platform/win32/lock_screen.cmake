# The lock-screen change through the Windows Runtime adapter, with stand-ins
# for the classes Wine does not register.
zorvane_test(win32_lock_screen_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/lock_screen_runtime_test.cpp
             DEPS zorvane_platform zorvane_system)
