#pragma once

// The icon in the notification area and its menu: a left click toggles the
// Tessal; the menu opens it or the settings, switches and resets the primary
// shortcut, asks the page for an update check, restarts and quits.

#include <array>
#include <functional>
#include <string_view>

#include "common/result.hpp"
#include "platform/control_verbs.hpp"
#include "shell/app.hpp"
#include "shell/tray.hpp"

namespace zorvane::lib {

inline constexpr std::string_view kTrayTooltip = "Zorvane";
inline constexpr std::string_view kGlobalShortcutDisabled = "Global shortcut disabled.";
inline constexpr std::string_view kGlobalShortcutEnabled = "Global shortcut enabled.";

struct TrayMenuEntry {
  std::string_view id;  // empty: a separator
  std::string_view text;
};

// The menu, top to bottom.
inline constexpr std::array<TrayMenuEntry, 9> kTrayMenu{{
    {"open", "Open Kalvero"},
    {"settings", "Open Settings"},
    {"hotkey", "Enable / Disable Hotkey"},
    {"reset_hotkey", "Reset Shortcut to Ctrl + Alt + Space"},
    {"", ""},
    {"update", "Check for Updates"},
    {"restart", "Restart"},
    {"", ""},
    {"quit", "Quit Zorvane"},
}};

// What the tray asks of the rest of the program.
struct TrayActions {
  // Starts the program again and ends this process; unset, "Restart" does nothing.
  std::function<void(const shell::App& app)> restart;
};

// Builds the items, the menu and the icon (the manifest's window icon); the
// first creation that fails ends the build with the shell's error.
Status build_tray(const shell::App& app, TrayActions actions);

void on_tray_menu_event(const shell::App& app, const shell::TrayMenuEvent& event, const TrayActions& actions);
void on_tray_icon_event(const shell::App& app, const shell::TrayIconEvent& event);

// The control channel's tray verbs: "tray" reports the built menu,
// "tray-icon" and "tray-menu" act on the icon and its menu as the user would.
platform::ControlVerbs tray_control_verbs(shell::WeakApp app);

}  // namespace zorvane::lib
