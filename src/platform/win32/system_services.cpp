/*
 * Builds one new instance of each Windows service and hands them over together under shared
 * ownership; every call makes a separate set.
 */
#include "platform/win32/system_services.hpp"

#include "platform/win32/win32_child_processes.hpp"
#include "platform/win32/win32_clock.hpp"
#include "platform/win32/win32_filesystem.hpp"
#include "platform/win32/win32_global_shortcuts.hpp"
#include "platform/win32/win32_random_names.hpp"
#include "platform/win32/winhttp_https_client.hpp"

namespace zorvane::platform::win32 {

SystemServices make_system_services() {
  // The members are filled by position, so this order must follow the declaration order in
  // SystemServices.
  return SystemServices{std::make_shared<Win32FileSystem>(),     std::make_shared<Win32WindowsFiles>(),
                        std::make_shared<Win32ChildProcesses>(), std::make_shared<Win32Clock>(),
                        std::make_shared<Win32RandomNames>(),    std::make_shared<Win32GlobalShortcuts>(),
                        std::make_shared<WinHttpHttpsClient>()};
}

}  // namespace zorvane::platform::win32
