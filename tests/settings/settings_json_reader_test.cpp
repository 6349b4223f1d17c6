/*
 * Pins down how JSON values become settings records: which shapes are accepted, what fills the
 * gaps and the exact text of each failure. Tables of cases go through run_settings_cases for the
 * whole record and run_nested_cases for the smaller ones. Both parse the text first and pass the
 * value to read_both, which runs the copying and the consuming reader and compares their answers
 * before the case checks the result. Messages are compared in full, so rewording one in the reader
 * means changing the tables here.
 */
#include "settings/settings_json_reader.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_value.hpp"
#include "settings/settings_json_fields.hpp"
#include "settings/settings_json_writer.hpp"
#include "settings_samples.hpp"

namespace zorvane::settings {

using namespace json;
namespace {

// ASSERT cannot be used in a function that returns a value, so text that does not parse is
// recorded as a failure and the caller carries on with a default JsonValue.
JsonValue parse(const std::string& text) {
  auto parsed = parse_json_value(text);
  EXPECT_TRUE(parsed.ok()) << text << ": " << parsed.error();
  return parsed.ok() ? std::move(parsed).value() : JsonValue();
}

// Reads `value` with both variants of a reader and insists that they agree, so
// every case below also checks that taking over and copying accept and refuse
// the same input with the same message.
template <typename Record>
Result<Record> read_both(const JsonValue& value, Result<Record> (*by_value)(JsonValue),
                         Result<Record> (*by_ref)(const JsonValue&)) {
  Result<Record> copied = by_ref(value);
  // The parameter is taken by value, so this call copies `value` and the reader may consume its
  // copy without touching the caller's.
  Result<Record> taken = by_value(value);
  // If one variant succeeds and the other fails, the mismatch is recorded here and neither branch
  // below runs, because there is no pair of records or messages to compare.
  EXPECT_EQ(copied.ok(), taken.ok());
  if (copied.ok() && taken.ok()) {
    EXPECT_TRUE(copied.value() == taken.value());
  } else if (!copied.ok() && !taken.ok()) {
    EXPECT_EQ(copied.error(), taken.error());
  }
  // Callers check only the copying variant's result; the comparison above ties the consuming
  // variant to it.
  return copied;
}

Result<AppSettings> read_settings_text(const std::string& text) {
  return read_both<AppSettings>(parse(text), &app_settings_from_json_value, &app_settings_from_json_ref);
}

// One table row. A successful case states only how its record differs from default_settings(), so
// no row has to spell out all 43 fields. A row with neither a failure nor an `expect` demands the
// plain defaults, and `expect` is ignored when a failure is given.
struct SettingsCase {
  const char* name;
  std::string json;
  std::string failure;                            // empty: the read succeeds
  std::function<void(AppSettings&)> expect = {};  // changes defaults into the expected record
};

void run_settings_cases(const std::vector<SettingsCase>& cases) {
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = read_settings_text(c.json);
    if (!c.failure.empty()) {
      // A failed ASSERT returns from this function, so a wrong outcome ends the whole table, while
      // a wrong message or record lets the remaining cases run.
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error(), c.failure);
      continue;
    }
    ASSERT_TRUE(result.ok()) << result.error();
    // The defaults are fetched anew for each case, so one case's changes cannot leak into the
    // next.
    AppSettings expected = default_settings();
    // An empty std::function tests false, and calling it would throw std::bad_function_call.
    if (c.expect) c.expect(expected);
    EXPECT_TRUE(result.value() == expected);
  }
}

