/*
 * Builds the default records by filling in the text fields, which the structs leave empty. Members
 * not assigned here keep their header initialisers, such as 0.55 for controller_deadzone, so a
 * default may have to be changed in either place.
 */
#include "settings/app_settings.hpp"

namespace zorvane::settings {

FortniteSettings default_fortnite_settings() {
  FortniteSettings f;
  f.enabled = false;
  f.companion_only = false;
  f.companion_apps = {"Discord.exe", "Spotify.exe", "msedge.exe", "chrome.exe", "zorvane-pellorin.exe"};
  f.reduce_effects = true;
  return f;
}

AppSettings default_settings() {
  AppSettings s;
  s.version = kSchemaVersion;
  s.hotkey = "Ctrl+Alt+Space";
  s.controller_summon_binding = "menu+dpad-up";
  s.particle_density = "medium";
  s.animation_quality = "high";
  s.theme = "neon";
  s.dock_edge = "bottom";
  s.dock_size = "medium";
  s.default_dock_ring = "running";
  s.default_filter = "all";
  s.sort_by = "recent";
  s.update_channel = "stable";
  s.fortnite = default_fortnite_settings();
  return s;
}

AppSettings clone_settings(const AppSettings& settings) { return settings; }

}  // namespace zorvane::settings
