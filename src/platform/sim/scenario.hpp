#pragma once

// The scenario file that seeds the simulated desktop (JSON), and the built-in
// desktop used when no file is given.

#include <string>
#include <string_view>

#include "common/result.hpp"
#include "platform/sim/simulated_desktop.hpp"

namespace zorvane::platform::sim {

// Reads a scenario; any fault gives a message naming where it is, e.g.
// "Scenario windows[2].bounds: expected an array of four integers.".
Result<Scenario> parse_scenario(std::string_view json_text);

// A window as the scenario file writes it (also the body of the control
// channel's "open" request); `where` prefixes the error messages.
Result<SimWindow> parse_window_json(std::string_view json_text, const std::string& where);

// A small, believable desktop on two monitors: several application windows
// (some minimised), a tool window and a cloaked window that must not be listed.
Scenario default_scenario();

// The built-in desktop's user, folders, Start menu, desktops, Start apps and
// the programs they start.
void add_default_start_menu(Scenario& scenario);

}  // namespace zorvane::platform::sim
