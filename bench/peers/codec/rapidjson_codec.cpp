/*
 * Turns a JSON settings text into an AppSettings record and back into indented JSON. Two families
 * of overloads do the work: read checks a value's JSON kind before converting it, write emits the
 * matching kind, and the type of the record's field picks the overload. A false from any read
 * passes straight up to rapidjson_settings_round_trip, which then gives up the whole document.
 * Each record's keys are listed twice, once in its read and once in its write, and the two lists
 * must agree: a key known only to read is dropped from the output, one known only to write comes
 * out with the record's own value.
 */
#include "rapidjson_codec.hpp"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "settings/app_settings.hpp"

namespace zorvane::peers {
namespace {

using settings::AppSettings;
using settings::FortniteSettings;
using settings::Workspace;
using settings::WorkspaceApp;
using Value = rapidjson::Value;

bool read(const Value& v, bool& out) {
  if (!v.IsBool()) return false;
  out = v.GetBool();
  return true;
}
// The length is passed on, so a string with an escaped NUL inside keeps all its characters instead
// of ending there.
bool read(const Value& v, std::string& out) {
  if (!v.IsString()) return false;
  out.assign(v.GetString(), v.GetStringLength());
  return true;
}
bool read(const Value& v, std::optional<std::string>& out) {
  if (v.IsNull()) {
    out.reset();
    return true;
  }
  // emplace makes an empty string and the string overload fills it. On a wrong kind the optional
  // stays engaged and empty, which does no harm as the record is then given up.
  return read(v, out.emplace());
}
bool read(const Value& v, std::uint32_t& out) {
  // IsUint holds only for whole numbers that fit 32 bits without a sign: -1, 1.0 and 4294967296
  // are all refused.
  if (!v.IsUint()) return false;
  out = v.GetUint();
  return true;
}
bool read(const Value& v, std::optional<std::int32_t>& out) {
  if (v.IsNull()) {
    out.reset();
    return true;
  }
  if (!v.IsInt()) return false;
  out = v.GetInt();
  return true;
}
bool read(const Value& v, float& out) {
  // Any JSON number will do, so a whole 1 is read as 1.0f.
  if (!v.IsNumber()) return false;
  out = static_cast<float>(v.GetDouble());
  return true;
}
// The vector template below needs these declarations. Its call to read is looked up where the
// template is defined and in the namespaces of the arguments, and this namespace is not one of
// those; without them the record overloads further down would not be found.
bool read(const Value& v, WorkspaceApp& out);
bool read(const Value& v, Workspace& out);
template <typename T>
bool read(const Value& v, std::vector<T>& out) {
  if (!v.IsArray()) return false;
  // The document's list replaces whatever default the field held. Elements are then built in place
  // and filled through the reference emplace_back returns.
  out.clear();
  out.reserve(v.Size());
  for (const auto& e : v.GetArray()) {
    if (!read(e, out.emplace_back())) return false;
  }
  return true;
}
bool read(const Value& v, settings::ShortcutMap& out) {
  if (!v.IsObject()) return false;
  out.clear();
  for (const auto& m : v.GetObject()) {
    if (!m.value.IsString()) return false;
    // RapidJSON keeps repeated names as separate members, so when a name occurs twice the later
    // value overwrites the earlier.
    out[std::string(m.name.GetString(), m.name.GetStringLength())] =
        std::string(m.value.GetString(), m.value.GetStringLength());
  }
  return true;
}

// Each record's keys are matched one by one, as a derived reader would.
#define PEER_FIELD(key, member)                   \
  if (name == key) {                              \
    if (!read(m.value, out.member)) return false; \
    continue;                                     \
  }

// PEER_FIELD relies on the local names m, name and out, and its continue goes on to the next
// member. A key that matches no line is skipped without an error, and a key missing from the
// document leaves the field as it was.
bool read(const Value& v, WorkspaceApp& out) {
  if (!v.IsObject()) return false;
  for (const auto& m : v.GetObject()) {
    const std::string_view name(m.name.GetString(), m.name.GetStringLength());
    PEER_FIELD("executable", executable)
    PEER_FIELD("arguments", arguments)
  }
  return true;
}
bool read(const Value& v, Workspace& out) {
  if (!v.IsObject()) return false;
  for (const auto& m : v.GetObject()) {
    const std::string_view name(m.name.GetString(), m.name.GetStringLength());
    // Fields may be nested to any depth the types give: "apps" goes through the vector overload,
    // which calls the WorkspaceApp one for each element.
    PEER_FIELD("id", id)
    PEER_FIELD("name", name)
    PEER_FIELD("apps", apps)
    PEER_FIELD("shortcut", shortcut)
  }
  return true;
}
bool read(const Value& v, FortniteSettings& out) {
  if (!v.IsObject()) return false;
  for (const auto& m : v.GetObject()) {
    const std::string_view name(m.name.GetString(), m.name.GetStringLength());
    PEER_FIELD("enabled", enabled)
    PEER_FIELD("companionOnly", companion_only)
    PEER_FIELD("companionApps", companion_apps)
    PEER_FIELD("reduceEffects", reduce_effects)
  }
  return true;
}
// The comparisons run from the top for every key. In a document written in this order "version"
// takes one and "fortnite" all 43, 946 in total. An empty object is accepted and changes nothing.
bool read(const Value& v, AppSettings& out) {
  if (!v.IsObject()) return false;
  for (const auto& m : v.GetObject()) {
    const std::string_view name(m.name.GetString(), m.name.GetStringLength());
    PEER_FIELD("version", version)
    PEER_FIELD("hotkey", hotkey)
    PEER_FIELD("hotkeyEnabled", hotkey_enabled)
    PEER_FIELD("holdToSwitch", hold_to_switch)
    PEER_FIELD("doubleTapPrevious", double_tap_previous)
    PEER_FIELD("controllerEnabled", controller_enabled)
    PEER_FIELD("controllerHaptics", controller_haptics)
    PEER_FIELD("controllerSummon", controller_summon)
    PEER_FIELD("controllerSummonBinding", controller_summon_binding)
    PEER_FIELD("controllerDeadzone", controller_deadzone)
    PEER_FIELD("controllerRepeatMs", controller_repeat_ms)
    PEER_FIELD("soundEnabled", sound_enabled)
    PEER_FIELD("soundVolume", sound_volume)
    PEER_FIELD("ambientSound", ambient_sound)
    PEER_FIELD("reducedMotion", reduced_motion)
    PEER_FIELD("highContrast", high_contrast)
    PEER_FIELD("particleDensity", particle_density)
    PEER_FIELD("animationQuality", animation_quality)
    PEER_FIELD("animationIntensity", animation_intensity)
    PEER_FIELD("theme", theme)
    PEER_FIELD("launchAtStartup", launch_at_startup)
    PEER_FIELD("openOnCursorMonitor", open_on_cursor_monitor)
    PEER_FIELD("tessalMonitor", tessal_monitor)
    PEER_FIELD("dockEdge", dock_edge)
    PEER_FIELD("dockSize", dock_size)
    PEER_FIELD("dockPersistent", dock_persistent)
    PEER_FIELD("dockAutoCollapse", dock_auto_collapse)
    PEER_FIELD("defaultDockRing", default_dock_ring)
    PEER_FIELD("triggerHidden", trigger_hidden)
    PEER_FIELD("triggerLocked", trigger_locked)
    PEER_FIELD("triggerX", trigger_x)
    PEER_FIELD("triggerY", trigger_y)
    PEER_FIELD("defaultFilter", default_filter)
    PEER_FIELD("sortBy", sort_by)
    PEER_FIELD("favoriteApps", favorite_apps)
    PEER_FIELD("favoriteFiles", favorite_files)
    PEER_FIELD("favoriteFolders", favorite_folders)
    PEER_FIELD("favoriteShortcuts", favorite_shortcuts)
    PEER_FIELD("hiddenApps", hidden_apps)
    PEER_FIELD("workspaces", workspaces)
    PEER_FIELD("tutorialSeen", tutorial_seen)
    PEER_FIELD("updateChannel", update_channel)
    PEER_FIELD("fortnite", fortnite)
  }
  return true;
}
#undef PEER_FIELD

using Writer = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

// A string literal passed to write would land here, since a pointer converts to bool before it
// converts to std::string. Literal keys therefore go through Key in member.
void write(Writer& w, bool v) { w.Bool(v); }
void write(Writer& w, std::uint32_t v) { w.Uint(v); }
// Widening shows the float's rounding: 0.1 in the input comes out as 0.10000000149011612.
void write(Writer& w, float v) { w.Double(static_cast<double>(v)); }
void write(Writer& w, const std::string& v) {
  w.String(v.data(), static_cast<rapidjson::SizeType>(v.size()));
}
// An empty optional is written as null and not left out; read turns that null back into an empty
// optional.
void write(Writer& w, const std::optional<std::string>& v) {
  if (v) {
    write(w, *v);
  } else {
    w.Null();
  }
}
void write(Writer& w, const std::optional<std::int32_t>& v) {
  if (v) {
    w.Int(*v);
  } else {
    w.Null();
  }
}
void write(Writer& w, const settings::ShortcutMap& v) {
  w.StartObject();
  for (const auto& [key, value] : v) {
    // Inside an object the writer takes strings in turn as name and value, so the key must go
    // first.
    write(w, key);
    write(w, value);
  }
  w.EndObject();
}
// Declared ahead for the same lookup reason as the read overloads: both templates below call write
// on these types.
void write(Writer& w, const WorkspaceApp& v);
void write(Writer& w, const Workspace& v);
void write(Writer& w, const FortniteSettings& v);
template <typename T>
void write(Writer& w, const std::vector<T>& v) {
  w.StartArray();
  for (const auto& e : v) write(w, e);
  w.EndArray();
}
template <typename T>
void member(Writer& w, const char* key, const T& v) {
  w.Key(key);
  write(w, v);
}
void write(Writer& w, const WorkspaceApp& v) {
  w.StartObject();
  member(w, "executable", v.executable);
  member(w, "arguments", v.arguments);
  w.EndObject();
}
// The order of the member calls is the order of the keys in the output, whatever order the input
// had.
void write(Writer& w, const Workspace& v) {
  w.StartObject();
  member(w, "id", v.id);
  member(w, "name", v.name);
  member(w, "apps", v.apps);
  member(w, "shortcut", v.shortcut);
  w.EndObject();
}
void write(Writer& w, const FortniteSettings& v) {
  w.StartObject();
  member(w, "enabled", v.enabled);
  member(w, "companionOnly", v.companion_only);
  member(w, "companionApps", v.companion_apps);
  member(w, "reduceEffects", v.reduce_effects);
  w.EndObject();
}
// Every key is written, even those the input lacked, so "{}" comes out as a full document of
// default values.
void write(Writer& w, const AppSettings& s) {
  w.StartObject();
  member(w, "version", s.version);
  member(w, "hotkey", s.hotkey);
  member(w, "hotkeyEnabled", s.hotkey_enabled);
  member(w, "holdToSwitch", s.hold_to_switch);
  member(w, "doubleTapPrevious", s.double_tap_previous);
  member(w, "controllerEnabled", s.controller_enabled);
  member(w, "controllerHaptics", s.controller_haptics);
  member(w, "controllerSummon", s.controller_summon);
  member(w, "controllerSummonBinding", s.controller_summon_binding);
  member(w, "controllerDeadzone", s.controller_deadzone);
  member(w, "controllerRepeatMs", s.controller_repeat_ms);
  member(w, "soundEnabled", s.sound_enabled);
  member(w, "soundVolume", s.sound_volume);
  member(w, "ambientSound", s.ambient_sound);
  member(w, "reducedMotion", s.reduced_motion);
  member(w, "highContrast", s.high_contrast);
  member(w, "particleDensity", s.particle_density);
  member(w, "animationQuality", s.animation_quality);
  member(w, "animationIntensity", s.animation_intensity);
  member(w, "theme", s.theme);
  member(w, "launchAtStartup", s.launch_at_startup);
  member(w, "openOnCursorMonitor", s.open_on_cursor_monitor);
  member(w, "tessalMonitor", s.tessal_monitor);
  member(w, "dockEdge", s.dock_edge);
  member(w, "dockSize", s.dock_size);
  member(w, "dockPersistent", s.dock_persistent);
  member(w, "dockAutoCollapse", s.dock_auto_collapse);
  member(w, "defaultDockRing", s.default_dock_ring);
  member(w, "triggerHidden", s.trigger_hidden);
  member(w, "triggerLocked", s.trigger_locked);
  member(w, "triggerX", s.trigger_x);
  member(w, "triggerY", s.trigger_y);
  member(w, "defaultFilter", s.default_filter);
  member(w, "sortBy", s.sort_by);
  member(w, "favoriteApps", s.favorite_apps);
  member(w, "favoriteFiles", s.favorite_files);
  member(w, "favoriteFolders", s.favorite_folders);
  member(w, "favoriteShortcuts", s.favorite_shortcuts);
  member(w, "hiddenApps", s.hidden_apps);
  member(w, "workspaces", s.workspaces);
  member(w, "tutorialSeen", s.tutorial_seen);
  member(w, "updateChannel", s.update_channel);
  member(w, "fortnite", s.fortnite);
  w.EndObject();
}

}  // namespace

// out is assigned only in the last step, so it keeps its old content when the result is false.
bool rapidjson_settings_round_trip(std::string_view document, std::string& out) {
  rapidjson::Document parsed;
  // The size is passed because a string_view need not end in NUL. RapidJSON checks the UTF-8
  // inside strings only with this flag. Empty text, or anything but white space after the root
  // value, is a parse error.
  parsed.Parse<rapidjson::kParseValidateEncodingFlag>(document.data(), document.size());
  if (parsed.HasParseError()) return false;
  AppSettings record;
  // Valid JSON whose root is not an object, such as "[]", fails here and not in the parser.
  if (!read(parsed, record)) return false;
  rapidjson::StringBuffer buffer;
  Writer writer(buffer);
  // Must come before the first write; PrettyWriter would otherwise indent by four spaces.
  writer.SetIndent(' ', 2);
  write(writer, record);
  out.assign(buffer.GetString(), buffer.GetSize());
  return true;
}

}  // namespace zorvane::peers
