#pragma once

// The commands on other applications' windows, the monitors and the live
// previews: "list_windows", "get_monitors", the five window actions,
// "sync_previews" and "clear_previews".

#include <functional>

#include "lib/commands/dispatcher.hpp"
#include "platform/desktop.hpp"
#include "shell/app.hpp"

namespace zorvane::lib {

// The desktop the commands act on, registered as a managed state by start-up
// (the simulated desktop in a Linux run). Without it the window commands
// answer kNoDesktopText.
struct DesktopState {
  std::shared_ptr<void> owner;  // keeps the services alive
  platform::Desktop desktop;
};

inline constexpr std::string_view kNoDesktopText = "The desktop is unavailable.";

// The registered desktop, or kNoDesktopText.
Result<platform::Desktop*> desktop_of(const shell::App& app);

// What happens to the Tessal after "activate_window" has switched to another
// window: collapse to the trigger (dock_persistent) or hide. The Tessal window
// registers it as a managed state; until then nothing happens.
struct AfterActivation {
  std::function<void(const shell::App& app, bool dock_persistent)> run;
};

void add_window_commands(CommandTable& table);

}  // namespace zorvane::lib
