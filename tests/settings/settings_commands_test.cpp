/*
 * Checks the save, import and export commands against a real settings folder and a store that
 * already holds a record. Save takes what the page sends but keeps the stored trigger position and
 * primary shortcut; import replaces the whole record with the document; export writes the stored
 * record to another path. Tests compare three views of the outcome: the returned record, the store
 * and the bytes on disk. After a refusal the last two must be as they were.
 */
#include "settings/settings_commands.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "settings/settings_file_fixture.hpp"
#include "settings/settings_json_reader.hpp"

namespace zorvane::settings {

using namespace json;
namespace {

// Starts every test with a stored record whose theme is "void", which is not the default. A
// command that wrongly fell back to the defaults would therefore show up in expect_unchanged.
class SettingsCommandsTest : public SettingsFolderTest {
 protected:
  void SetUp() override {
    AppSettings initial = default_settings();
    initial.theme = "void";
    store_ = std::make_unique<SettingsStore>(services_, settings_path(), initial, std::nullopt);
    // Puts the record on disk, so that file_ below has something to hold.
    ASSERT_TRUE(store_->store_settings(initial));
    stored_ = store_->read_settings().value();
    file_ = read_file(settings_path());
  }

  // The stored record and the settings file are as SetUp left them.
  void expect_unchanged() {
    EXPECT_EQ(store_->read_settings().value(), stored_);
    EXPECT_EQ(read_file(settings_path()), file_);
  }

  // Goes to the store directly, because save_settings would keep the old position. A failed
  // assertion in here leaves only this helper, not the test that called it.
  void set_stored_trigger(std::optional<std::int32_t> x, std::optional<std::int32_t> y) {
    AppSettings record = store_->read_settings().value();
    record.trigger_x = x;
    record.trigger_y = y;
    ASSERT_TRUE(store_->store_settings(record));
  }

  // The record as the page's form sends it.
  static AppSettings from_page(const JsonValue& sent) { return app_settings_from_json_ref(sent).value(); }

  std::unique_ptr<SettingsStore> store_;
  AppSettings stored_;
  std::string file_;
};

TEST_F(SettingsCommandsTest, SaveKeepsTheStoredTriggerPosition) {
  struct Case {
    std::optional<std::int32_t> stored_x, stored_y;
    JsonValue given_x, given_y;
  };
  // The stored position wins in each direction: an empty one is not filled by 300 and 200, and 10
  // and 20 are neither cleared by null nor replaced by 5 and 6.
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, 300, 200},
      {10, 20, nullptr, nullptr},
      {10, 20, 5, 6},
  };
  for (const Case& c : cases) {
    set_stored_trigger(c.stored_x, c.stored_y);
    auto saved = save_settings(*store_, from_page({{"triggerX", c.given_x}, {"triggerY", c.given_y}}));
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(saved.value().trigger_x, c.stored_x);
    EXPECT_EQ(saved.value().trigger_y, c.stored_y);
    EXPECT_EQ(read_file(settings_path()), pretty(saved.value()));
  }
}

TEST_F(SettingsCommandsTest, SaveOfAnEmptyObjectOrArrayStoresTheDefaults) {
  set_stored_trigger(10, 20);
  AppSettings expected = default_settings();
  expected.trigger_x = 10;
  expected.trigger_y = 20;
  // Missing members take their default, so the stored theme "void" is lost here. Only the trigger
  // position is carried over from the store.
  for (const JsonValue& settings : {JsonValue::object(), JsonValue::array()}) {
    auto saved = save_settings(*store_, from_page(settings));
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(saved.value(), expected);
    EXPECT_EQ(store_->read_settings().value(), expected);
  }
}

TEST_F(SettingsCommandsTest, SaveNormalisesWithoutTheNewerVersionRefusal) {
  // An array gives the members by position: version 9, then a shortcut and its switch turned off.
  // Import refuses version 9 as too new, but save simply writes the current version, 4.
  auto saved = save_settings(*store_, from_page(JsonValue::array({9, "alt+ctrl+k", false})));
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(saved.value().version, 4u);
  // The primary shortcut and its switch are the stored ones, whatever the page sent.
  EXPECT_EQ(saved.value().hotkey, default_settings().hotkey);
  EXPECT_TRUE(saved.value().hotkey_enabled);
  EXPECT_EQ(saved.value().theme, "neon");

  // No migration either: a legacy "shortcut" member is just an unknown key.
  auto legacy = save_settings(*store_, from_page({{"shortcut", "alt+ctrl+j"}}));
  ASSERT_TRUE(legacy.ok());
  EXPECT_EQ(legacy.value().hotkey, default_settings().hotkey);
}

