#pragma once

// The command line a Windows program receives: one text that the program's C
// runtime splits back into arguments. Building it is where an argument could
// be misread, so it happens in one place, and the same rules split it again.

#include <string>
#include <string_view>
#include <vector>

#include "platform/win_error.hpp"

namespace zorvane::platform {

// One argument as the C runtime reads it back unchanged: as it is when it is
// non-empty and holds no blank, tab, line break or quote; otherwise enclosed
// in quotes, with each quote and the backslashes before a quote or before the
// closing quote doubled up.
std::u16string quote_windows_argument(std::u16string_view argument);

// True for a ".bat" or ".cmd" program (ASCII case ignored, trailing dots and
// blanks dropped as Windows drops them) given an argument that holds one of
// cmd.exe's own characters: & | < > ^ % or a quote. cmd.exe reads the line
// itself and not by the C runtime's rules, so no quoting makes these safe.
bool batch_file_refuses_arguments(std::u16string_view executable,
                                  const std::vector<std::u16string>& arguments);

// The program's path (quoted when it holds a blank or a tab) and then every
// argument. A path holding a quote or a NUL, an argument holding a NUL, or
// arguments a batch file would misread (above) cannot be passed and are
// refused as an invalid parameter.
WinResult<std::u16string> windows_command_line(std::u16string_view executable,
                                               const std::vector<std::u16string>& arguments);

// The arguments of a command line by the C runtime's rules, the program's name
// first (read as the system reads it: up to the closing quote, or the first
// blank or tab when it does not start with a quote).
std::vector<std::u16string> split_windows_command_line(std::u16string_view line);

}  // namespace zorvane::platform
