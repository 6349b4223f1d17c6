#pragma once

// The primary shortcut that summons the Tessal and the dedicated shortcuts
// that switch to a favourite or launch a workspace: their registration with
// the global-shortcut service, their settings, their commands and the two
// start-up steps that register the saved ones.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "lib/commands/dispatcher.hpp"
#include "lib/core/managed_states.hpp"
#include "platform/global_shortcuts.hpp"
#include "settings/app_settings.hpp"
#include "shell/app.hpp"

namespace zorvane::lib {

inline constexpr std::string_view kDefaultPrimaryShortcut = "Ctrl+Alt+Space";
inline constexpr std::string_view kNotRegisteredByWindows =
    "That shortcut could not be registered by Windows.";
inline constexpr std::string_view kHotkeyStateUnavailable = "Hotkey state is unavailable.";
inline constexpr std::string_view kShortcutAlreadyActive = "Shortcut is already active.";
inline constexpr std::string_view kNewShortcutRegistered =
    "New shortcut registered. The previous binding was safely released.";
inline constexpr std::string_view kSavedHotkeyUnparsable = "The saved hotkey could not be parsed.";
inline constexpr std::string_view kUnknownShortcutTarget = "Unknown shortcut target.";
inline constexpr std::string_view kAlreadyOpensTessal = "That combination already opens the Tessal.";
inline constexpr std::string_view kShortcutStateUnavailable = "Shortcut state is unavailable.";
inline constexpr std::string_view kAssignedInsideZorvane =
    "That combination is already assigned inside Zorvane.";
inline constexpr std::string_view kDedicatedShortcutRegistered = "Dedicated shortcut registered.";
inline constexpr std::string_view kSecondarySkipped = "Secondary shortcut registration skipped: ";

struct ShortcutResult {
  std::string shortcut;  // canonical, registered when the reply is given
  bool registered = true;
  std::string message;
  bool operator==(const ShortcutResult&) const = default;
};

// The global-shortcut service of the registered desktop.
platform::GlobalShortcuts& shortcut_service(const shell::App& app);

// "{shortcut} is already registered by another application."; the service's
// own reason is not shown.
std::string already_registered_message(std::string_view shortcut);

// {"shortcut","registered","message"} in that order, or the message as the error.
CommandResult shortcut_result_to_json(Result<ShortcutResult> result);

Result<ShortcutResult> register_primary_hotkey(const shell::App& app, std::string_view shortcut);
Result<settings::AppSettings> set_primary_hotkey_enabled(const shell::App& app, bool enabled);

// "favorite" or "workspace" exactly; none for any other text.
std::optional<ShortcutTargetKind> shortcut_target_kind(std::string_view text);

Result<ShortcutResult> apply_secondary_hotkey(const shell::App& app, std::string_view target_kind,
                                              const std::string& target, std::string_view shortcut);
Result<settings::AppSettings> clear_secondary_hotkey(const shell::App& app, std::string_view target_kind,
                                                     const std::string& target);

// Start-up: the saved primary shortcut when it is enabled (a problem becomes a
// notice to the page), then every saved dedicated shortcut (a refusal is
// logged). Neither writes the settings.
void register_saved_primary_hotkey(const shell::App& app);
void register_secondary_hotkeys_from_settings(const shell::App& app);

// "apply_hotkey", "reset_hotkey", "set_hotkey_enabled",
// "apply_secondary_hotkey", "clear_secondary_hotkey".
void add_shortcut_commands(CommandTable& table);

}  // namespace zorvane::lib