// No key of the outer record is required, so both `{}` and `[]` give the defaults. A repeated key
// is accepted here and its last value wins.
TEST(AppSettingsReader, KeyedFormFillsMissingKeysAndSkipsUnknownOnes) {
  run_settings_cases({
      {"empty object", "{}", ""},
      {"empty array", "[]", ""},
      {"key differing in case names no field", R"({"Theme":"void"})", ""},
      {"legacy shortcut key names no field", R"({"shortcut":"Alt+K"})", ""},
      {"unknown member of any value is skipped", R"({"zzz":{"a":[null,1.5,{}]},"aaa":null,"theme":"void"})",
       "", [](AppSettings& s) { s.theme = "void"; }},
      {"repeated key keeps its last value", R"({"theme":"neon","theme":"void"})", "",
       [](AppSettings& s) { s.theme = "void"; }},
      {"null for the optional fields gives absent",
       R"({"tessalMonitor":null,"triggerX":null,"triggerY":null})", ""},
      {"optional fields given", R"({"tessalMonitor":"","triggerX":-2147483648,"triggerY":2147483647})", "",
       [](AppSettings& s) {
         // An empty text counts as present, unlike null, which the case before reads as absent.
         s.tessal_monitor = "";
         // Both ends of the signed 32-bit range are accepted; the next test shows that one step
         // further either way is refused.
         s.trigger_x = INT32_MIN;
         s.trigger_y = INT32_MAX;
       }},
      {"largest unsigned 32-bit value", R"({"controllerRepeatMs":4294967295,"version":0})", "",
       [](AppSettings& s) {
         s.controller_repeat_ms = 4294967295u;
         // The reader stores the version without comparing it to the current one: 0 passes here
         // and 7 passes in the positional test.
         s.version = 0;
       }},
      {"texts are taken exactly", R"({"hotkey":"  ctrl+ALT+x ","favoriteApps":["b","","b"]})", "",
       [](AppSettings& s) {
         // Blanks and letter case survive, and the list below keeps its empty and duplicate
         // entries, so no tidying may be added to this stage.
         s.hotkey = "  ctrl+ALT+x ";
         s.favorite_apps = {"b", "", "b"};
       }},
      {"shortcut map", R"({"favoriteShortcuts":{"b":"Alt+B","a":"","a":"Alt+A"}})", "",
       [](AppSettings& s) {
         // The later `"a"` replaces the empty first value, the same rule as for repeated fields.
         s.favorite_shortcuts = {{"a", "Alt+A"}, {"b", "Alt+B"}};
       }},
      {"nested records", R"({"workspaces":[{"id":"w","name":"W","apps":[{"executable":"x.exe"}]},["v","V"]],
          "fortnite":{"enabled":true,"companionOnly":true,"companionApps":[],"reduceEffects":false}})",
       "",
       [](AppSettings& s) {
         // The first workspace is given by keys and the second by position, so one array may mix
         // the two forms. `["v","V"]` stops after the name, which leaves the apps empty and the
         // shortcut absent.
         s.workspaces = {Workspace{"w", "W", {WorkspaceApp{"x.exe", {}}}, std::nullopt},
                         Workspace{"v", "V", {}, std::nullopt}};
         s.fortnite = FortniteSettings{true, true, {}, false};
       }},
  });
}

// "Invalid type" means the JSON kind does not fit the field, and "invalid value" means an integer
// that lies outside its range. So 4294967296 is an invalid value for an unsigned 32-bit field,
// while 260.0 is an invalid type although it is a whole number.
TEST(AppSettingsReader, WrongKindAndOutOfRangeAreDifferentFailures) {
  // Two integer spellings end up as floating point and so count as the wrong kind:
  // 18446744073709551616, one more than 64 unsigned bits hold, and `-0`, whose sign an integer
  // could not keep. In a list the first bad element decides, so `["a",3,null]` reports the 3 and
  // not the null.
  run_settings_cases({
      {"null hotkey", R"({"hotkey":null})", "invalid type: null, expected a string"},
      {"null favoriteApps", R"({"favoriteApps":null})", "invalid type: null, expected an array"},
      {"null workspaces", R"({"workspaces":null})", "invalid type: null, expected an array"},
      {"null fortnite", R"({"fortnite":null})", "invalid type: null, expected struct FortniteSettings"},
      {"null bool", R"({"tutorialSeen":null})", "invalid type: null, expected a boolean"},
      {"null float", R"({"soundVolume":null})", "invalid type: null, expected a 32-bit float"},
      {"number as bool", R"({"soundEnabled":1})", "invalid type: integer `1`, expected a boolean"},
      {"text as bool", R"({"soundEnabled":"true"})", R"(invalid type: string "true", expected a boolean)"},
      {"text as float", R"({"soundVolume":"0.5"})", R"(invalid type: string "0.5", expected a 32-bit float)"},
      {"repeat beyond 32 bits", R"({"controllerRepeatMs":4294967296})",
       "invalid value: integer `4294967296`, expected an unsigned 32-bit integer"},
      {"negative repeat", R"({"controllerRepeatMs":-1})",
       "invalid value: integer `-1`, expected an unsigned 32-bit integer"},
      {"repeat as float", R"({"controllerRepeatMs":260.0})",
       "invalid type: floating point `260.0`, expected an unsigned 32-bit integer"},
      {"version as float", R"({"version":4.0})",
       "invalid type: floating point `4.0`, expected an unsigned 32-bit integer"},
      {"version in exponent form", R"({"version":1e2})",
       "invalid type: floating point `100.0`, expected an unsigned 32-bit integer"},
      {"repeat beyond 64 bits", R"({"controllerRepeatMs":18446744073709551616})",
       "invalid type: floating point `18446744073709551616.0`, expected an unsigned 32-bit integer"},
      {"triggerY above range", R"({"triggerY":2147483648})",
       "invalid value: integer `2147483648`, expected a signed 32-bit integer"},
      {"triggerY below range", R"({"triggerY":-2147483649})",
       "invalid value: integer `-2147483649`, expected a signed 32-bit integer"},
      {"triggerY minus zero", R"({"triggerY":-0})",
       "invalid type: floating point `-0.0`, expected a signed 32-bit integer"},
      {"triggerX as float", R"({"triggerX":5.0})",
       "invalid type: floating point `5.0`, expected a signed 32-bit integer"},
      {"triggerX as text", R"({"triggerX":"5"})",
       R"(invalid type: string "5", expected a signed 32-bit integer)"},
      {"monitor as number", R"({"tessalMonitor":2})", "invalid type: integer `2`, expected a string"},
      {"number among favourites", R"({"favoriteApps":["a",3,null]})",
       "invalid type: integer `3`, expected a string"},
      {"favourites as object", R"({"favoriteFiles":{}})", "invalid type: object, expected an array"},
      {"shortcut value as number", R"({"favoriteShortcuts":{"a":"Alt+A","b":1}})",
       "invalid type: integer `1`, expected a string"},
      {"shortcut map as array", R"({"favoriteShortcuts":[]})", "invalid type: array, expected an object"},
      {"escaped text in message", R"({"hotkeyEnabled":"a\"b\\c\n"})",
       R"(invalid type: string "a\"b\\c\n", expected a boolean)"},
      {"incomplete fortnite", R"({"fortnite":{"enabled":true}})", "missing field `companionOnly`"},
      {"bad workspace app", R"({"workspaces":[{"id":"a","name":"b","apps":[{"arguments":[]}]}]})",
       "missing field `executable`"},
  });
}

