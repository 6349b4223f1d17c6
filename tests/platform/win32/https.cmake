# The WinHTTP client against loopback TLS servers. Wine cannot start the
# servers, so a fixture does it on the host, with the host's python3 (a
# command that is not one of the build's targets runs without the Wine
# emulator), and leaves their addresses and the authority files in a folder
# the tests read through Wine's Z: drive.
set(ZORVANE_HTTPS_FIXTURE_DIR ${CMAKE_CURRENT_BINARY_DIR}/https_fixture)
add_test(NAME win32_https_servers_start
         COMMAND python3 ${PROJECT_SOURCE_DIR}/tests/support/https_fixture.py start ${ZORVANE_HTTPS_FIXTURE_DIR}
                 ${CMAKE_CURRENT_LIST_DIR}/https_servers.json)
add_test(NAME win32_https_servers_stop
         COMMAND python3 ${PROJECT_SOURCE_DIR}/tests/support/https_fixture.py stop ${ZORVANE_HTTPS_FIXTURE_DIR})
set_tests_properties(win32_https_servers_start PROPERTIES FIXTURES_SETUP win32_https_servers)
set_tests_properties(win32_https_servers_stop PROPERTIES FIXTURES_CLEANUP win32_https_servers)

zorvane_test(win32_https_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/winhttp_https_client_test.cpp
             DEPS zorvane_platform nlohmann_json::nlohmann_json
             PROPERTIES FIXTURES_REQUIRED win32_https_servers)
target_compile_definitions(win32_https_tests PRIVATE ZORVANE_HTTPS_FIXTURE_DIR="${ZORVANE_HTTPS_FIXTURE_DIR}")