TEST_F(SettingsCommandsTest, SaveKeepsTheStoredPrimaryShortcutEvenWhenThePageSendsABadOne) {
  AppSettings changed = store_->read_settings().value();
  changed.hotkey = "Ctrl+Shift+K";
  changed.hotkey_enabled = false;
  ASSERT_TRUE(store_->store_settings(changed).ok());
  // One shortcut that differs from the stored one and one that is unacceptable. Both saves succeed
  // and take the theme, so the sent shortcut is set aside instead of being judged.
  for (const char* sent : {"Ctrl+Alt+J", "alt+tab"}) {
    auto saved =
        save_settings(*store_, from_page({{"hotkey", sent}, {"hotkeyEnabled", true}, {"theme", "neon"}}));
    ASSERT_TRUE(saved.ok()) << sent;
    EXPECT_EQ(saved.value().hotkey, "Ctrl+Shift+K");
    EXPECT_FALSE(saved.value().hotkey_enabled);
    EXPECT_EQ(saved.value().theme, "neon");
  }
}

TEST_F(SettingsCommandsTest, SaveOfAnInvalidRecordStoresNothing) {
  AppSettings invalid = stored_;
  // Theme names are compared with letter case: "neon" is known, "Neon" is not.
  invalid.theme = "Neon";
  auto saved = save_settings(*store_, invalid);
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error(), "Unknown theme.");
  expect_unchanged();
}