// Members are visited in byte order of their keys, not in the order written. In the first case
// `hotkey` sorts before `theme`, so the message names 2 and not 1. In the second, `Zed` comes
// first because capitals sort before small letters, but it is unknown and skipped, so
// `favoriteApps` fails ahead of `soundVolume`.
TEST(AppSettingsReader, FirstFailureFollowsByteOrderOfKeys) {
  run_settings_cases({
      {"hotkey before theme", R"({"theme":1,"hotkey":2})", "invalid type: integer `2`, expected a string"},
      {"capital letters first", R"({"soundVolume":true,"Zed":1,"favoriteApps":false})",
       "invalid type: boolean `false`, expected an array"},
      {"fortnite before hotkey", R"({"hotkey":1,"fortnite":{}})", "missing field `enabled`"},
      {"failure beats an unknown key", R"({"version":-5,"~":[]})",
       "invalid value: integer `-5`, expected an unsigned 32-bit integer"},
  });
}

// A number too large for a float is read as infinity and not refused, and one too small becomes
// zero: 1e-50 lies far below the smallest positive float, about 1.4e-45.
TEST(AppSettingsReader, FloatsAreNarrowedToNearest32BitValue) {
  struct Case {
    const char* json;
    float volume;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // 16777217 is 2^24 + 1, halfway between two floats, and the tie goes to the even one, 16777216.
  // The two values near 3.4028235677973364e38 straddle the upper rounding limit: the smaller is
  // just under the midpoint between the largest float and 2^128 and rounds down, while the larger
  // lands on the midpoint and becomes infinity.
  const std::vector<Case> cases = {
      {"1", 1.0f},
      {"0", 0.0f},
      {"-3", -3.0f},
      {"0.35", 0.35f},
      {"16777217", 16777216.0f},
      {"18446744073709551615", 18446744073709551615.0f},
      {"1e39", inf},
      {"-1e39", -inf},
      {"3.4028235677973362e38", std::numeric_limits<float>::max()},
      {"3.4028235677973366e38", inf},
      {"1e-50", 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // The number is spliced in as text, so its spelling passes through the parser as it would in a
    // settings file.
    auto read = read_settings_text(std::string(R"({"soundVolume":)") + c.json + "}");
    ASSERT_TRUE(read.ok()) << read.error();
    // The comparison is exact on purpose, since a tolerance would hide a value rounded to the
    // neighbouring float.
    EXPECT_EQ(read->sound_volume, c.volume);
  }
  auto negative_zero = read_settings_text(R"({"soundVolume":-0})");
  ASSERT_TRUE(negative_zero.ok());
  EXPECT_EQ(negative_zero->sound_volume, 0.0f);
  // The equality above holds for either zero, so only the sign bit shows that the minus survived.
  EXPECT_TRUE(std::signbit(negative_zero->sound_volume));
}

// Builds the text of an array with one element for each key in kKeys, followed by `extra` nulls
// that have no field to go to.
std::string positional_defaults(std::size_t extra) {
  // Every field of the defaults in the order the shared table gives, taken
  // from the keyed text.
  const JsonValue keyed = parse(*app_settings_to_json(default_settings()));
  JsonValue array = JsonValue::array();
  // The lookup relies on the writer emitting each key of the shared table, so a field added to the
  // table must also be written.
  for (std::string_view key : json_fields::Shape<AppSettings>::kKeys)
    array.push_back(keyed.at(std::string(key)));
  for (std::size_t i = 0; i < extra; ++i) array.push_back(nullptr);
  return array.dump();
}

// An element's index picks its field, and a short array leaves the rest at their defaults:
// `[7,"Alt+Q",false]` sets three fields and keeps 40. Elements are read from the front, so the
// null at index 1 is reported and the wrong "x" behind it is not. Adding a field changes the 43
// and 44 in these cases.
TEST(AppSettingsReader, PositionalForm) {
  run_settings_cases({
      {"first three fields", R"([7,"Alt+Q",false])", "",
       [](AppSettings& s) {
         s.version = 7;
         s.hotkey = "Alt+Q";
         s.hotkey_enabled = false;
       }},
      {"43 elements read in full", positional_defaults(0), ""},
      {"44 elements fail", positional_defaults(1),
       "invalid length 44, expected struct AppSettings with 43 elements"},
      {"first failing element ends the read", R"([4,null,"x"])", "invalid type: null, expected a string"},
      {"version element must be unsigned", R"([-1])",
       "invalid value: integer `-1`, expected an unsigned 32-bit integer"},
  });
}

// The message quotes the refused value except for null, and a string is not parsed a second time,
// so the text "{}" is refused although an object with that spelling would pass.
TEST(AppSettingsReader, WholeValueMustBeObjectOrArray) {
  run_settings_cases({
      {"null", "null", "invalid type: null, expected struct AppSettings"},
      {"true", "true", "invalid type: boolean `true`, expected struct AppSettings"},
      {"number", "12", "invalid type: integer `12`, expected struct AppSettings"},
      {"float", "-1.5", "invalid type: floating point `-1.5`, expected struct AppSettings"},
      {"string", R"("{}")", R"(invalid type: string "{}", expected struct AppSettings)"},
  });
}

// The numbers are zero-based places in the field order, so `fortnite` at 42 is the last of 43. A
// field inserted in the middle shifts the later ones, and with them the meaning of positional
// arrays.
TEST(AppSettingsReader, FieldKeysAreExact) {
  EXPECT_EQ(app_settings_field_from_key("version"), 0u);
  EXPECT_EQ(app_settings_field_from_key("controllerDeadzone"), 9u);
  EXPECT_EQ(app_settings_field_from_key("triggerY"), 31u);
  EXPECT_EQ(app_settings_field_from_key("fortnite"), 42u);
  for (const char* key : {"", "Version", "version ", "shortcut", "fortnite.enabled", "trigger_x"}) {
    // The loop sets no trace, so the key is streamed into the message to show which one matched by
    // mistake.
    EXPECT_EQ(app_settings_field_from_key(key), std::nullopt) << key;
  }
}

// Takes the record through writer, parser and reader. A field dropped on the way would come back
// at its default and so differ from a sample that holds another value.
TEST(AppSettingsReader, RecordWithEveryFieldSetReadsBack) {
  const AppSettings source = samples::every_field_changed();
  auto read = read_settings_text(*app_settings_to_json(source));
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_TRUE(read.value() == source);
}

// Unlike SettingsCase, a row gives the complete expected record, because these records have
// required fields and so no set of defaults to start from. In failing rows `expected` stays empty
// and is not looked at.
template <typename Record>
struct NestedCase {
  const char* name;
  std::string json;
  std::string failure;  // empty: the read succeeds
  Record expected = {};
};

// The two readers come in as function pointers, so one loop serves all three nested record types.
// They must be given as a pair for the same record, or the agreement check in read_both means
// nothing.
template <typename Record>
void run_nested_cases(const std::vector<NestedCase<Record>>& cases, Result<Record> (*by_value)(JsonValue),
                      Result<Record> (*by_ref)(const JsonValue&)) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = read_both<Record>(parse(c.json), by_value, by_ref);
    if (!c.failure.empty()) {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error(), c.failure);
    } else {
      ASSERT_TRUE(result.ok()) << result.error();
      EXPECT_TRUE(result.value() == c.expected);
    }
  }
}

