#include "platform/win_error.hpp"

#include <string>

namespace zorvane::platform {

namespace {

const char* known_text(std::uint32_t code) {
  switch (code) {
    case 0: return "The operation completed successfully.";
    case win_code::file_not_found: return "The system cannot find the file specified.";
    case win_code::access_denied: return "Access is denied.";
    case win_code::invalid_handle: return "The handle is invalid.";
    case win_code::not_enough_memory: return "Not enough memory resources are available to process this command.";
    case win_code::path_not_found: return "The system cannot find the path specified.";
    case win_code::invalid_parameter: return "The parameter is incorrect.";
    case win_code::invalid_name: return "The filename, directory name, or volume label syntax is incorrect.";
    case win_code::bad_exe_format: return "%1 is not a valid Win32 application.";
    case win_code::directory_invalid: return "The directory name is invalid.";
    case win_code::cant_resolve_filename: return "The name of the file cannot be resolved by the system.";
    case win_code::timeout: return "This operation returned because the timeout period expired.";
    case win_code::device_not_connected: return "The device is not connected.";
    case win_code::invalid_window_handle: return "Invalid window handle.";
    case win_code::hotkey_already_registered: return "Hot key is already registered.";
    case win_code::unsupported_type: return "Data of this type is not supported.";
    default: return nullptr;
  }
}

}  // namespace

std::string describe_win_error(std::uint32_t code) {
  const char* text = known_text(code);
  std::string base = text != nullptr ? text : "Unknown error";
  return base + " (os error " + std::to_string(code) + ")";
}

WinError win_error(std::uint32_t code) { return WinError{code, describe_win_error(code)}; }

}  // namespace zorvane::platform
