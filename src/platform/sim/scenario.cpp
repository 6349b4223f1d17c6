/*
 * Turns JSON text into a Scenario, checking each value as it is copied, and also builds in code
 * the desktop that needs no file. Control runs from parse_scenario through parse_json to
 * scenario_from, which hands each part of the root object to a reader such as window_from or
 * icon_from, and these lean on small typed readers such as integer and text. A reader that meets a
 * bad value throws ScenarioFault through fail, so reading stops at the first fault. Only
 * parse_scenario and parse_window_json catch it and return it as an error, so the readers must run
 * beneath one of those two.
 */
#include "platform/sim/scenario.hpp"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>

#include "platform/unicode_units.hpp"

namespace zorvane::platform::sim {

namespace {

using nlohmann::json;

// A fault in the file, with the path of the value at fault.
struct ScenarioFault {
  std::string message;
};

// Being [[noreturn]] lets readers that return a value end in a call to fail without a return after
// it, and lets the code after a failed check rely on that check. `where` is the path of the value,
// so a fault at "windows[2].dpi" begins with "Scenario windows[2].dpi: ".
[[noreturn]] void fail(const std::string& where, const std::string& what) {
  throw ScenarioFault{"Scenario " + where + ": " + what};
}

// Rejects a misspelled key instead of ignoring it, which would silently leave a default in place.
// It also proves that the value is an object, so callers run it before they use contains or look
// up a key. A key added to a reader must be added to its list here too, or files that use it are
// refused.
void only_keys(const json& object, const std::string& where, std::initializer_list<const char*> allowed) {
  if (!object.is_object()) fail(where, "expected an object.");
  for (const auto& item : object.items()) {
    bool known = false;
    for (const char* key : allowed) known = known || item.key() == key;
    if (!known) fail(where, "unknown key \"" + item.key() + "\".");
  }
}

// Accepts whole numbers from low to high, both ends included. The library stores a number written
// as 3.0 as floating point, so that is refused as "expected an integer." even though its value is
// whole.
std::int64_t integer(const json& value, const std::string& where, std::int64_t low, std::int64_t high) {
  if (value.is_number_integer()) {
    // JSON integers above the signed 64-bit maximum are held as unsigned. Reading
    // 9223372036854775808 straight into int64 would wrap to a negative number and could then pass
    // the low and high test, so it is caught before the conversion.
    if (value.is_number_unsigned() &&
        value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      fail(where, "number out of range.");
    const auto number = value.get<std::int64_t>();
    if (number < low || number > high) fail(where, "number out of range.");
    return number;
  }
  fail(where, "expected an integer.");
}

// The range is checked in 64 bits before the cast, so the narrowing never changes the value:
// 2147483648 fails here instead of becoming negative.
std::int32_t int32(const json& value, const std::string& where) {
  return static_cast<std::int32_t>(integer(value, where, std::numeric_limits<std::int32_t>::min(),
                                           std::numeric_limits<std::int32_t>::max()));
}

std::uint32_t uint32(const json& value, const std::string& where) {
  return static_cast<std::uint32_t>(integer(value, where, 0, std::numeric_limits<std::uint32_t>::max()));
}

bool boolean(const json& value, const std::string& where) {
  if (!value.is_boolean()) fail(where, "expected true or false.");
  return value.get<bool>();
}

std::u16string utf16(const std::string& text) { return platform::units_from_utf8(text); }

std::u16string text(const json& value, const std::string& where) {
  if (!value.is_string()) fail(where, "expected a text.");
  return utf16(value.get<std::string>());
}

// Raw UTF-16 units, so a scenario can hold what no valid text can (unpaired surrogates).
std::u16string units(const json& value, const std::string& where) {
  // Each unit is checked on its own from 0 to 0xFFFF, so [55357] gives a lone high surrogate and
  // no pairing is required. An empty array gives an empty text.
  if (!value.is_array()) fail(where, "expected an array of UTF-16 code units.");
  std::u16string out;
  for (std::size_t i = 0; i < value.size(); ++i)
    out.push_back(static_cast<char16_t>(integer(value[i], where + "[" + std::to_string(i) + "]", 0, 0xFFFF)));
  return out;
}

// Four integers in the order left, top, right, bottom, so the last two are edges and not a width
// and height. Equal edges pass: [10, 10, 10, 50] is a valid rectangle with no width, while [10,
// 10, 9, 50] fails.
Rect rect(const json& value, const std::string& where) {
  if (!value.is_array() || value.size() != 4)
    fail(where, "expected an array of four integers [left, top, right, bottom].");
  Rect r{int32(value[0], where + "[0]"), int32(value[1], where + "[1]"), int32(value[2], where + "[2]"),
         int32(value[3], where + "[3]")};
  if (r.right < r.left || r.bottom < r.top) fail(where, "right and bottom must not lie before left and top.");
  return r;
}

// Takes the style either as the raw bits or as a list of names joined with OR. The order of names
// and repeated names make no difference, and an empty list gives 0. The integer form is not
// limited to the four named styles, so it can set bits that have no name here.
std::uint64_t ex_style_bits(const json& value, const std::string& where) {
  if (value.is_number_integer())
    return static_cast<std::uint64_t>(integer(value, where, 0, std::numeric_limits<std::int64_t>::max()));
  if (!value.is_array()) fail(where, "expected an integer or a list of style names.");
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const std::string item_where = where + "[" + std::to_string(i) + "]";
    if (!value[i].is_string()) fail(item_where, "expected a style name.");
    const auto name = value[i].get<std::string>();
    if (name == "toolWindow")
      bits |= ex_style::tool_window;
    else if (name == "appWindow")
      bits |= ex_style::app_window;
    else if (name == "noActivate")
      bits |= ex_style::no_activate;
    else if (name == "topmost")
      bits |= ex_style::topmost;
    else
      fail(item_where, "unknown style \"" + name + "\" (toolWindow, appWindow, noActivate, topmost).");
  }
  return bits;
}

// Shared by the windows list, the `tessal` entry, the window of a program and parse_window_json,
// so a change here alters all four. Only the handle is required; a key that is left out keeps the
// value SimWindow starts with.
SimWindow window_from(const json& object, const std::string& where) {
  only_keys(object, where,
            {"handle", "process", "bounds", "exStyle", "cloaked", "cloakQueryFails", "visible", "minimized",
             "maximized", "dpi", "title", "titleUnits", "class", "refusesFocus", "elevated", "ignoresClose",
             "refusesThumbnail"});
  SimWindow window;
  // Tested before the lookup because operator[] on a const JSON object must not be given a missing
  // key. The other readers pair contains with a lookup for the same reason.
  if (!object.contains("handle")) fail(where, "the key \"handle\" is required.");
  window.handle = integer(object["handle"], where + ".handle", std::numeric_limits<std::int64_t>::min(),
                          std::numeric_limits<std::int64_t>::max());
  if (window.handle == no_window) fail(where + ".handle", "0 is not a window handle.");
  // Both keys write window.title, so with both present the result would depend on the order in
  // which the loop below meets them.
  if (object.contains("title") && object.contains("titleUnits"))
    fail(where, "give \"title\" or \"titleUnits\", not both.");
  // Walks the keys that are present, so no contains test is needed for each. There is no final
  // else: only_keys has already refused unknown names, and "handle" was read above. A name allowed
  // there but given no branch here would be accepted and have no effect.
  for (const auto& item : object.items()) {
    const std::string& key = item.key();
    const json& value = item.value();
    const std::string at = where + "." + key;
    if (key == "process")
      window.process_id = uint32(value, at);
    else if (key == "bounds")
      window.bounds = rect(value, at);
    else if (key == "exStyle")
      window.ex_style = ex_style_bits(value, at);
    else if (key == "cloaked")
      window.cloaked = uint32(value, at);
    else if (key == "cloakQueryFails")
      window.cloak_query_fails = boolean(value, at);
    else if (key == "visible")
      window.visible = boolean(value, at);
    else if (key == "minimized")
      window.minimised = boolean(value, at);
    else if (key == "maximized")
      window.maximised = boolean(value, at);
    else if (key == "dpi")
      window.dpi = uint32(value, at);
    else if (key == "title")
      window.title = text(value, at);
    else if (key == "titleUnits")
      window.title = units(value, at);
    else if (key == "class")
      window.class_name = text(value, at);
    else if (key == "refusesFocus")
      window.refuses_focus = boolean(value, at);
    else if (key == "elevated")
      window.elevated = boolean(value, at);
    else if (key == "ignoresClose")
      window.close_behaviour = boolean(value, at) ? CloseBehaviour::ignores : CloseBehaviour::closes;
    else if (key == "refusesThumbnail")
      window.refuses_thumbnail = boolean(value, at);
  }
  return window;
}

// Needs a handle and bounds. Without "work" the work area is the whole of the bounds, as on a
// monitor with no taskbar; nothing here requires a given work area to lie inside the bounds.
SimMonitor monitor_from(const json& object, const std::string& where) {
  only_keys(object, where, {"handle", "device", "bounds", "work", "primary", "infoFails"});
  SimMonitor monitor;
  if (!object.contains("handle") || !object.contains("bounds"))
    fail(where, "the keys \"handle\" and \"bounds\" are required.");
  monitor.handle = integer(object["handle"], where + ".handle", std::numeric_limits<std::int64_t>::min(),
                           std::numeric_limits<std::int64_t>::max());
  monitor.info.bounds = rect(object["bounds"], where + ".bounds");
  monitor.info.work_area =
      object.contains("work") ? rect(object["work"], where + ".work") : monitor.info.bounds;
  if (object.contains("device")) monitor.info.device_name = text(object["device"], where + ".device");
  // Counts UTF-16 units after the conversion, not characters or bytes, so a character outside the
  // basic plane uses up two of the 32.
  if (monitor.info.device_name.size() > 32) fail(where + ".device", "a device name has at most 32 units.");
  if (object.contains("primary")) monitor.info.primary = boolean(object["primary"], where + ".primary");
  if (object.contains("infoFails")) monitor.info_fails = boolean(object["infoFails"], where + ".infoFails");
  return monitor;
}

// Reads an icon and its pixels as four bytes each in the order B, G, R, A. Pixels come from
// "pixels" as listed, or else from one colour repeated over the whole area.
SimIcon icon_from(const json& object, const std::string& where) {
  only_keys(object, where, {"path", "width", "height", "monochrome", "noMask", "fill", "pixels"});
  if (!object.contains("path")) fail(where, "the key \"path\" is required.");
  SimIcon icon;
  icon.path = text(object["path"], where + ".path");
  if (object.contains("width")) icon.width = int32(object["width"], where + ".width");
  if (object.contains("height")) icon.height = int32(object["height"], where + ".height");
  // The file names the exception while the struct holds the normal case, so both flags are
  // inverted: "monochrome": true gives has_colour false, and "noMask": true gives has_mask false.
  if (object.contains("monochrome")) icon.has_colour = !boolean(object["monochrome"], where + ".monochrome");
  if (object.contains("noMask")) icon.has_mask = !boolean(object["noMask"], where + ".noMask");
  // Widened to 64 bits before the sign is changed, because the smallest int32 has no positive
  // counterpart in 32 bits. Negative sizes are thus allowed, and only their magnitude counts for
  // the area.
  const std::int64_t w = icon.width < 0 ? -std::int64_t{icon.width} : icon.width;
  const std::int64_t h = icon.height < 0 ? -std::int64_t{icon.height} : icon.height;
  // Must come before the byte count and the fill loop, since it bounds the memory they use: at
  // most 16777216 pixels, or 67108864 bytes. The product itself cannot overflow, as two magnitudes
  // of up to 2^31 give at most 2^62.
  if (w * h > 4096 * 4096) fail(where, "the icon is too large for a scenario.");
  const auto bytes = static_cast<std::size_t>(w * h * 4);
  if (object.contains("pixels") && object.contains("fill"))
    fail(where, "give \"fill\" or \"pixels\", not both.");
  if (object.contains("pixels")) {
    const json& pixels = object["pixels"];
    if (!pixels.is_array()) fail(where + ".pixels", "expected an array of bytes B, G, R, A per pixel.");
    for (std::size_t i = 0; i < pixels.size(); ++i)
      icon.bgra.push_back(static_cast<std::uint8_t>(
          integer(pixels[i], where + ".pixels[" + std::to_string(i) + "]", 0, 255)));
  } else {
    std::uint8_t fill[4] = {0x40, 0x80, 0xC0, 0xFF};
    if (object.contains("fill")) {
      const json& value = object["fill"];
      if (!value.is_array() || value.size() != 4) fail(where + ".fill", "expected four bytes [B, G, R, A].");
      for (std::size_t i = 0; i < 4; ++i)
        fill[i] =
            static_cast<std::uint8_t>(integer(value[i], where + ".fill[" + std::to_string(i) + "]", 0, 255));
    }
    icon.bgra.reserve(bytes);
    // i % 4 steps through B, G, R, A again for each pixel, so a 2 by 1 icon gets 8 bytes, the fill
    // written twice. A width or height of 0 gives no bytes at all.
    for (std::size_t i = 0; i < bytes; ++i) icon.bgra.push_back(fill[i % 4]);
  }
  return icon;
}

// ----- Windows files, environment, shell results and programs -----

KnownFolder known_folder_named(const std::string& name, const std::string& where) {
  static const std::pair<const char*, KnownFolder> names[] = {
      {"roamingAppData", KnownFolder::roaming_app_data},
      {"localAppData", KnownFolder::local_app_data},
      {"temporary", KnownFolder::temporary},
      {"windows", KnownFolder::windows},
      {"system", KnownFolder::system}};
  for (const auto& [text, folder] : names)
    if (name == text) return folder;
  fail(where, "unknown known folder \"" + name + "\".");
}

// Callers test root.contains(key) first, as the lookup is on a const object. It returns a
// reference into root, so the result is good only while root lives.
const json& object_of(const json& root, const char* key) {
  if (!root[key].is_object()) fail(key, "expected an object.");
  return root[key];
}

SimFile file_from(const json& object, const std::string& where) {
  only_keys(object, where,
            {"path", "pathUnits", "folder", "size", "content", "link", "unlistable", "unexaminable"});
  SimFile file;
  // The two contains results are equal when both keys are given or neither is, so this one test
  // demands exactly one of them.
  if (object.contains("path") == object.contains("pathUnits")) fail(where, "give \"path\" or \"pathUnits\".");
  file.path = object.contains("path") ? text(object["path"], where + ".path")
                                      : units(object["pathUnits"], where + ".pathUnits");
  // Counts which kinds the keys claim. "size" and "content" both describe a file and count once
  // together, so they may appear side by side. Presence is what counts, not the value: "folder":
  // false next to "size" is still refused.
  const int kinds = int{object.contains("folder")} + int{object.contains("link")} +
                    int{object.contains("size") || object.contains("content")};
  if (kinds > 1) fail(where, "an item is a folder, a link or a file, not several.");
  if (object.contains("folder") && boolean(object["folder"], where + ".folder"))
    file.kind = SimFileKind::folder;
  if (object.contains("link")) {
    file.kind = SimFileKind::link;
    file.link_target = text(object["link"], where + ".link");
  }
  if (object.contains("size"))
    file.size = static_cast<std::uint64_t>(
        integer(object["size"], where + ".size", 0, std::numeric_limits<std::int64_t>::max()));
  if (object.contains("content")) {
    if (!object["content"].is_string()) fail(where + ".content", "expected a text.");
    // Kept as the bytes of the JSON text, in UTF-8, and not converted to UTF-16 as names and paths
    // are, because this is what a reader of the file gets. When it is present, SimFileTree takes
    // the file's size from it and not from "size".
    file.content = object["content"].get<std::string>();
  }
  if (object.contains("unlistable")) file.unlistable = boolean(object["unlistable"], where + ".unlistable");
  if (object.contains("unexaminable"))
    file.unexaminable = boolean(object["unexaminable"], where + ".unexaminable");
  return file;
}

SimProgram program_from(const json& object, const std::string& where) {
  only_keys(object, where, {"path", "exitCode", "stdout", "stderr", "startError", "hangs", "window"});
  if (!object.contains("path")) fail(where, "the key \"path\" is required.");
  SimProgram program;
  program.path = text(object["path"], where + ".path");
  // Program output stays a byte string, like file content, and so does not go through text(). It
  // looks the key up directly, so call it only after contains.
  auto bytes = [&](const char* key) {
    if (!object[key].is_string()) fail(where + "." + key, "expected a text.");
    return object[key].get<std::string>();
  };
  if (object.contains("exitCode")) program.exit_code = uint32(object["exitCode"], where + ".exitCode");
  if (object.contains("stdout")) program.standard_output = bytes("stdout");
  if (object.contains("stderr")) program.standard_error = bytes("stderr");
  if (object.contains("startError"))
    program.start_error = uint32(object["startError"], where + ".startError");
  if (object.contains("hangs")) program.hangs = boolean(object["hangs"], where + ".hangs");
  if (object.contains("window")) {
    // window_from insists on a handle, but a program's window may leave it out. A copy gets a
    // placeholder so that the check passes, and afterwards the handle is set to no_window to
    // record that the file gave none. The caller's JSON is untouched, which is why the second test
    // can still ask the original object. A window that is not an object skips the placeholder and
    // is refused by window_from.
    json window = object["window"];
    if (window.is_object() && !window.contains("handle")) window["handle"] = 0x900000;
    program.window = window_from(window, where + ".window");
    if (!object["window"].contains("handle")) program.window->handle = no_window;
  }
  return program;
}

// Reads the parts of the root that concern files, shell results, programs and audio into a
// scenario that scenario_from has already filled with the rest. Each section is optional, and one
// that is absent leaves the scenario as it was.
void launching_from(const json& root, Scenario& scenario) {
  if (root.contains("environment")) {
    for (const auto& item : object_of(root, "environment").items())
      scenario.environment[utf16(item.key())] = text(item.value(), "environment." + item.key());
  }
  if (root.contains("knownFolders")) {
    for (const auto& item : object_of(root, "knownFolders").items()) {
      const std::string at = "knownFolders." + item.key();
      scenario.known_folders[known_folder_named(item.key(), at)] = text(item.value(), at);
    }
  }
  // Unlike `list` in scenario_from, this has no empty array to fall back on, so it may be called
  // only after root.contains(key).
  auto list_of = [&](const char* key) -> const json& {
    if (!root[key].is_array()) fail(key, "expected an array.");
    return root[key];
  };
  if (root.contains("files")) {
    const json& files = list_of("files");
    for (std::size_t i = 0; i < files.size(); ++i)
      scenario.files.push_back(file_from(files[i], "files[" + std::to_string(i) + "]"));
  }
  if (root.contains("shellResults")) {
    const json& results = list_of("shellResults");
    for (std::size_t i = 0; i < results.size(); ++i) {
      const std::string where = "shellResults[" + std::to_string(i) + "]";
      only_keys(results[i], where, {"file", "result"});
      if (!results[i].contains("file") || !results[i].contains("result"))
        fail(where, "the keys \"file\" and \"result\" are required.");
      // The result is limited to 0 through 0x7FFFFFFF so that it fits std::intptr_t even where
      // that has 32 bits. The file text is the key, so a second entry for the same file replaces
      // the first instead of being reported.
      scenario.shell_results[text(results[i]["file"], where + ".file")] =
          static_cast<std::intptr_t>(integer(results[i]["result"], where + ".result", 0, 0x7FFFFFFF));
    }
  }
  if (root.contains("programs")) {
    const json& programs = list_of("programs");
    for (std::size_t i = 0; i < programs.size(); ++i)
      scenario.programs.push_back(program_from(programs[i], "programs[" + std::to_string(i) + "]"));
  }
  if (root.contains("audio")) {
    const json& audio = object_of(root, "audio");
    only_keys(audio, "audio", {"device", "volume", "muted"});
    if (audio.contains("device"))
      scenario.audio.has_playback_device = boolean(audio["device"], "audio.device");
    if (audio.contains("muted")) scenario.audio.muted = boolean(audio["muted"], "audio.muted");
    if (audio.contains("volume")) {
      // is_number must be tested first, because get<double> throws on other types and the message
      // would then lose the path. Both ends are allowed, so 0 and 1 are valid volumes.
      if (!audio["volume"].is_number() || audio["volume"].get<double>() < 0.0 ||
          audio["volume"].get<double>() > 1.0)
        fail("audio.volume", "expected a number from 0 to 1.");
      scenario.audio.scalar = audio["volume"].get<float>();
    }
  }
}

Scenario scenario_from(const json& root) {
  // The place name is "file" because the root has no path of its own, so a stray key gives
  // "Scenario file: unknown key ...". Keys read later by launching_from must be listed here as
  // well.
  only_keys(root, "file",
            {"currentProcessId", "tessal", "monitors", "cursor", "processes", "windows", "foreground",
             "icons", "pads", "shortcutsHeldElsewhere", "environment", "knownFolders", "files",
             "shellResults", "programs", "shellLog", "thumbnailLog", "audio"});
  Scenario scenario;
  if (root.contains("currentProcessId"))
    scenario.current_process_id = uint32(root["currentProcessId"], "currentProcessId");
  if (root.contains("tessal")) {
    scenario.tessal = window_from(root["tessal"], "tessal");
  } else {
    scenario.tessal.handle = 0x1F00A;
  }
  // Covers a missing title and one given as an empty text alike.
  if (scenario.tessal.title.empty()) scenario.tessal.title = u"Zorvane";
  // These two lines run after window_from so that they win over the file: a "process" given for
  // this window is replaced by currentProcessId. The styles are added with OR, so the file can add
  // others but cannot take these two away.
  scenario.tessal.process_id = scenario.current_process_id;
  scenario.tessal.ex_style |= ex_style::tool_window | ex_style::topmost;
  auto list = [&](const char* key) -> const json& {
    // Static because the lambda returns a reference: a local array would be gone by the time the
    // caller loops over it. A missing list thus reads as an empty one.
    static const json empty = json::array();
    if (!root.contains(key)) return empty;
    if (!root[key].is_array()) fail(key, "expected an array.");
    return root[key];
  };
  // Starts with the handle of `tessal`, so no listed window can take it and "foreground" may name
  // it. With the default, a window whose handle is 0x1F00A is refused as used twice.
  std::set<std::int64_t> handles{scenario.tessal.handle};
  const json& windows = list("windows");
  for (std::size_t i = 0; i < windows.size(); ++i) {
    const std::string where = "windows[" + std::to_string(i) + "]";
    SimWindow window = window_from(windows[i], where);
    if (!handles.insert(window.handle).second) fail(where + ".handle", "the handle is used twice.");
    scenario.windows.push_back(std::move(window));
  }
  // A separate set, so a monitor and a window may carry the same number; only two monitors may
  // not.
  std::set<std::int64_t> monitor_handles;
  const json& monitors = list("monitors");
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const std::string where = "monitors[" + std::to_string(i) + "]";
    SimMonitor monitor = monitor_from(monitors[i], where);
    if (!monitor_handles.insert(monitor.handle).second) fail(where + ".handle", "the handle is used twice.");
    scenario.monitors.push_back(std::move(monitor));
  }
  if (root.contains("cursor")) {
    const json& cursor = root["cursor"];
    if (!cursor.is_array() || cursor.size() != 2) fail("cursor", "expected [x, y].");
    scenario.cursor = Point{int32(cursor[0], "cursor[0]"), int32(cursor[1], "cursor[1]")};
  }
  const json& processes = list("processes");
  for (std::size_t i = 0; i < processes.size(); ++i) {
    const std::string where = "processes[" + std::to_string(i) + "]";
    only_keys(processes[i], where, {"id", "image"});
    if (!processes[i].contains("id")) fail(where, "the key \"id\" is required.");
    SimProcess process{uint32(processes[i]["id"], where + ".id"), std::nullopt};
    // An image of null and a missing image mean the same: image_path stays empty, for a process
    // whose image cannot be read.
    if (processes[i].contains("image") && !processes[i]["image"].is_null())
      process.image_path = text(processes[i]["image"], where + ".image");
    scenario.processes.push_back(std::move(process));
  }
  if (root.contains("foreground")) {
    scenario.foreground = integer(root["foreground"], "foreground", std::numeric_limits<std::int64_t>::min(),
                                  std::numeric_limits<std::int64_t>::max());
    // Needs the complete set of handles, so it must come after the windows have been read.
    // no_window is allowed and stands for a desktop without a foreground window.
    if (scenario.foreground != no_window && handles.count(scenario.foreground) == 0)
      fail("foreground", "no window has that handle.");
  }
  const json& icons = list("icons");
  for (std::size_t i = 0; i < icons.size(); ++i)
    scenario.icons.push_back(icon_from(icons[i], "icons[" + std::to_string(i) + "]"));
  const json& pads = list("pads");
  for (std::size_t i = 0; i < pads.size(); ++i) {
    const std::string where = "pads[" + std::to_string(i) + "]";
    only_keys(pads[i], where, {"index", "connected"});
    if (!pads[i].contains("index")) fail(where, "the key \"index\" is required.");
    // The upper limit keeps the index inside scenario.pads. A pad that is listed counts as
    // connected unless it says otherwise, and if an index appears twice the later entry wins.
    const auto index = integer(pads[i]["index"], where + ".index", 0, controller_pad_count - 1);
    scenario.pads[index].connected =
        pads[i].contains("connected") ? boolean(pads[i]["connected"], where + ".connected") : true;
  }
  const json& held = list("shortcutsHeldElsewhere");
  for (std::size_t i = 0; i < held.size(); ++i) {
    // Only the type is checked here. The text is stored as written, so a misspelled shortcut
    // raises no fault at this point.
    if (!held[i].is_string())
      fail("shortcutsHeldElsewhere[" + std::to_string(i) + "]", "expected a shortcut text.");
    scenario.shortcuts_held_elsewhere.insert(held[i].get<std::string>());
  }
  // Pairs each key with the field it fills, so both logs share one check and the path is written
  // through the pointer.
  for (const auto& [key, target] :
       {std::pair{"shellLog", &scenario.shell_log}, std::pair{"thumbnailLog", &scenario.thumbnail_log}}) {
    if (!root.contains(key)) continue;
    // The order matters: get<std::string> needs a text, and front() must not be called on an empty
    // one.
    if (!root[key].is_string() || root[key].get<std::string>().empty() ||
        root[key].get<std::string>().front() != '/')
      fail(key, "expected an absolute path.");
    *target = root[key].get<std::string>();
  }
  launching_from(root, scenario);
  return scenario;
}

// Keeps syntax errors apart from faults in the values. These have no path within the scenario, so
// the library's own description, which tells where parsing stopped, is passed on.
Result<json> parse_json(std::string_view json_text) {
  try {
    return json::parse(json_text.begin(), json_text.end());
  } catch (const json::exception& error) {
    return make_error(std::string("Scenario: not valid JSON (") + error.what() + ").");
  }
}

}  // namespace

