/*
 * Holds a fast path for reading settings text to the answers of the slower reader that goes
 * through a value model. In the first three tests each document comes with a flag saying whether
 * the fast path must take it, and expect_same_as_value_model compares the two records when it
 * does. Turning a document down is a legitimate answer, so the tests fix where that line runs as
 * well as what is read. The last test compares parse_settings with reading and validating by hand.
 */
#include "settings/settings_json_direct_reader.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "settings/settings_json_writer.hpp"
#include "settings/settings_parsing.hpp"
#include "settings/settings_validation.hpp"
#include "settings_samples.hpp"

namespace zorvane::settings {
namespace {

std::string pretty(const AppSettings& settings) { return app_settings_to_pretty_json(settings).value(); }

// The direct reader either leaves a document to the value model or reads
// exactly the record that model reads, minus zero included.
void expect_same_as_value_model(const std::string& document, bool taken_directly) {
  SCOPED_TRACE(document);
  const auto direct = read_current_settings_directly(document);
  // Without the expected flag, a reader that turned down all documents would pass. A failed ASSERT
  // leaves only this helper, so the calling loop goes on to the next document.
  ASSERT_EQ(direct.has_value(), taken_directly);
  if (!direct) return;
  const auto reference = read_settings_document(document);
  ASSERT_TRUE(reference.ok()) << reference.error();
  EXPECT_TRUE(*direct == reference.value());
  // Float equality holds between 0.0 and -0.0, so the volume is compared by bits as well: `-0`
  // must give 0x80000000, not 0x00000000.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(direct->sound_volume),
            std::bit_cast<std::uint32_t>(reference.value().sound_volume));
}

TEST(DirectSettingsReader, ReadsWhatTheProgramWrites) {
  AppSettings changed = samples::every_field_changed();
  // The direct reader takes only documents of the current version, so the record gets that version
  // whatever the sample holds.
  changed.version = kSchemaVersion;
  for (const AppSettings& record : {default_settings(), changed}) {
    expect_same_as_value_model(pretty(record), true);
    expect_same_as_value_model(app_settings_to_json(record).value(), true);
  }
}

TEST(DirectSettingsReader, ReadsCurrentDocumentsInAnyPlainShape) {
  // Several entries sit on a limit. 18446744073709551616 is 2^64, too large for a 64-bit integer,
  // yet harmless under an unknown key. 1e39 exceeds a 32-bit float but is still a finite double,
  // so it is taken. The last entry has raw UTF-8 of two, three and four bytes, then an unescaped
  // 0x7f, which JSON allows.
  const std::vector<std::string> documents = {
      R"({"version":4})",
      " \t\r\n{ \"version\" : 4 , \"theme\" : \"void\" } \n",
      // Keys in any order, escapes in keys and values, unknown members of any kind.
      R"({"theme":"reactor","\u0076ersion":4,"hotkey":"Ctrl+\u00e9\ud83d\ude00\\\/\"\n\t\b\f\r\u0001"})",
      R"({"version":4,"extra":{"a":[1,-2.5e-3,true,false,null,{"b":[]}],"c":"\\"},"more":18446744073709551616})",
      R"({"version":4,"favoriteShortcuts":{"b":"Alt+B","a":"Ctrl+A","C:\\x.exe":"Ctrl+X"}})",
      R"({"version":4,"workspaces":[{"name":"W","id":"1","apps":[{"executable":"t.exe"}],"x":0}]})",
      R"({"version":4,"tessalMonitor":null,"triggerX":-2147483648,"triggerY":2147483647})",
      R"({"version":4,"soundVolume":-0,"controllerDeadzone":1E-1,"animationIntensity":1})",
      R"({"version":4,"soundVolume":-7,"controllerDeadzone":1e39,"controllerRepeatMs":4294967295})",
      "{\"version\":4,\"hotkey\":\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\x7f\"}",
  };
  for (const std::string& document : documents) expect_same_as_value_model(document, true);
}

