#include "controller/button_table.hpp"

namespace zorvane::controller {

std::uint16_t chord_button_mask(std::string_view chord) {
  for (const auto& row : kButtonTable) {
    if (!row.chord.empty() && row.chord == chord) return row.mask;
  }
  return platform::pad_button::dpad_up;
}

std::optional<std::string_view> held_chord(std::uint16_t buttons) {
  if ((buttons & platform::pad_button::menu) == 0) return std::nullopt;
  const ButtonRow* best = nullptr;
  for (const auto& row : kButtonTable) {
    if (row.capture_rank == 0 || (buttons & row.mask) == 0) continue;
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

}  // namespace zorvane::controller