Result<Scenario> parse_scenario(std::string_view json_text) {
  auto parsed = parse_json(json_text);
  if (!parsed) return std::move(parsed).take_error();
  try {
    return scenario_from(*parsed);
  } catch (const ScenarioFault& fault) {
    // ScenarioFault does not derive from std::exception, so it needs its own handler. The one
    // below catches what the JSON library throws when a value is used as the wrong type, so that
    // neither leaves this function.
    return make_error(fault.message);
  } catch (const json::exception& error) {
    return make_error(std::string("Scenario: ") + error.what());
  }
}

// Applies the same rules to one window as a scenario file does, so "handle" is required here too.
// It sees a single window and therefore cannot tell whether the handle is already in use; that
// check is in scenario_from.
Result<SimWindow> parse_window_json(std::string_view json_text, const std::string& where) {
  auto parsed = parse_json(json_text);
  if (!parsed) return std::move(parsed).take_error();
  try {
    return window_from(*parsed, where);
  } catch (const ScenarioFault& fault) {
    return make_error(fault.message);
  } catch (const json::exception& error) {
    return make_error(std::string("Scenario: ") + error.what());
  }
}

// Builds the structs directly and passes none of the checks in scenario_from. Whoever edits it
// must keep the handles distinct, the process ids matched to the list of processes and the
// foreground handle equal to that of a window.
Scenario default_scenario() {
  Scenario s;
  s.current_process_id = 4000;
  s.tessal.handle = 0x1F00A;
  s.tessal.process_id = s.current_process_id;
  s.tessal.title = u"Zorvane";
  s.tessal.class_name = u"ZorvaneTessal";
  s.tessal.ex_style = ex_style::tool_window | ex_style::topmost;
  s.tessal.bounds = Rect{660, 240, 1260, 840};

  auto monitor = [](MonitorHandle handle, const char16_t* device, Rect bounds, bool primary) {
    SimMonitor m;
    m.handle = handle;
    m.info.device_name = device;
    m.info.bounds = bounds;
    // Leaves a strip of 40 at the bottom outside the work area, so the first monitor, 1080 high,
    // has a work area that ends at 1040.
    m.info.work_area = Rect{bounds.left, bounds.top, bounds.right, bounds.bottom - 40};
    m.info.primary = primary;
    return m;
  };
  s.monitors.push_back(monitor(0x10001, u"\\\\.\\DISPLAY1", Rect{0, 0, 1920, 1080}, true));
  // Its left edge is the right edge of the first monitor, 1920, so the two touch without a gap.
  // Windows meant for this monitor need x values from 1920 up to 4480.
  s.monitors.push_back(monitor(0x10003, u"\\\\.\\DISPLAY2", Rect{1920, 0, 4480, 1440}, false));
  s.cursor = Point{960, 540};

  s.processes = {
      {4, std::nullopt},  // the system process: its image cannot be read
      {s.current_process_id, u"C:\\Program Files\\Zorvane\\Zorvane.exe"},
      {1208, u"C:\\Windows\\explorer.exe"},
      {5120, u"C:\\Program Files\\Mozilla Firefox\\firefox.exe"},
      {6344, u"C:\\Users\\Ada\\AppData\\Local\\Programs\\Microsoft VS Code\\Code.exe"},
      {7012, u"C:\\Windows\\System32\\notepad.exe"},
      {7788, u"C:\\Program Files\\WindowsApps\\Microsoft.WindowsTerminal\\WindowsTerminal.exe"},
      {8120, u"C:\\Program Files\\Spotify\\Spotify.exe"},
      {9020, u"C:\\Windows\\System32\\Taskmgr.exe"},
  };

  auto window = [](WindowHandle handle, std::uint32_t process, const char16_t* title, const char16_t* cls,
                   Rect bounds) {
    SimWindow w;
    w.handle = handle;
    w.process_id = process;
    w.title = title;
    w.class_name = cls;
    w.bounds = bounds;
    // Nothing paints native thumbnails on this desktop, so a preview answers not live and the
    // page shows the window's icon instead of an empty frame.
    w.refuses_thumbnail = true;
    return w;
  };
  s.windows.push_back(window(0x2A0B4, 5120, u"Zorvane release notes \u2014 Mozilla Firefox",
                             u"MozillaWindowClass", Rect{120, 80, 1500, 1000}));
  s.windows.push_back(window(0x3C1D2, 6344, u"startup.cpp - zorvane - Visual Studio Code",
                             u"Chrome_WidgetWin_1", Rect{2000, 60, 4400, 1380}));
  // back() refers to the window pushed just before, so such a line must stay directly after its
  // push_back.
  s.windows.back().maximised = true;
  s.windows.push_back(window(0x1E07C, 7788, u"Windows PowerShell", u"CASCADIA_HOSTING_WINDOW_CLASS",
                             Rect{2300, 300, 3400, 1000}));
  SimWindow palette =
      window(0x4B3E0, 6344, u"Command Palette", u"Chrome_WidgetWin_2", Rect{2600, 100, 3000, 400});
  palette.ex_style = ex_style::tool_window;
  s.windows.push_back(palette);
  s.windows.push_back(window(0x51A2C, 7012, u"notes.txt - Notepad", u"Notepad", Rect{300, 200, 1100, 800}));
  s.windows.back().minimised = true;
  s.windows.push_back(
      window(0x6D0F8, 8120, u"Spotify Premium", u"Chrome_WidgetWin_0", Rect{400, 120, 1600, 900}));
  s.windows.back().minimised = true;
  SimWindow settings =
      window(0x7E514, 1208, u"Settings", u"ApplicationFrameWindow", Rect{500, 150, 1400, 850});
  settings.cloaked = 2;  // a suspended app on another virtual desktop
  s.windows.push_back(settings);
  SimWindow task_manager =
      window(0x8F26A, 9020, u"Task Manager", u"TaskManagerWindow", Rect{600, 100, 1500, 900});
  task_manager.elevated = true;
  s.windows.push_back(task_manager);
  s.windows.push_back(window(0x10010, 1208, u"Program Manager", u"Progman", Rect{0, 0, 4480, 1440}));
  s.foreground = 0x2A0B4;

  // Gives an icon to each process with a readable image, using that same path as the icon's path.
  // It must run after s.processes is filled; the entry without an image gets none.
  for (const auto& process : s.processes) {
    if (!process.image_path) continue;
    SimIcon icon;
    icon.path = *process.image_path;
    icon.width = 32;
    icon.height = 32;
    // A different colour per program, so the icons can be told apart.
    const auto seed = static_cast<std::uint8_t>(process.id * 37u);
    // The cast keeps the low 8 bits of id * 37. For id 1208 that is 44696, which leaves 152, so
    // the pixel is 152, 103, 0x90, 0xFF. Two ids that differ by a multiple of 256 would get the
    // same colour.
    const std::uint8_t bgra[4] = {seed, static_cast<std::uint8_t>(255 - seed), 0x90, 0xFF};
    for (int i = 0; i < 32 * 32; ++i) icon.bgra.insert(icon.bgra.end(), bgra, bgra + 4);
    s.icons.push_back(std::move(icon));
  }
  s.pads[0].connected = true;
  add_default_start_menu(s);
  return s;
}

}  // namespace zorvane::platform::sim