TEST_F(SettingsCommandsTest, ImportFailuresGiveTheirMessageAndChangeNothing) {
  struct Case {
    const char* name;
    std::filesystem::path path;
    std::string message;
  };
  // One byte over the limit, the smallest size that must be refused.
  write_file(folder_ / "big.json", std::string(kSettingsFileSizeLimit + 1, ' '));
  write_file(folder_ / "empty.json", "");
  write_file(folder_ / "newer.json", R"({"version": 9})");
  write_file(folder_ / "fields.json", R"({"version": 4, "soundVolume": "loud"})");
  write_file(folder_ / "invalid.json", R"({"version": 4, "theme": "Neon"})");
  // Opening a pipe that has no writer can block for good, so the import has to refuse it without
  // waiting.
  ASSERT_EQ(::mkfifo((folder_ / "pipe.json").c_str(), 0600), 0);
  std::filesystem::create_directory(folder_ / "folder.json");
  // The cases follow the import through its stages: finding the file, its size, reading, JSON
  // syntax, version, field types and validation. In the second one the path has a NUL after the
  // name of a file that exists. Cut at the NUL it would open empty.json and report malformed JSON,
  // so the expected message shows that the whole path is judged.
  const std::vector<Case> cases = {
      {"missing", folder_ / "missing.json", "The selected settings file is unavailable."},
      {"nul in path", (folder_ / "empty.json").string() + std::string(1, '\0') + "x",
       "The selected settings file is unavailable."},
      {"too large", folder_ / "big.json", "The selected settings file is too large."},
      {"folder", folder_ / "folder.json", "The selected settings file could not be read."},
      {"pipe", folder_ / "pipe.json", "The selected settings file could not be read."},
      {"empty", folder_ / "empty.json", "settings JSON is malformed"},
      {"newer", folder_ / "newer.json", "settings were created by a newer app version"},
      {"fields", folder_ / "fields.json", "settings fields are invalid"},
      {"invalid", folder_ / "invalid.json", "Unknown theme."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto imported = import_settings(*store_, c.path);
    ASSERT_FALSE(imported.ok());
    EXPECT_EQ(imported.error(), c.message);
    expect_unchanged();
  }
}

TEST_F(SettingsCommandsTest, ImportStoresTheDocumentIncludingItsTriggerPosition) {
  set_stored_trigger(10, 20);
  std::string exact = R"({"version": 4, "triggerX": 50, "theme": "reactor"})";
  // Trailing blanks keep the JSON valid and bring the file to exactly the limit, which is still
  // accepted.
  exact.resize(kSettingsFileSizeLimit, ' ');
  write_file(folder_ / "exact.json", exact);
  auto imported = import_settings(*store_, folder_ / "exact.json");
  ASSERT_TRUE(imported.ok()) << imported.error();
  // Unlike a save, an import takes the position from the document: 50 replaces 10, and the absent
  // triggerY clears the stored 20.
  EXPECT_EQ(imported.value().trigger_x, 50);
  EXPECT_EQ(imported.value().trigger_y, std::nullopt);
  EXPECT_EQ(imported.value().theme, "reactor");
  EXPECT_EQ(store_->read_settings().value(), imported.value());
  EXPECT_EQ(read_file(settings_path()), pretty(imported.value()));

  // A document without a version is migrated: its legacy shortcut becomes the hotkey.
  write_file(folder_ / "legacy", R"({"shortcut": "alt+ctrl+j"})");
  // The file name has no extension, which import does not ask for, although export does.
  auto legacy = import_settings(*store_, folder_ / "legacy");
  ASSERT_TRUE(legacy.ok()) << legacy.error();
  EXPECT_EQ(legacy.value().hotkey, "Ctrl+Alt+J");

  write_file(folder_ / "empty-array.json", "[]");
  // An empty array yields the plain defaults, and here no trigger position survives from the
  // store.
  auto defaults = import_settings(*store_, folder_ / "empty-array.json");
  ASSERT_TRUE(defaults.ok());
  EXPECT_EQ(defaults.value(), default_settings());
}

TEST_F(SettingsCommandsTest, ExportRefusesNamesWithoutTheJsonExtension) {
  // The comparison is exact in letter case and looks at the last extension only. ".json" by itself
  // is a name without an extension, and a trailing slash leaves no file name at all.
  for (const char* name : {"settings.JSON", "settings.json.bak", "backup.json.txt", ".json", "settings",
                           "settings.", "dir.json/"}) {
    SCOPED_TRACE(name);
    auto exported = export_settings(*store_, folder_ / "out" / name);
    ASSERT_FALSE(exported.ok());
    EXPECT_EQ(exported.error(), "Settings exports must use a .json file.");
  }
  // The name is checked before folders are made, so a refused export leaves nothing behind.
  EXPECT_FALSE(std::filesystem::exists(folder_ / "out"));
  EXPECT_TRUE(has_json_extension("settings.backup.json"));
  // Backslashes are not separators on POSIX, so this is one long file name; its last dot still
  // decides.
  EXPECT_TRUE(has_json_extension("C:\\Users\\me\\settings.json"));
}

TEST_F(SettingsCommandsTest, ExportCreatesFoldersAndReplacesAtomically) {
  const auto target = folder_ / "new" / "folder" / "settings.backup.json";
  auto exported = export_settings(*store_, target);
  ASSERT_TRUE(exported.ok());
  EXPECT_EQ(read_file(target), pretty(stored_));
  // The single entry shows that the temporary folder used for the atomic write has been removed.
  EXPECT_EQ(entries(target.parent_path()), std::vector<std::string>{"settings.backup.json"});

  write_file(target, "older export");
  ASSERT_TRUE(export_settings(*store_, target).ok());
  EXPECT_EQ(read_file(target), pretty(stored_));
}

// The atomic save would rename a file over a pipe or a device without asking.
TEST_F(SettingsCommandsTest, ExportRefusesWhatIsNotARegularFileAndLeavesItThere) {
  ASSERT_EQ(::mkfifo((folder_ / "pipe.json").c_str(), 0600), 0);
  std::filesystem::create_directory(folder_ / "folder.json");
  struct Case {
    std::filesystem::path path;
    std::string message;
  };
  // The pipe is refused with a message of its own, while the folder gets the system's text for
  // EISDIR, which is 21 on Linux.
  for (const Case& c : {Case{folder_ / "pipe.json",
                             "Settings could not be saved atomically: That path is not a regular file."},
                        Case{folder_ / "folder.json",
                             "Settings could not be saved atomically: Is a directory (os error 21)"}}) {
    SCOPED_TRACE(c.path.string());
    auto exported = export_settings(*store_, c.path);
    ASSERT_FALSE(exported.ok());
    EXPECT_EQ(exported.error(), c.message);
    expect_unchanged();
  }
  EXPECT_TRUE(std::filesystem::is_fifo(folder_ / "pipe.json"));
  EXPECT_TRUE(std::filesystem::is_empty(folder_ / "folder.json"));
}

}  // namespace
}  // namespace zorvane::settings
