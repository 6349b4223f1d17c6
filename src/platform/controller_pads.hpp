/*
 * Describes the controllers a program can poll: ControllerPads answers one PadState snapshot per
 * pad index, or an error, and the snapshot's button word is read with the pad_button masks.
 */
#pragma once

#include <cstdint>

#include "platform/win_error.hpp"

namespace zorvane::platform {

// Valid indexes run from 0 to one below this count.
inline constexpr std::uint32_t controller_pad_count = 4;

// Button bits with the controller interface's own values.
namespace pad_button {
inline constexpr std::uint16_t dpad_up = 0x0001;
inline constexpr std::uint16_t dpad_down = 0x0002;
inline constexpr std::uint16_t dpad_left = 0x0004;
inline constexpr std::uint16_t dpad_right = 0x0008;
inline constexpr std::uint16_t menu = 0x0010;
inline constexpr std::uint16_t view = 0x0020;
inline constexpr std::uint16_t left_stick = 0x0040;
inline constexpr std::uint16_t right_stick = 0x0080;
inline constexpr std::uint16_t left_bumper = 0x0100;
inline constexpr std::uint16_t right_bumper = 0x0200;
inline constexpr std::uint16_t a = 0x1000;
inline constexpr std::uint16_t b = 0x2000;
inline constexpr std::uint16_t x = 0x4000;
inline constexpr std::uint16_t y = 0x8000;
}  // namespace pad_button

struct PadState {
  std::uint32_t packet = 0;
  // Any combination of pad_button bits: 0x0009 is dpad_up with dpad_right.
  std::uint16_t buttons = 0;
  std::uint8_t left_trigger = 0;
  std::uint8_t right_trigger = 0;
  // Stick axes are signed, from -32768 to 32767, so negating the lowest value does not fit the
  // type.
  std::int16_t left_x = 0;
  std::int16_t left_y = 0;
  std::int16_t right_x = 0;
  std::int16_t right_y = 0;

  // Compares packet as well, so equal buttons and axes under different packet values are unequal.
  friend bool operator==(const PadState&, const PadState&) = default;
};

class ControllerPads {
 public:
  virtual ~ControllerPads() = default;
  // The state of pad 0 to 3; a pad that is not connected fails with
  // win_code::device_not_connected.
  virtual WinResult<PadState> pad_state(std::uint32_t index) = 0;
};

}  // namespace zorvane::platform
