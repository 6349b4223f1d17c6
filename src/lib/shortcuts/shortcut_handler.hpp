#pragma once

// What a press or release of one of the program's global shortcuts does: the
// primary one toggles or shows the Tessal (a quick second press returns to the
// previous application instead, a release with hold-to-switch tells the page to
// switch), a dedicated one switches to a favourite or launches a workspace.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lib/core/managed_states.hpp"
#include "platform/global_shortcuts.hpp"
#include "settings/app_settings.hpp"
#include "shell/app.hpp"

namespace zorvane::lib {

inline constexpr std::string_view kHotkeyReleasedEvent = "hotkey-released";
// A second primary press at most this long after the first is a double tap.
inline constexpr std::chrono::nanoseconds kDoubleTapWindow{320'000'000};
// A dedicated shortcut pressed again sooner than this is ignored.
inline constexpr std::chrono::nanoseconds kDedicatedRepeatGuard{550'000'000};

// Starts a workspace's applications; one failure message per application
// that did not start. Managed as a state by tests that stand in for the
// desktop; without it the program's own launcher starts them.
struct WorkspaceLauncher {
  std::function<std::vector<std::string>(const shell::App& app,
                                         const std::vector<settings::WorkspaceApp>& apps)>
      launch;
};

// The handler the global-shortcut service calls; it never throws.
void on_global_shortcut(const shell::App& app, std::uint32_t id, platform::ShortcutEvent event);

// Whether `now` completes a double tap with the stored press; stores `now` as
// the first of a new pair when it does not, clears the store when it does.
bool is_double_press(Instant now, std::optional<Instant>& last_press);

// Installs the handler with the program's service, presses on the main loop.
void install_global_shortcut_handler(const shell::App& app);

}  // namespace zorvane::lib
