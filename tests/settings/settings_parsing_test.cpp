/*
 * Checks how a settings document becomes a record: parsing, migration by version, reading of the
 * fields, then validation. Most cases are rows of a table that names a document and either its
 * error text or the changes it makes to the defaults. A separate test calls the migration alone,
 * because its in-place rewriting shows only in the JSON value. The order of the stages matters,
 * since it decides which message a document with several problems gets.
 */
#include "settings/settings_parsing.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "json/json_value.hpp"

namespace zorvane::settings {

using namespace json;
namespace {

// One row of a table. The document is a std::string rather than a C string so that it can contain
// NUL bytes. With an empty failure and no expect function, the result must equal the defaults.
struct ParseCase {
  const char* name;
  std::string document;
  std::string failure;                            // empty: parsing succeeds
  std::function<void(AppSettings&)> expect = {};  // changes defaults into the expected record
};

void run_cases(const std::vector<ParseCase>& cases) {
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = parse_settings(c.document);
    if (!c.failure.empty()) {
      // The ASSERT macros return from this function, so a failure here also skips the rows after
      // it; the trace adds the row's name to the message.
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error(), c.failure);
      continue;
    }
    ASSERT_TRUE(result.ok()) << result.error();
    // Built afresh for each row, so that a change made by one expect function cannot reach the
    // next.
    AppSettings expected = default_settings();
    if (c.expect) c.expect(expected);
    EXPECT_TRUE(result.value() == expected);
  }
}

const auto kCollapse = [](AppSettings& s) { s.dock_auto_collapse = true; };

// Only an unsigned integer counts as a version. A missing version, 0, 5.0, "5", -1 or null makes a
// document legacy, so 5.0 is migrated while 5 is refused. Legacy objects move shortcut over
// hotkey; these and versions 1 to 3 get dockAutoCollapse set to false, even over a value of the
// wrong kind. Version 4 is read as it stands. Arrays skip migration and are read by position: in
// [4,"Alt+K"] the second element is the hotkey, and absent elements keep their defaults.
TEST(ParseSettings, MigratesEachClassOfDocument) {
  run_cases({
      {"empty object is legacy and gives the defaults", "{}", ""},
      {"legacy shortcut replaces hotkey", R"({"hotkey":"Ctrl+Alt+X","shortcut":"Ctrl+Shift+K"})", "",
       [](AppSettings& s) { s.hotkey = "Ctrl+Shift+K"; }},
      {"legacy shortcut with version 0", R"({"version":0,"shortcut":"Alt+K"})", "",
       [](AppSettings& s) { s.hotkey = "Alt+K"; }},
      {"older document ignores shortcut", R"({"version":3,"shortcut":"Alt+K"})", ""},
      {"current document ignores shortcut", R"({"version":4,"shortcut":"Alt+K"})", ""},
      {"collapse survives in version 4", R"({"version":4,"dockAutoCollapse":true})", "", kCollapse},
      {"collapse reset in version 2", R"({"version":2,"dockAutoCollapse":true})", ""},
      {"collapse reset in version 1", R"({"version":1,"dockAutoCollapse":true})", ""},
      {"collapse reset in legacy", R"({"dockAutoCollapse":true})", ""},
      {"float version is legacy", R"({"version":5.0,"dockAutoCollapse":true})", ""},
      {"text version is legacy", R"({"version":"5","dockAutoCollapse":true})", ""},
      {"negative version is legacy", R"({"version":-1,"dockAutoCollapse":true})", ""},
      {"minus zero version is legacy", R"({"version":-0,"dockAutoCollapse":true})", ""},
      {"null version is legacy", R"({"version":null})", ""},
      {"object version is legacy", R"({"version":{"major":9}})", ""},
      {"collapse of the wrong kind is replaced in older documents", R"({"version":3,"dockAutoCollapse":"x"})",
       ""},
      {"legacy shortcut of the wrong kind", R"({"shortcut":12})", std::string(kSettingsInvalidMessage)},
      {"newer version refused", R"({"version":5})", std::string(kSettingsTooNewMessage)},
      {"much newer version refused", R"({"version":18446744073709551615})",
       std::string(kSettingsTooNewMessage)},
      {"newer refused before fields are read", R"({"version":6,"theme":12})",
       std::string(kSettingsTooNewMessage)},
      {"array is read without migration", R"([4,"Alt+K"])", "", [](AppSettings& s) { s.hotkey = "Alt+K"; }},
      {"empty array gives the defaults", "[]", ""},
  });
}

TEST(ParseSettings, FailsWithFixedMessages) {
  const std::string malformed(kSettingsMalformedMessage);
  const std::string invalid(kSettingsInvalidMessage);
  // One element here and 43 from the loop make 44, one more than the 43 top-level fields that the
  // sample record sets.
  std::string array44 = "[4";
  for (int i = 1; i < 44; ++i) array44 += ",null";
  array44 += "]";
  // Text that is not JSON gives the malformed message; JSON of the wrong shape, kind or range
  // gives the invalid one. The rows with NUL bytes pass a length, as the string would otherwise
  // end at the NUL and be a valid "{}". The 128 brackets are balanced, so depth alone is the cause
  // there.
  run_cases({
      {"empty input", "", malformed},
      {"only white space", " \n", malformed},
      {"truncated object", R"({"version":4,)", malformed},
      {"second value after the object", "{} {}", malformed},
      {"NUL byte after the object", std::string("{}\0garbage", 10), malformed},
      {"NUL byte alone after the object", std::string("{}\0", 3), malformed},
      {"leading byte-order mark is passed over", "\xEF\xBB\xBF{}", ""},
      {"nested too deep", std::string(128, '[') + std::string(128, ']'), malformed},
      {"trailing white space is fine", "{}  \r\n\t\n", ""},
      {"null", "null", invalid},
      {"true", "true", invalid},
      {"number", "12", invalid},
      {"text", R"("settings")", invalid},
      {"44 elements", array44, invalid},
      {"wrong kind", R"({"version":4,"soundEnabled":1})", invalid},
      {"out of range", R"({"version":4,"controllerRepeatMs":-1})", invalid},
      {"validation message passes through", R"({"version":4,"theme":"Neon"})", "Unknown theme."},
  });
}

TEST(MigrateSettingsValue, RewritesOnlyOlderObjects) {
  // The shortcut is an array on purpose: migration moves the value without looking at its kind and
  // leaves it to the reader to refuse. The unknown key x stays.
  auto value = parse_json_value(R"({"shortcut":[1],"hotkey":"a","x":null})").value();
  migrate_settings_value(value);
  EXPECT_EQ(value, JsonValue::parse(R"({"hotkey":[1],"x":null,"dockAutoCollapse":false,"version":4})"));
  // The number kind matters because only an unsigned version is recognised; with another kind, a
  // migrated document would count as legacy if it were migrated again.
  EXPECT_TRUE(value["version"].is_number_unsigned());

  // Version 7 is left alone here as well: refusing newer documents is the work of parse_settings,
  // not of the migration.
  for (const char* text : {R"({"version":4,"shortcut":1,"dockAutoCollapse":true})",
                           R"({"version":7,"dockAutoCollapse":"x"})", "[0]", "null"}) {
    auto unchanged = parse_json_value(text).value();
    const JsonValue before = unchanged;
    migrate_settings_value(unchanged);
    EXPECT_EQ(unchanged, before) << text;
  }
}

}  // namespace
}  // namespace zorvane::settings
