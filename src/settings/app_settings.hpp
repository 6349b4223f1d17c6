#pragma once

// The settings record and its nested records. Plain value types: a copy shares
// nothing with its source. Field order is the order of the keys in JSON.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zorvane::settings {

inline constexpr std::uint32_t kSchemaVersion = 4;

struct WorkspaceApp {
  std::string executable;
  std::vector<std::string> arguments;

  bool operator==(const WorkspaceApp&) const = default;
};

struct Workspace {
  std::string id;
  std::string name;
  std::vector<WorkspaceApp> apps;
  std::optional<std::string> shortcut;

  bool operator==(const Workspace&) const = default;
};

struct FortniteSettings {
  bool enabled = false;
  bool companion_only = false;
  std::vector<std::string> companion_apps;
  bool reduce_effects = true;

  bool operator==(const FortniteSettings&) const = default;
};

// Its order of entries is not meaningful; an ordered map keeps files stable.
using ShortcutMap = std::map<std::string, std::string>;

struct AppSettings {
  std::uint32_t version = kSchemaVersion;
  std::string hotkey;
  bool hotkey_enabled = true;
  bool hold_to_switch = false;
  bool double_tap_previous = true;
  bool controller_enabled = true;
  bool controller_haptics = true;
  bool controller_summon = true;
  std::string controller_summon_binding;
  float controller_deadzone = 0.55f;
  std::uint32_t controller_repeat_ms = 260;
  bool sound_enabled = true;
  float sound_volume = 0.35f;
  bool ambient_sound = false;
  bool reduced_motion = false;
  bool high_contrast = false;
  std::string particle_density;
  std::string animation_quality;
  float animation_intensity = 0.8f;
  std::string theme;
  bool launch_at_startup = false;
  bool open_on_cursor_monitor = true;
  std::optional<std::string> tessal_monitor;
  std::string dock_edge;
  std::string dock_size;
  bool dock_persistent = true;
  bool dock_auto_collapse = false;
  std::string default_dock_ring;
  bool trigger_hidden = false;
  bool trigger_locked = false;
  std::optional<std::int32_t> trigger_x;
  std::optional<std::int32_t> trigger_y;
  std::string default_filter;
  std::string sort_by;
  std::vector<std::string> favorite_apps;
  std::vector<std::string> favorite_files;
  std::vector<std::string> favorite_folders;
  ShortcutMap favorite_shortcuts;
  std::vector<std::string> hidden_apps;
  std::vector<Workspace> workspaces;
  bool tutorial_seen = false;
  std::string update_channel;
  FortniteSettings fortnite;

  bool operator==(const AppSettings&) const = default;
};

// The number of keys of each record, in JSON.
inline constexpr std::size_t kAppSettingsFieldCount = 43;
inline constexpr std::size_t kWorkspaceFieldCount = 4;
inline constexpr std::size_t kWorkspaceAppFieldCount = 2;
inline constexpr std::size_t kFortniteFieldCount = 4;

AppSettings default_settings();
FortniteSettings default_fortnite_settings();
// The record is a value type, so this is a copy; it exists because callers name it.
AppSettings clone_settings(const AppSettings& settings);

}  // namespace zorvane::settings
