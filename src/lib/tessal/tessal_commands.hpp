#pragma once

// The Tessal's commands and the two hooks that reach it without the page: the
// window events of the Tessal and a second start of the program.

#include <cstdint>
#include <optional>
#include <string>

#include "lib/commands/dispatcher.hpp"
#include "shell/app.hpp"
#include "shell/window.hpp"

namespace zorvane::lib {

inline constexpr std::string_view kUnknownDockMode = "Unknown Zorvane dock mode.";
inline constexpr std::string_view kNoPreviousApplication = "No previous application has been captured yet.";

void add_tessal_commands(CommandTable& table);

// What follows a switch to another window from the Tessal.
void collapse_or_hide_after_activation(const shell::App& app, bool dock_persistent);

// Stores a drag of the unlocked trigger; refuses a close and hides instead.
void on_tessal_window_event(const shell::App& app, const shell::Window& window, shell::WindowEvent& event);

// The first mode decision once the page has loaded, then the recovery notice.
Status frontend_ready(const shell::App& app);

// The open latency in milliseconds since the last show, once per show.
std::optional<double> report_tessal_ready(const shell::App& app);

}  // namespace zorvane::lib
