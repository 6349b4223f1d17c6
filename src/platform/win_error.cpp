/*
 * Turns Win32 error codes and HRESULTs into English messages from two fixed tables, without asking
 * the system, so the wording is the same on every machine. An HRESULT that wraps a Win32 code is
 * unwrapped and looked up in the Win32 table; other failures have a table of their own. A code
 * found in neither still appears as a number in the message.
 */
#include "platform/win_error.hpp"

#include <string>

namespace zorvane::platform {

namespace {

// Returns null for a code outside the table, so each caller must check before building a string
// and choose its own fallback.
const char* known_text(std::uint32_t code) {
  // clang-format off
  switch (code) {
    case 0: return "The operation completed successfully.";
    case win_code::file_not_found: return "The system cannot find the file specified.";
    case win_code::access_denied: return "Access is denied.";
    case win_code::invalid_handle: return "The handle is invalid.";
    case win_code::not_enough_memory: return "Not enough memory resources are available to process this command.";
    case win_code::path_not_found: return "The system cannot find the path specified.";
    case win_code::invalid_parameter: return "The parameter is incorrect.";
    case win_code::already_exists: return "Cannot create a file when that file already exists.";
    case win_code::invalid_name: return "The filename, directory name, or volume label syntax is incorrect.";
    case win_code::bad_exe_format: return "%1 is not a valid Win32 application.";
    case win_code::directory_invalid: return "The directory name is invalid.";
    case win_code::cant_resolve_filename: return "The name of the file cannot be resolved by the system.";
    case win_code::timeout: return "This operation returned because the timeout period expired.";
    case win_code::device_not_connected: return "The device is not connected.";
    case win_code::element_not_found: return "Element not found.";
    case win_code::cancelled: return "The operation was canceled by the user.";
    case win_code::invalid_window_handle: return "Invalid window handle.";
    case win_code::hotkey_already_registered: return "Hot key is already registered.";
    case win_code::unsupported_type: return "Data of this type is not supported.";
    default: return nullptr;
  }
  // clang-format on
}

// The system's texts for HRESULTs that are not wrapped Win32 codes.
const char* known_hresult_text(std::uint32_t hresult) {
  // clang-format off
  switch (hresult) {
    case 0x80004001u: return "Not implemented";
    case 0x80004005u: return "Unspecified error";
    case 0x80040154u: return "Class not registered";
    case 0x80004002u: return "No such interface supported";
    case 0x80010106u: return "Cannot change thread mode after it is set.";
    case 0x88890004u: return "The audio device has been invalidated.";
    default: return nullptr;
  }
  // clang-format on
}

}  // namespace

std::string hresult_hex(std::uint32_t hresult) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out = "0x";
  // Takes four bits at a time from the top, so leading zeros are kept. The shift must be signed:
  // the loop ends when it reaches -4.
  for (int shift = 28; shift >= 0; shift -= 4) out.push_back(kDigits[(hresult >> shift) & 0xFu]);
  return out;
}

std::string describe_hresult(std::uint32_t hresult, const std::string& supplied_description) {
  std::string description = supplied_description;
  if (description.empty()) {
    const char* text = nullptr;
    // A high word of 0x8007 marks a wrapped Win32 code, held in the low 16 bits: 0x80070005 gives
    // 5, "Access is denied."
    if ((hresult & 0xFFFF0000u) == 0x80070000u)
      text = known_text(hresult & 0xFFFFu);
    else if (hresult == 0)
      text = known_text(0);
    else
      text = known_hresult_text(hresult);
    // Building a std::string from null is undefined; an unknown code leaves the description empty.
    if (text != nullptr) description = text;
  }
  // System messages often end in a line break, which would push the code onto a new line.
  while (!description.empty() && (description.back() == ' ' || description.back() == '\r' ||
                                  description.back() == '\n' || description.back() == '\t'))
    description.pop_back();
  // Tested after trimming, so a description of nothing but whitespace also yields the bare code.
  if (description.empty()) return hresult_hex(hresult);
  return description + " (" + hresult_hex(hresult) + ")";
}

// The code is printed in decimal here: 9999, which the table lacks, gives "Unknown error (os error
// 9999)".
std::string describe_win_error(std::uint32_t code) {
  const char* text = known_text(code);
  std::string base = text != nullptr ? text : "Unknown error";
  return base + " (os error " + std::to_string(code) + ")";
}

WinError win_error(std::uint32_t code) { return WinError{code, describe_win_error(code)}; }

}  // namespace zorvane::platform