// `id` and `name` are required, while `apps` and `shortcut` may be left out. Null stands for an
// absent shortcut only; null apps are refused, so leaving a key out and giving null are not
// interchangeable.
TEST(WorkspaceReader, KeyedAndPositionalForms) {
  // Present members are checked before missing ones: `{"shortcut":1}` reports the wrong kind, not
  // the missing `id`. For arrays, a bad element likewise comes before the length, so `[1]` reports
  // the integer and only `["a"]` reports length 1.
  run_nested_cases<Workspace>(
      {
          {"required keys only", R"({"id":"a","name":"b"})", "", {"a", "b", {}, std::nullopt}},
          {"null shortcut", R"({"id":"a","name":"b","shortcut":null})", "", {"a", "b", {}, std::nullopt}},
          {"empty shortcut is present", R"({"id":"a","name":"b","shortcut":""})", "", {"a", "b", {}, ""}},
          {"empty apps", R"({"id":"a","name":"b","apps":[]})", "", {"a", "b", {}, std::nullopt}},
          {"unknown member skipped",
           R"({"id":"a","name":"b","x":{"y":[null]}})",
           "",
           {"a", "b", {}, std::nullopt}},
          {"repeated name keeps the last",
           R"({"id":"a","name":"b","name":"c"})",
           "",
           {"a", "c", {}, std::nullopt}},
          {"empty texts accepted", R"({"id":"","name":""})", "", {"", "", {}, std::nullopt}},
          {"two elements", R"(["a","b"])", "", {"a", "b", {}, std::nullopt}},
          {"three elements",
           R"(["a","b",[["x.exe",["-q"]]]])",
           "",
           {"a", "b", {WorkspaceApp{"x.exe", {"-q"}}}, std::nullopt}},
          {"null shortcut element", R"(["a","b",[],null])", "", {"a", "b", {}, std::nullopt}},
          {"four elements", R"(["a","b",[],"Alt+W"])", "", {"a", "b", {}, "Alt+W"}},
          {"null apps", R"({"id":"a","name":"b","apps":null})", "invalid type: null, expected an array"},
          {"null id", R"({"id":null,"name":"b"})", "invalid type: null, expected a string"},
          {"key case matters", R"({"ID":"a","name":"b"})", "missing field `id`"},
          {"id reported before name", R"({})", "missing field `id`"},
          {"name missing", R"({"id":"a"})", "missing field `name`"},
          {"wrong kinds before missing keys", R"({"shortcut":1})",
           "invalid type: integer `1`, expected a string"},
          {"apps fails before name", R"({"name":5,"apps":"x"})",
           R"(invalid type: string "x", expected an array)"},
          {"shortcut as bool", R"({"id":"a","name":"b","shortcut":false})",
           "invalid type: boolean `false`, expected a string"},
          {"one element", R"(["a"])", "invalid length 1, expected struct Workspace with 4 elements"},
          {"no elements", R"([])", "invalid length 0, expected struct Workspace with 4 elements"},
          {"five elements", R"(["a","b",[],null,{}])",
           "invalid length 5, expected struct Workspace with 4 elements"},
          {"element failure before length", R"([1])", "invalid type: integer `1`, expected a string"},
          {"not a record", R"("a")", R"(invalid type: string "a", expected struct Workspace)"},
          {"null record", R"(null)", "invalid type: null, expected struct Workspace"},
      },
      &workspace_from_json_value, &workspace_from_json_ref);
}

