#pragma once

// Failures of desktop calls keep the Windows error code beside its text, so a
// caller can tell "access denied" from "invalid handle" and a test can script
// either one.

#include <cassert>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "common/result.hpp"

namespace zorvane::platform {

struct WinError {
  std::uint32_t code = 0;
  // The system's text followed by " (os error N)".
  std::string message;
};

// Well-known codes the simulation and its callers name.
namespace win_code {
inline constexpr std::uint32_t file_not_found = 2;
inline constexpr std::uint32_t path_not_found = 3;
inline constexpr std::uint32_t access_denied = 5;
inline constexpr std::uint32_t invalid_handle = 6;
inline constexpr std::uint32_t not_enough_memory = 8;
inline constexpr std::uint32_t invalid_parameter = 87;
inline constexpr std::uint32_t bad_exe_format = 193;
inline constexpr std::uint32_t directory_invalid = 267;
inline constexpr std::uint32_t cant_resolve_filename = 1921;
inline constexpr std::uint32_t invalid_name = 123;
inline constexpr std::uint32_t already_exists = 183;
inline constexpr std::uint32_t invalid_window_handle = 1400;
inline constexpr std::uint32_t hotkey_already_registered = 1409;
inline constexpr std::uint32_t device_not_connected = 1167;
inline constexpr std::uint32_t element_not_found = 1168;
inline constexpr std::uint32_t cancelled = 1223;
inline constexpr std::uint32_t timeout = 1460;
inline constexpr std::uint32_t unsupported_type = 1630;
}  // namespace win_code

// HRESULT_FROM_WIN32: 0 stays 0, a positive code gets 0x8007 in its high word.
constexpr std::uint32_t hresult_from_win32(std::uint32_t code) {
  return static_cast<std::int32_t>(code) <= 0 ? code : ((code & 0xFFFFu) | 0x80070000u);
}
constexpr bool hresult_failed(std::uint32_t hresult) { return (hresult & 0x80000000u) != 0; }

// "0x80070005", eight upper-case digits.
std::string hresult_hex(std::uint32_t hresult);
// "<description> (0x80070005)": the description the failing call supplied, else
// the system's text for the code; the code alone when neither has one.
std::string describe_hresult(std::uint32_t hresult, const std::string& supplied_description = {});

// The error for a Windows error code, with the system's English wording.
WinError win_error(std::uint32_t code);
// "Access is denied. (os error 5)"; an unknown code gets a generic text.
std::string describe_win_error(std::uint32_t code);

template <typename T>
using WinResult = TypedResult<T, WinError>;
using WinStatus = WinResult<void>;

}  // namespace zorvane::platform
