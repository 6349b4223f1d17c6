#pragma once

// The commands on other applications' windows, the monitors and the live
// previews: "list_windows", "get_monitors", the five window actions,
// "sync_previews" and "clear_previews".

#include <functional>
#include <memory>

#include "lib/commands/dispatcher.hpp"
#include "platform/desktop.hpp"
#include "shell/app.hpp"

namespace zorvane::lib {

// The desktop the program acts on (the simulated one in a Linux run): every
// start makes one, hands it to the command tables that act on it and
// registers it as a managed state for the hooks and threads that reach it
// through the application.
struct DesktopState {
  std::shared_ptr<void> owner;  // keeps the services alive
  platform::Desktop desktop;
};
using SharedDesktop = std::shared_ptr<const DesktopState>;

// The registered desktop.
platform::Desktop& program_desktop(const shell::App& app);

// What happens to the Tessal after "activate_window" has switched to another
// window: collapse to the trigger (dock_persistent) or hide. Registered with
// the desktop.
struct AfterActivation {
  std::function<void(const shell::App& app, bool dock_persistent)> run;
};

void add_window_commands(CommandTable& table, const SharedDesktop& desktop);

}  // namespace zorvane::lib
