/*
 * Looks for the hidden-start switch among the program's arguments, skipping null entries.
 */
#include "lib/start/command_line.hpp"

namespace zorvane::lib {

namespace {

constexpr char ascii_lower(char c) noexcept {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool is_hidden_switch(std::string_view argument) noexcept {
  // Equal lengths keep the index into kHiddenSwitch in range below.
  if (argument.size() != kHiddenSwitch.size()) return false;
  for (std::size_t i = 0; i < argument.size(); ++i) {
    // Lowering the argument alone is enough, because the switch is written in lower case.
    if (ascii_lower(argument[i]) != kHiddenSwitch[i]) return false;
  }
  return true;
}

bool scan_start_hidden(std::span<const char* const> arguments) noexcept {
  for (const char* argument : arguments) {
    if (argument != nullptr && is_hidden_switch(argument)) return true;
  }
  return false;
}

}  // namespace zorvane::lib
