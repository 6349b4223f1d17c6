#include "platform/io_error.hpp"

#include <cerrno>
#include <string>
#include <system_error>

namespace zorvane::platform {

bool IoError::not_found() const noexcept { return code == ENOENT; }
bool IoError::already_exists() const noexcept { return code == EEXIST; }

std::string describe_os_error(int code) {
  return std::generic_category().message(code) + " (os error " + std::to_string(code) + ")";
}

IoError io_error(int code) { return IoError{code, describe_os_error(code)}; }

IoError not_regular_file_error(bool is_directory) {
  if (is_directory) return io_error(EISDIR);
  return IoError{EINVAL, std::string(kNotRegularFileText)};
}

}  // namespace zorvane::platform