// Only `executable` is required, so arrays of one or two elements are accepted. `[]` fails for
// want of the first element and `["x",[],"y"]` for having one too many, both with the same wording
// and the actual length.
TEST(WorkspaceAppReader, KeyedAndPositionalForms) {
  run_nested_cases<WorkspaceApp>(
      {
          {"executable only", R"({"executable":"explorer.exe"})", "", {"explorer.exe", {}}},
          {"arguments keep order and duplicates",
           R"({"arguments":["b","","b"],"executable":"x"})",
           "",
           {"x", {"b", "", "b"}}},
          {"one element", R"(["x"])", "", {"x", {}}},
          {"two elements", R"(["x",["-a"]])", "", {"x", {"-a"}}},
          {"argument of wrong kind", R"({"executable":"x","arguments":[1]})",
           "invalid type: integer `1`, expected a string"},
          {"null arguments", R"({"executable":"x","arguments":null})",
           "invalid type: null, expected an array"},
          {"null executable", R"({"executable":null})", "invalid type: null, expected a string"},
          {"missing executable", R"({"arguments":[]})", "missing field `executable`"},
          {"no elements", R"([])", "invalid length 0, expected struct WorkspaceApp with 2 elements"},
          {"three elements", R"(["x",[],"y"])",
           "invalid length 3, expected struct WorkspaceApp with 2 elements"},
          {"number element", R"([5])", "invalid type: integer `5`, expected a string"},
          {"not a record", R"(true)", "invalid type: boolean `true`, expected struct WorkspaceApp"},
      },
      &workspace_app_from_json_value, &workspace_app_from_json_ref);
}

