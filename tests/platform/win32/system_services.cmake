# The system services on Windows against the real calls: files and the
# owner-only folder, child processes, the single instance, the settings file
# on the real disk. The helper programs lie beside the suites, where the tests
# look for them.
add_executable(zorvane_child_helper ${CMAKE_CURRENT_LIST_DIR}/child_helper.cpp)
target_link_libraries(zorvane_child_helper PRIVATE zorvane_flags)

add_executable(zorvane_instance_helper ${CMAKE_CURRENT_LIST_DIR}/instance_helper.cpp)
target_include_directories(zorvane_instance_helper PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(zorvane_instance_helper PRIVATE zorvane_platform zorvane_flags)

add_executable(zorvane_hot_key_helper ${CMAKE_CURRENT_LIST_DIR}/hot_key_helper.cpp)
target_link_libraries(zorvane_hot_key_helper PRIVATE user32 zorvane_flags)

add_executable(zorvane_settings_saver ${CMAKE_CURRENT_LIST_DIR}/settings_saver.cpp)
target_include_directories(zorvane_settings_saver PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(zorvane_settings_saver PRIVATE zorvane_settings zorvane_platform
                                                     zorvane_flags)

zorvane_test(win32_system_tests
             SOURCES ${CMAKE_CURRENT_LIST_DIR}/win32_filesystem_test.cpp
                     ${CMAKE_CURRENT_LIST_DIR}/win32_owner_only_folder_test.cpp
                     ${CMAKE_CURRENT_LIST_DIR}/win32_clock_names_threads_test.cpp
                     ${CMAKE_CURRENT_LIST_DIR}/win32_child_processes_test.cpp
                     ${CMAKE_CURRENT_LIST_DIR}/win32_single_instance_test.cpp
                     ${CMAKE_CURRENT_LIST_DIR}/win32_global_shortcuts_test.cpp
             DEPS zorvane_platform)
add_dependencies(win32_system_tests zorvane_child_helper zorvane_instance_helper
                 zorvane_hot_key_helper)

# 200 saves ended from outside take about two minutes under Wine.
zorvane_test(win32_settings_file_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/win32_settings_file_test.cpp
             DEPS zorvane_settings zorvane_platform)
add_dependencies(win32_settings_file_tests zorvane_settings_saver)
