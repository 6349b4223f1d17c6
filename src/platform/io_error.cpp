/*
 * Builds errors from errno values and answers questions about them in whichever numbering they
 * carry.
 */
#include "platform/io_error.hpp"

#include <cerrno>
#include <string>
#include <system_error>

namespace zorvane::platform {

namespace {

// ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_FILE_EXISTS, ERROR_ALREADY_EXISTS.
constexpr int kWindowsFileNotFound = 2;
constexpr int kWindowsPathNotFound = 3;
constexpr int kWindowsFileExists = 80;
constexpr int kWindowsAlreadyExists = 183;

}  // namespace

// The numbering is looked at first because the same number can mean different things in the two
// sets.
bool IoError::not_found() const noexcept {
  if (codes == IoCodes::windows) return code == kWindowsFileNotFound || code == kWindowsPathNotFound;
  return code == ENOENT;
}

bool IoError::already_exists() const noexcept {
  if (codes == IoCodes::windows) return code == kWindowsFileExists || code == kWindowsAlreadyExists;
  return code == EEXIST;
}

// The generic category words errno values, so a Windows code must not be passed here.
std::string describe_os_error(int code) {
  return std::generic_category().message(code) + " (os error " + std::to_string(code) + ")";
}

// The numbering is left at its default, posix.
IoError io_error(int code) { return IoError{code, describe_os_error(code)}; }

IoError not_regular_file_error(bool is_directory) {
  if (is_directory) return io_error(EISDIR);
  // Built by hand, because io_error(EINVAL) would carry the system's wording for an invalid
  // argument; this text has no "(os error N)" ending.
  return IoError{EINVAL, std::string(kNotRegularFileText)};
}

}  // namespace zorvane::platform
