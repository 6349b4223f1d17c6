/*
 * Pins the exact text that the settings writer produces and checks that the reader takes it back.
 * Records go through the compact and the pretty writer; the results are compared with a golden
 * file, with each other, or with fragments spelled out here. The helpers record a failed step and
 * hand back an empty value, so a test runs on and reports its other mismatches as well. The reader
 * is used without validation, which lets sample records that validation would change make the
 * round trip intact.
 */
#include "settings/settings_json_writer.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>

#include "json/json_value.hpp"
#include "settings/settings_json_reader.hpp"
#include "settings_samples.hpp"

namespace zorvane::settings {

using namespace json;
namespace {

// Binary mode keeps line ends as they are on disk, because the golden comparison is byte for byte.
// A file that cannot be opened is reported by name and gives an empty string.
std::string read_fixture(const std::string& name) {
  std::ifstream in(std::string(ZORVANE_TEST_DATA_DIR) + "/settings/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string compact(const AppSettings& settings) {
  auto text = app_settings_to_json(settings);
  EXPECT_TRUE(text.ok());
  return text.ok() ? text.value() : std::string();
}

std::string pretty_checked(const AppSettings& settings) {
  auto text = app_settings_to_pretty_json(settings);
  EXPECT_TRUE(text.ok());
  return text.ok() ? text.value() : std::string();
}

// Removes every space and line feed that is not inside a string.
std::string without_layout(const std::string& text) {
  // The string state is tracked so that blanks in values survive. In `"a\" b": 1` the backslash
  // sets escaped, the quote after it is then plain text, and the blank before b is kept; only the
  // blank after the colon goes.
  std::string out;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == ' ' || c == '\n') {
      continue;
    }
    out += c;
  }
  return out;
}

// Goes from text to value to record, and stops at the first step that fails. The error is streamed
// into the message only on failure, since the macro evaluates that part in its failing branch
// alone.
AppSettings read_back(const std::string& text) {
  auto value = parse_json_value(text);
  EXPECT_TRUE(value.ok()) << text;
  if (!value.ok()) return {};
  auto record = app_settings_from_json_value(std::move(value).value());
  EXPECT_TRUE(record.ok()) << record.error();
  return record.ok() ? std::move(record).value() : AppSettings{};
}

TEST(SettingsWriter, DefaultRecordMatchesTheGoldenFile) {
  const std::string text = pretty_checked(default_settings());
  EXPECT_EQ(text, read_fixture("default_settings.json"));
  // These three checks hold whatever the golden file contains: line feeds without carriage
  // returns, and no line feed after the closing brace.
  EXPECT_EQ(text.substr(0, 2), "{\n");
  EXPECT_EQ(text.substr(text.size() - 2), "\n}");
  EXPECT_EQ(text.find('\r'), std::string::npos);
}

TEST(SettingsWriter, CompactLayoutIsIndentedLayoutWithoutWhitespace) {
  for (const AppSettings& record : {default_settings(), samples::every_field_changed()}) {
    const std::string text = compact(record);
    // Equality here means that both layouts write the same keys in the same order with the same
    // number and escape forms.
    EXPECT_EQ(text, without_layout(pretty_checked(record)));
    EXPECT_EQ(text.find('\n'), std::string::npos);
  }
  // Pins the order of the first four keys, which a comparison of the two layouts could not notice
  // if both changed together.
  EXPECT_TRUE(
      compact(default_settings())
          .starts_with(
              R"({"version":4,"hotkey":"Ctrl+Alt+Space","hotkeyEnabled":true,"holdToSwitch":false,)"));
}

TEST(SettingsWriter, WriteReadWriteIsAFixedPoint) {
  for (const AppSettings& record : {default_settings(), samples::every_field_changed()}) {
    const std::string indented = pretty_checked(record);
    const AppSettings again = read_back(indented);
    // The sample has version 7 and still compares equal, so neither writing nor reading brings the
    // version to the current one.
    EXPECT_TRUE(again == record);
    EXPECT_EQ(pretty_checked(again), indented);
    EXPECT_EQ(compact(read_back(compact(record))), compact(record));
  }
}

TEST(SettingsWriter, NestedRecordsAndValueForms) {
  AppSettings s = default_settings();
  // The app has no arguments and the workspace no shortcut, so the expected text shows an empty
  // list as [] on one line and an absent optional as null.
  s.workspaces = {Workspace{"1", "Work", {WorkspaceApp{"explorer.exe", {}}}, std::nullopt}};
  s.fortnite.companion_apps = {"Discord.exe", "Spotify.exe"};
  s.trigger_x = -40;
  // Whole floats have to keep a fraction, 1.0 and 0.0. The deadzone is expected as 1e-7, the short
  // form of the float, not the longer digits it would show when widened to double.
  s.sound_volume = 1.0f;
  s.animation_intensity = 0.0f;
  s.controller_deadzone = 1e-7f;
  const std::string text = pretty_checked(s);
  EXPECT_NE(text.find(R"(
  "workspaces": [
    {
      "id": "1",
      "name": "Work",
      "apps": [
        {
          "executable": "explorer.exe",
          "arguments": []
        }
      ],
      "shortcut": null
    }
  ],
  "tutorialSeen": false,
  "updateChannel": "stable",
  "fortnite": {
    "enabled": false,
    "companionOnly": false,
    "companionApps": [
      "Discord.exe",
      "Spotify.exe"
    ],
    "reduceEffects": true
  }
})"),
            std::string::npos)
      << text;
  // Each part ends with a comma, so 260 cannot match the start of a longer number such as 2600.
  const std::string line = compact(s);
  for (const char* part :
       {R"("triggerX":-40,"triggerY":null,)", R"("soundVolume":1.0,)", R"("animationIntensity":0.0,)",
        R"("controllerDeadzone":1e-7,)", R"("controllerRepeatMs":260,)", R"("tessalMonitor":null,)"}) {
    EXPECT_NE(line.find(part), std::string::npos) << part;
  }
}

