#pragma once

// Failures of operating-system calls keep their numeric code, because some
// callers must tell "not found" apart from every other failure.

#include <cassert>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "common/result.hpp"

namespace zorvane::platform {

// Which numbering an error's code follows: errno values, or the Windows error
// codes the Windows file system answers with.
enum class IoCodes { posix, windows };

struct IoError {
  int code = 0;
  // The system's text followed by " (os error N)".
  std::string message;
  IoCodes codes = IoCodes::posix;

  bool not_found() const noexcept;
  bool already_exists() const noexcept;
};

// The error for an errno value, with the system's wording.
IoError io_error(int code);
// "No such file or directory (os error 2)".
std::string describe_os_error(int code);

// What lies at a path that must be a regular file and is something else: a
// folder gets the system's "Is a directory", a pipe or a device this text.
inline constexpr std::string_view kNotRegularFileText = "That path is not a regular file.";
IoError not_regular_file_error(bool is_directory);

template <typename T>
using IoResult = TypedResult<T, IoError>;
using IoStatus = IoResult<void>;

}  // namespace zorvane::platform
