#pragma once

// The pad buttons the program names: the live name shown while held, the
// summon chord each one forms with Options/Menu, and the order in which a
// recorded chord is chosen when several chord buttons are held.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/controller_pads.hpp"

namespace zorvane::controller {

struct ButtonRow {
  std::uint16_t mask;
  std::string_view live_name;
  std::string_view chord;  // empty: the button forms no chord
  int capture_rank;        // 0: not a chord button
};

// In the order the held buttons are listed. 0x0400 and 0x0800 have no row.
inline constexpr std::array<ButtonRow, 14> kButtonTable{{
    {platform::pad_button::dpad_up, "D-Pad Up", "menu+dpad-up", 1},
    {platform::pad_button::dpad_down, "D-Pad Down", "menu+dpad-down", 2},
    {platform::pad_button::dpad_left, "D-Pad Left", "menu+dpad-left", 3},
    {platform::pad_button::dpad_right, "D-Pad Right", "menu+dpad-right", 4},
    {platform::pad_button::menu, "Options / Menu", "", 0},
    {platform::pad_button::view, "Share / View", "menu+view", 11},
    {platform::pad_button::left_stick, "L3", "menu+left-stick", 5},
    {platform::pad_button::right_stick, "R3", "menu+right-stick", 6},
    {platform::pad_button::left_bumper, "L1 / LB", "menu+left-bumper", 7},
    {platform::pad_button::right_bumper, "R1 / RB", "menu+right-bumper", 8},
    {platform::pad_button::a, "Cross / A", "", 0},
    {platform::pad_button::b, "Circle / B", "", 0},
    {platform::pad_button::x, "Square / X", "menu+square", 9},
    {platform::pad_button::y, "Triangle / Y", "menu+triangle", 10},
}};

// The second button of a chord name, compared exactly; any other text is
// taken as D-pad up, so a stored binding never leaves the summon without one.
std::uint16_t chord_button_mask(std::string_view chord);

// The chord that Options/Menu and the held buttons form: the held chord
// button of the lowest capture rank; none without Options/Menu or without a
// chord button.
std::optional<std::string_view> held_chord(std::uint16_t buttons);

// The live names of the held buttons that have a row, in table order.
std::vector<std::string> live_button_names(std::uint16_t buttons);

// The held buttons as the web view's standard gamepad numbers them (A 0, B 1, X 2, Y 3, LB 4,
// RB 5, View 8, Options/Menu 9, L3 10, R3 11, D-pad up, down, left, right 12 to 15), ascending.
std::vector<int> standard_gamepad_buttons(std::uint16_t buttons);

}  // namespace zorvane::controller
