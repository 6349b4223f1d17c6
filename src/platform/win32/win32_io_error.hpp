#pragma once

// The program's file errors from Windows codes: the code beside the system's
// own text, numbered as Windows numbers it so not_found() and
// already_exists() read it right.

#include <cstdint>

#include "platform/io_error.hpp"
#include "platform/win_error.hpp"

namespace zorvane::platform::win32 {

IoError windows_io_error(std::uint32_t code);
IoError windows_io_error(const WinError& error);
// The calling thread's GetLastError() as a file error.
IoError last_io_error();

}  // namespace zorvane::platform::win32
