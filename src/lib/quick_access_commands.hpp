#pragma once

// The quick-access commands: "get_quick_access", "open_quick_path",
// "reveal_quick_path" and "launch_workspace".

#include "lib/dispatcher.hpp"

namespace zorvane::lib {

void add_quick_access_commands(CommandTable& table);

}  // namespace zorvane::lib