TEST(DirectSettingsReader, LeavesEverythingElseToTheValueModel) {
  // Being left is not the same as being invalid: a repeated key or a positional record can still
  // be read by the value model. The explicit length 14 keeps the NUL after the 13 visible
  // characters as part of the text. The last entry puts 127 arrays inside the object, 128 levels
  // in all.
  const std::vector<std::string> documents = {
      // Not of the current version: migrated, refused or legacy.
      "{}",
      R"({"version":3})",
      R"({"version":5})",
      R"({"version":4.0})",
      R"({"version":"4"})",
      R"({"version":-0})",
      // Malformed, however little.
      "",
      R"({"version":4)",
      R"({"version":4,})",
      R"({"version":04})",
      R"({"version":4} x)",
      R"({"version":4,"x":1e400})",
      R"({"version":4,"x":-1e400})",
      R"({"version":4,"x":[1,]})",
      R"({"version":4,"x":tru})",
      std::string("{\"version\":4}\0", 14),
      "\xef\xbb\xbf{\"version\":4}",
      // Strings that are not well-formed UTF-8 or JSON.
      "{\"version\":4,\"x\":\"\xc0\xaf\"}",
      "{\"version\":4,\"x\":\"\xed\xa0\x80\"}",
      "{\"version\":4,\"x\":\"\xf4\x90\x80\x80\"}",
      "{\"version\":4,\"x\":\"\x01\"}",
      R"({"version":4,"x":"\ud83d"})",
      R"({"version":4,"x":"\ude00"})",
      R"({"version":4,"x":"\q"})",
      // A key given twice, wherever it stands.
      R"({"version":4,"version":4})",
      R"({"version":4,"theme":"neon","theme":"void"})",
      R"({"version":4,"favoriteShortcuts":{"a":"Alt+A","a":"Alt+B"}})",
      // Fields of the wrong kind or out of range.
      R"({"version":4,"hotkeyEnabled":1})",
      R"({"version":4,"triggerX":-0})",
      R"({"version":4,"triggerX":2147483648})",
      R"({"version":4,"controllerRepeatMs":4294967296})",
      R"({"version":4,"controllerRepeatMs":-1})",
      R"({"version":4,"soundVolume":18446744073709551616})",
      // Records given by position, or without their required fields.
      "[4]",
      R"({"version":4,"fortnite":[true,false,[],true]})",
      R"({"version":4,"fortnite":{"enabled":true}})",
      R"({"version":4,"workspaces":[{"id":"1"}]})",
      R"({"version":4,"workspaces":[{"id":"1","name":"W","apps":[["t.exe"]]}]})",
      // Nesting as deep as the value model refuses.
      R"({"version":4,"x":)" + std::string(127, '[') + std::string(127, ']') + "}",
  };
  for (const std::string& document : documents) expect_same_as_value_model(document, false);
}

TEST(DirectSettingsReader, ParseSettingsAnswersAsTheValueModelDoes) {
  const std::vector<std::string> documents = {
      pretty(samples::every_field_changed()), R"({"version":4,"theme":"sepia"})",
      R"({"version":4,"x":1e400})", R"({"version":4,"hotkeyEnabled":1})", R"({"version":9})"};
  for (const std::string& document : documents) {
    SCOPED_TRACE(document);
    const auto answer = parse_settings(document);
    auto reference = read_settings_document(document);
    // Validation runs only on a record that was read, so a read error stays in `reference` and its
    // message is the one compared below.
    if (reference.ok()) reference = validate_settings(std::move(reference).value());
    ASSERT_EQ(answer.ok(), reference.ok());
    if (answer.ok()) {
      EXPECT_TRUE(answer.value() == reference.value());
    } else {
      EXPECT_EQ(answer.error(), reference.error());
    }
  }
}

}  // namespace
}  // namespace zorvane::settings