// No key here falls back to a default, so a record with one field left out fails where the
// surrounding settings record would fill the gap. Missing keys are reported in field order, not
// byte order: `{"enabled":true}` names `companionOnly`, although `companionApps` sorts first.
TEST(FortniteSettingsReader, AllFourKeysAreRequired) {
  run_nested_cases<FortniteSettings>(
      {
          {"all keys",
           R"({"enabled":true,"companionOnly":false,"companionApps":["a"],"reduceEffects":false})",
           "",
           {true, false, {"a"}, false}},
          {"positional", R"([true,false,[],true])", "", {true, false, {}, true}},
          {"first key missing", R"({})", "missing field `enabled`"},
          {"only enabled", R"({"enabled":true})", "missing field `companionOnly`"},
          {"companion apps missing", R"({"enabled":true,"companionOnly":true,"reduceEffects":true})",
           "missing field `companionApps`"},
          {"reduce effects missing", R"({"enabled":true,"companionOnly":true,"companionApps":[]})",
           "missing field `reduceEffects`"},
          {"enabled as number", R"({"enabled":1})", "invalid type: integer `1`, expected a boolean"},
          {"enabled as text", R"({"enabled":"true"})", R"(invalid type: string "true", expected a boolean)"},
          {"null key value", R"({"enabled":true,"companionOnly":null})",
           "invalid type: null, expected a boolean"},
          {"three elements", R"([true,false,[]])",
           "invalid length 3, expected struct FortniteSettings with 4 elements"},
          {"five elements", R"([true,false,[],true,1])",
           "invalid length 5, expected struct FortniteSettings with 4 elements"},
          {"null", R"(null)", "invalid type: null, expected struct FortniteSettings"},
      },
      &fortnite_settings_from_json_value, &fortnite_settings_from_json_ref);
}

// Only the copying variant is called here, so these checks do not pass through read_both.
TEST(WorkspaceAppListReader, ReadsArrayOfApps) {
  auto apps = workspace_app_list_from_json_ref(parse(R"([{"executable":"a"},["b",["-x"]]])"));
  ASSERT_TRUE(apps.ok()) << apps.error();
  // The parentheses around the vector keep the macro from splitting its braced list at the commas.
  EXPECT_EQ(apps.value(), (std::vector<WorkspaceApp>{{"a", {}}, {"b", {"-x"}}}));
  // A single app is not taken as a list of one; the outer array is required.
  auto as_object = workspace_app_list_from_json_ref(parse(R"({"executable":"a"})"));
  ASSERT_FALSE(as_object.ok());
  EXPECT_EQ(as_object.error(), "invalid type: object, expected an array");
  // One bad element fails the whole list, and the good app before it is not handed back as a
  // partial result.
  auto bad_element = workspace_app_list_from_json_ref(parse(R"([{"executable":"a"},{}])"));
  ASSERT_FALSE(bad_element.ok());
  EXPECT_EQ(bad_element.error(), "missing field `executable`");
}

// Guards against the copying variant moving texts or lists out of its argument. A fully filled
// sample is used so that such a move would have something to empty, which the comparison with the
// earlier copy then shows.
TEST(AppSettingsReader, RefVariantLeavesTheValueIntact) {
  const JsonValue value = parse(*app_settings_to_json(samples::every_field_changed()));
  const JsonValue before = value;
  ASSERT_TRUE(app_settings_from_json_ref(value).ok());
  EXPECT_EQ(value, before);
}

}  // namespace
}  // namespace zorvane::settings
