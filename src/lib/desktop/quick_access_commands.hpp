#pragma once

// The quick-access commands: "get_quick_access", "open_quick_path",
// "reveal_quick_path" and "launch_workspace".

#include <string>
#include <vector>

#include "lib/commands/dispatcher.hpp"
#include "lib/desktop/window_commands.hpp"
#include "settings/app_settings.hpp"
#include "shell/app.hpp"

namespace zorvane::lib {

void add_quick_access_commands(CommandTable& table, const SharedDesktop& desktop);

// Starts a workspace's applications on the registered desktop, in order and
// without waiting; one message per application that did not start.
std::vector<std::string> launch_workspace_apps(const shell::App& app,
                                               const std::vector<settings::WorkspaceApp>& apps);

}  // namespace zorvane::lib
