/*
 * Translates between chord names and pad button masks by scanning kButtonTable, and lists held
 * buttons as display names or web gamepad indices. No state is kept. For a chord in the table,
 * chord_button_mask gives back the button that held_chord named, so a captured name can be stored
 * as a binding and matched in later polls.
 */
#include "controller/button_table.hpp"

#include <utility>

namespace zorvane::controller {

std::uint16_t chord_button_mask(std::string_view chord) {
  for (const auto& row : kButtonTable) {
    // Without the emptiness check an empty binding would match the Options / Menu row, and that
    // button alone would then count as the whole chord.
    if (!row.chord.empty() && row.chord == chord) return row.mask;
  }
  return platform::pad_button::dpad_up;
}

std::optional<std::string_view> held_chord(std::uint16_t buttons) {
  if ((buttons & platform::pad_button::menu) == 0) return std::nullopt;
  const ButtonRow* best = nullptr;
  for (const auto& row : kButtonTable) {
    if (row.capture_rank == 0 || (buttons & row.mask) == 0) continue;
    // Rank decides, not table order: with Options/Menu, View (11) and L3 (5) held, View's row is
    // met first but L3 replaces it.
    if (best == nullptr || row.capture_rank < best->capture_rank) best = &row;
  }
  if (best == nullptr) return std::nullopt;
  return best->chord;
}

std::vector<std::string> live_button_names(std::uint16_t buttons) {
  std::vector<std::string> names;
  for (const auto& row : kButtonTable) {
    if ((buttons & row.mask) != 0) names.emplace_back(row.live_name);
  }
  return names;
}

std::vector<int> standard_gamepad_buttons(std::uint16_t buttons) {
  namespace button = platform::pad_button;
  static constexpr std::array<std::pair<std::uint16_t, int>, 14> kStandardIndex{{
      {button::a, 0},
      {button::b, 1},
      {button::x, 2},
      {button::y, 3},
      {button::left_bumper, 4},
      {button::right_bumper, 5},
      {button::view, 8},
      {button::menu, 9},
      {button::left_stick, 10},
      {button::right_stick, 11},
      {button::dpad_up, 12},
      {button::dpad_down, 13},
      {button::dpad_left, 14},
      {button::dpad_right, 15},
  }};
  std::vector<int> held;
  for (const auto& [mask, index] : kStandardIndex) {
    if ((buttons & mask) != 0) held.push_back(index);
  }
  return held;
}

}  // namespace zorvane::controller
