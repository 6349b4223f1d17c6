#pragma once

// The PC-controls commands: "get_system_audio", "set_system_volume",
// "set_system_muted", "set_desktop_wallpaper" and "set_lock_screen_wallpaper".

#include <chrono>
#include <memory>

#include "lib/commands/dispatcher.hpp"
#include "lib/desktop/window_commands.hpp"
#include "platform/clock.hpp"

namespace zorvane::lib {

// The clock that names staged lock-screen images and the policy probe's limit;
// registered by tests, else the clock the rest of the program reads (the
// settings store's) and 15 s.
struct LockScreenTiming {
  std::shared_ptr<platform::Clock> clock;
  std::chrono::milliseconds probe_time_limit{15000};
};

void add_system_commands(CommandTable& table, const SharedDesktop& desktop);

}  // namespace zorvane::lib
