#pragma once

// The JSON shape of each settings record, shared by the reader and the writer:
// its record name, its keys in field order, the data member behind each key and
// how many leading fields a JSON object must give. The member's C++ type decides
// which JSON value the field accepts and how it is written.

#include <array>
#include <bitset>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

#include "settings/app_settings.hpp"

namespace zorvane::settings::json_fields {

template <typename Record>
struct Shape;

template <>
struct Shape<WorkspaceApp> {
  static constexpr std::string_view kName = "struct WorkspaceApp";
  static constexpr std::string_view kPositionalName = "struct WorkspaceApp with 2 elements";
  static constexpr std::size_t kRequired = 1;
  static constexpr std::array<std::string_view, kWorkspaceAppFieldCount> kKeys{"executable", "arguments"};
  static constexpr auto kMembers = std::make_tuple(&WorkspaceApp::executable, &WorkspaceApp::arguments);
};

template <>
struct Shape<Workspace> {
  static constexpr std::string_view kName = "struct Workspace";
  static constexpr std::string_view kPositionalName = "struct Workspace with 4 elements";
  static constexpr std::size_t kRequired = 2;
  static constexpr std::array<std::string_view, kWorkspaceFieldCount> kKeys{"id", "name", "apps", "shortcut"};
  static constexpr auto kMembers =
      std::make_tuple(&Workspace::id, &Workspace::name, &Workspace::apps, &Workspace::shortcut);
};

template <>
struct Shape<FortniteSettings> {
  static constexpr std::string_view kName = "struct FortniteSettings";
  static constexpr std::string_view kPositionalName = "struct FortniteSettings with 4 elements";
  static constexpr std::size_t kRequired = 4;
  static constexpr std::array<std::string_view, kFortniteFieldCount> kKeys{"enabled", "companionOnly",
                                                                           "companionApps", "reduceEffects"};
  static constexpr auto kMembers =
      std::make_tuple(&FortniteSettings::enabled, &FortniteSettings::companion_only,
                      &FortniteSettings::companion_apps, &FortniteSettings::reduce_effects);
};

// No key is required: fields that are not given come from default_settings().
template <>
struct Shape<AppSettings> {
  static constexpr std::string_view kName = "struct AppSettings";
  static constexpr std::string_view kPositionalName = "struct AppSettings with 43 elements";
  static constexpr std::size_t kRequired = 0;
  static constexpr std::array<std::string_view, kAppSettingsFieldCount> kKeys{
      "version",
      "hotkey",
      "hotkeyEnabled",
      "holdToSwitch",
      "doubleTapPrevious",
      "controllerEnabled",
      "controllerHaptics",
      "controllerSummon",
      "controllerSummonBinding",
      "controllerDeadzone",
      "controllerRepeatMs",
      "soundEnabled",
      "soundVolume",
      "ambientSound",
      "reducedMotion",
      "highContrast",
      "particleDensity",
      "animationQuality",
      "animationIntensity",
      "theme",
      "launchAtStartup",
      "openOnCursorMonitor",
      "tessalMonitor",
      "dockEdge",
      "dockSize",
      "dockPersistent",
      "dockAutoCollapse",
      "defaultDockRing",
      "triggerHidden",
      "triggerLocked",
      "triggerX",
      "triggerY",
      "defaultFilter",
      "sortBy",
      "favoriteApps",
      "favoriteFiles",
      "favoriteFolders",
      "favoriteShortcuts",
      "hiddenApps",
      "workspaces",
      "tutorialSeen",
      "updateChannel",
      "fortnite",
  };
  static constexpr auto kMembers = std::make_tuple(
      &AppSettings::version, &AppSettings::hotkey, &AppSettings::hotkey_enabled, &AppSettings::hold_to_switch,
      &AppSettings::double_tap_previous, &AppSettings::controller_enabled, &AppSettings::controller_haptics,
      &AppSettings::controller_summon, &AppSettings::controller_summon_binding,
      &AppSettings::controller_deadzone, &AppSettings::controller_repeat_ms, &AppSettings::sound_enabled,
      &AppSettings::sound_volume, &AppSettings::ambient_sound, &AppSettings::reduced_motion,
      &AppSettings::high_contrast, &AppSettings::particle_density, &AppSettings::animation_quality,
      &AppSettings::animation_intensity, &AppSettings::theme, &AppSettings::launch_at_startup,
      &AppSettings::open_on_cursor_monitor, &AppSettings::tessal_monitor, &AppSettings::dock_edge,
      &AppSettings::dock_size, &AppSettings::dock_persistent, &AppSettings::dock_auto_collapse,
      &AppSettings::default_dock_ring, &AppSettings::trigger_hidden, &AppSettings::trigger_locked,
      &AppSettings::trigger_x, &AppSettings::trigger_y, &AppSettings::default_filter, &AppSettings::sort_by,
      &AppSettings::favorite_apps, &AppSettings::favorite_files, &AppSettings::favorite_folders,
      &AppSettings::favorite_shortcuts, &AppSettings::hidden_apps, &AppSettings::workspaces,
      &AppSettings::tutorial_seen, &AppSettings::update_channel, &AppSettings::fortnite);
};

template <typename Record>
inline constexpr std::size_t kFieldCount = Shape<Record>::kKeys.size();

template <typename T>
concept JsonRecord = requires {
  Shape<T>::kName;
};

// The position of the field whose key equals `key` byte for byte.
template <typename Record>
constexpr std::optional<std::size_t> field_from_key(std::string_view key) {
  for (std::size_t i = 0; i < kFieldCount<Record>; ++i) {
    if (Shape<Record>::kKeys[i] == key) return i;
  }
  return std::nullopt;
}

// Moves the fields that a document did not give from `defaults` into `record`.
template <JsonRecord Record, std::size_t... I>
void take_defaults(Record& record, Record& defaults, const std::bitset<sizeof...(I)>& given,
                   std::index_sequence<I...>) {
  ((given[I] ? void()
             : void(record.*std::get<I>(Shape<Record>::kMembers) =
                        std::move(defaults.*std::get<I>(Shape<Record>::kMembers)))),
   ...);
}

// Nearest 32-bit float, ties to even, with overflow to an infinity of the same
// sign; done by hand because a plain narrowing of an out-of-range double is
// undefined behaviour.
inline float narrow_to_float32(double value) {
  // Halfway between the largest float and 2^128: from here on, rounding gives
  // an infinity.
  constexpr double kOverflow = 0x1.ffffffp+127;
  if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
  if (std::fabs(value) >= kOverflow) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    return std::signbit(value) ? -kInfinity : kInfinity;
  }
  return static_cast<float>(value);
}

static_assert(std::tuple_size_v<decltype(Shape<AppSettings>::kMembers)> == kAppSettingsFieldCount);
static_assert(std::tuple_size_v<decltype(Shape<Workspace>::kMembers)> == kWorkspaceFieldCount);
static_assert(std::tuple_size_v<decltype(Shape<WorkspaceApp>::kMembers)> == kWorkspaceAppFieldCount);
static_assert(std::tuple_size_v<decltype(Shape<FortniteSettings>::kMembers)> == kFortniteFieldCount);

}  // namespace zorvane::settings::json_fields
