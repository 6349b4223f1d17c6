#pragma once

// The one command-line switch the program knows: "--hidden" starts without
// showing the Tessal (the start-with-Windows entry passes it).

#include <span>
#include <string_view>

namespace zorvane::lib {

inline constexpr std::string_view kHiddenSwitch = "--hidden";

// True when the argument is the switch: exactly its length, with only the ASCII
// letters compared without regard to case.
bool is_hidden_switch(std::string_view argument) noexcept;

// Looks at every argument in order, the program path included, and stops at the
// first that is the switch.
bool scan_start_hidden(std::span<const char* const> arguments) noexcept;

}  // namespace zorvane::lib