TEST(SettingsWriter, NonFiniteFloatsBecomeNullAndTextsAreEscaped) {
  // JSON has no form for NaN or infinity, so null stands in for them. In texts the quote,
  // backslash and control characters are escaped, while the slash and the two UTF-8 bytes of é
  // pass through as they are.
  AppSettings s = default_settings();
  s.sound_volume = std::numeric_limits<float>::quiet_NaN();
  s.controller_deadzone = std::numeric_limits<float>::infinity();
  s.workspaces = {Workspace{"a/b", "say \"x\"\\\t\xC3\xA9", {}, "Alt+1"}};
  s.favorite_shortcuts = {{"k\x01", "v"}};
  const std::string line = compact(s);
  EXPECT_NE(line.find(R"("controllerDeadzone":null,)"), std::string::npos);
  EXPECT_NE(line.find(R"("soundVolume":null,)"), std::string::npos);
  EXPECT_NE(
      line.find(
          "{\"id\":\"a/b\",\"name\":\"say \\\"x\\\"\\\\\\t\xC3\xA9\",\"apps\":[],\"shortcut\":\"Alt+1\"}"),
      std::string::npos)
      << line;
  EXPECT_NE(line.find(R"("favoriteShortcuts":{"k\u0001":"v"},)"), std::string::npos);
}

TEST(SettingsWriter, ShortcutEntriesKeepOneOrderInBothLayouts) {
  AppSettings s = default_settings();
  // The entries are given with zeta first and expected with alpha first, so the output does not
  // follow the order in which they were listed.
  s.favorite_shortcuts = {{"zeta.exe", "Alt+Z"}, {"alpha.exe", "Alt+A"}};
  const std::string line = compact(s);
  const std::string indented = pretty_checked(s);
  EXPECT_LT(line.find("alpha.exe"), line.find("zeta.exe"));
  EXPECT_LT(indented.find("alpha.exe"), indented.find("zeta.exe"));
  EXPECT_NE(
      indented.find(
          "  \"favoriteShortcuts\": {\n    \"alpha.exe\": \"Alt+A\",\n    \"zeta.exe\": \"Alt+Z\"\n  },"),
      std::string::npos);
}

TEST(SettingsWriter, ReplyPassesErrorsOnUnchanged) {
  // The writer also accepts a failed result in place of a record, and then returns that error
  // instead of JSON.
  auto reply = app_settings_to_json(make_error("Settings are temporarily unavailable."));
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error(), "Settings are temporarily unavailable.");
}

}  // namespace
}  // namespace zorvane::settings
