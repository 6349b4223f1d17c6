#pragma once

// The setup step: runs once on the main thread when the event loop starts,
// before the page has loaded. It opens the log first; the shortcut,
// start-with-Windows, controller and tray steps follow it in that order.

#include <filesystem>
#include <memory>
#include <optional>

#include "common/result.hpp"
#include "lib/controller/controller_poll.hpp"
#include "lib/core/log_service.hpp"
#include "lib/tray/autostart.hpp"
#include "lib/tray/tray_menu.hpp"
#include "shell/app.hpp"

namespace zorvane::lib {

struct SetupOptions {
  // The log's folder; none when the local application-data folder is unknown.
  std::optional<std::filesystem::path> log_folder;
  bool log_to_stdout = true;
  // Receives the open log, which must live as long as the program.
  std::shared_ptr<std::unique_ptr<LogService>> log;
  // Starts the controller poll thread; unset, the thread is not started.
  ThreadStarter start_controller_thread;
  // The start-with-Windows entry to refresh; unset, nothing is refreshed.
  std::shared_ptr<const AutostartRegistration> autostart;
  TrayActions tray;
  // Narrows the log's file to its owner (see LogOptions).
  FileNarrower narrow_log_file{};
};

inline constexpr std::string_view kTrayUnavailable =
    "The tray icon is not available, so Zorvane runs without it: ";

// Fails with the log's error when it cannot be opened; start-up then stops.
// A tray that cannot be built is a warning: the program runs on without it.
Status setup_app(shell::App& app, const SetupOptions& options);

}  // namespace zorvane::lib
