/*
 * Builds a record for round-trip tests, in which a field that is skipped or mixed up on the way
 * shows as a difference. A new settings field needs a line here too, or its loss would go
 * unnoticed.
 */
#pragma once

// Sample records shared by the settings JSON tests.

#include <string>

#include "settings/app_settings.hpp"

namespace zorvane::settings::samples {

// Every field, nested ones included, differs from its default.
inline AppSettings every_field_changed() {
  AppSettings s = default_settings();
  // Validation would turn this into 4, so the record suits tests that write and read without
  // validating.
  s.version = 7;
  s.hotkey = "Ctrl+Shift+K";
  s.hotkey_enabled = false;
  s.hold_to_switch = true;
  s.double_tap_previous = false;
  s.controller_enabled = false;
  s.controller_haptics = false;
  s.controller_summon = false;
  s.controller_summon_binding = "menu+view";
  s.controller_deadzone = 0.2f;
  s.controller_repeat_ms = 800;
  s.sound_enabled = false;
  // Small enough to be written with an exponent.
  s.sound_volume = 1e-7f;
  s.ambient_sound = true;
  s.reduced_motion = true;
  s.high_contrast = true;
  s.particle_density = "off";
  s.animation_quality = "low";
  s.animation_intensity = 1.0f;
  s.theme = "void";
  s.launch_at_startup = true;
  s.open_on_cursor_monitor = false;
  s.tessal_monitor = "\\\\.\\DISPLAY2";
  s.dock_edge = "top";
  s.dock_size = "large";
  s.dock_persistent = false;
  s.dock_auto_collapse = true;
  s.default_dock_ring = "workspaces";
  s.trigger_hidden = true;
  s.trigger_locked = true;
  // A negative value and the largest 32-bit signed one cover both ends of the number handling.
  s.trigger_x = -40;
  s.trigger_y = 2147483647;
  s.default_filter = "companion";
  s.sort_by = "application";
  s.favorite_apps = {"C:\\Apps\\caf\xC3\xA9.exe", "notepad.exe"};
  s.favorite_files = {"C:\\Users\\me\\\"quoted\".txt"};
  s.favorite_folders = {"D:/Projects", ""};
  // The second key holds a real tab after "C:\tab", so a key needs two kinds of escape.
  s.favorite_shortcuts = {{"notepad.exe", "Ctrl+Alt+N"}, {"C:\\tab\there", "Alt+Shift+F2"}};
  s.hidden_apps = {"svchost.exe"};
  // Covers empty and filled argument lists, an empty argument, a blank id, and a shortcut both
  // present and absent.
  s.workspaces = {
      Workspace{"1",
                "Work \"day\"",
                {WorkspaceApp{"explorer.exe", {}}, WorkspaceApp{"code.exe", {"-n", ""}}},
                "Ctrl+Alt+W"},
      Workspace{" ", "Empty", {}, std::nullopt},
  };
  s.tutorial_seen = true;
  s.update_channel = "test";
  s.fortnite.enabled = true;
  s.fortnite.companion_only = true;
  s.fortnite.companion_apps = {"obs64.exe"};
  s.fortnite.reduce_effects = false;
  return s;
}

}  // namespace zorvane::settings::samples
