#pragma once

// The helper programs Windows ships, found through the Windows and system
// folders rather than the search path, so a program planted in the working
// folder or an early PATH entry is never the one started.

#include <optional>
#include <string>

#include "platform/shell_execute.hpp"

namespace zorvane::quick_access {

// "<Windows>\explorer.exe"; none when the folder is unknown.
std::optional<std::u16string> explorer_path(platform::ShellExecute& shell);
// "<System>\WindowsPowerShell\v1.0\powershell.exe".
std::optional<std::u16string> windows_powershell_path(platform::ShellExecute& shell);

}  // namespace zorvane::quick_access
