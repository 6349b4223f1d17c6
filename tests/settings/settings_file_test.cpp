/*
 * Checks loading and saving of the settings file, including what happens when the disk, the file
 * or the process fails. load_settings reads the file, moves an unusable one aside under a dated
 * name, starts from the defaults in that case and writes the current layout back; the store it
 * returns carries a notice that can be taken once. save_settings_file writes into a temporary
 * folder beside the target, flushes and then renames, so the target changes in a single step.
 * Faults and hooks are set on files_ before the call they are meant to hit. The last test uses the
 * real file system and kills processes while they save.
 */
#include "settings/settings_file.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <random>
#include <thread>

#include "platform/testing/scripted_random_names.hpp"
#include "settings/atomic_write.hpp"
#include "settings/settings_file_fixture.hpp"
#include "settings/settings_json_writer.hpp"
#include "settings/settings_parsing.hpp"
#include "settings/settings_store.hpp"
#include "settings/settings_validation.hpp"

namespace zorvane::settings {
namespace {

using platform::testing::Fault;
using platform::testing::FileOperation;

// Blanks after the closing brace keep the document valid at a larger size. The size must not be
// smaller than the document, since resize would then cut it off.
std::string padded_document(std::size_t size) {
  std::string text = app_settings_to_pretty_json(default_settings()).value();
  text.resize(size, ' ');
  return text;
}

class LoadSettingsTest : public SettingsFolderTest {};

TEST_F(LoadSettingsTest, MissingFileGivesTheDefaultsWithoutNoticeAndIsCreated) {
  auto store = load_settings(services_, folder_.path());
  EXPECT_EQ(store->path(), settings_path());
  EXPECT_EQ(store->read_settings().value(), default_settings());
  EXPECT_EQ(store->take_recovery_notice(), std::nullopt);
  EXPECT_EQ(read_file(settings_path()), pretty(default_settings()));
  // No backup and no temporary folder: a first start leaves the settings file alone in its folder.
  EXPECT_EQ(entries(), std::vector<std::string>{"settings.json"});
}

TEST_F(LoadSettingsTest, MissingFolderIsCreatedByTheWriteBack) {
  auto store = load_settings(services_, folder_ / "config" / "zorvane");
  EXPECT_EQ(read_file(folder_ / "config" / "zorvane" / "settings.json"), pretty(default_settings()));
}

TEST_F(LoadSettingsTest, GoodFileIsKeptAndRewrittenInTheCurrentLayout) {
  // The file is compact, has its members out of order and carries a key that the settings do not
  // know. 0.5 has an exact float value, so the comparison below is safe from rounding.
  write_file(settings_path(), R"({"unknownKey": [1, 2], "theme": "void", "version": 4, "soundVolume": 0.5})");
  auto store = load_settings(services_, folder_.path());
  AppSettings expected = default_settings();
  expected.theme = "void";
  expected.sound_volume = 0.5f;
  EXPECT_EQ(store->read_settings().value(), expected);
  EXPECT_EQ(store->take_recovery_notice(), std::nullopt);
  // The write-back comes from the record and not from the old text, so unknownKey is gone from the
  // file.
  EXPECT_EQ(read_file(settings_path()), pretty(expected));
  EXPECT_EQ(entries(), std::vector<std::string>{"settings.json"});
}

TEST_F(LoadSettingsTest, UnusableFilesAreBackedUpWithTheNotice) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string reason;
  };
  // An unusable file can fail by syntax, version, field type, value or size, and the reason ends
  // up in the notice. Version 5 is the first one that counts as newer, the current version being
  // 4.
  const std::vector<Case> cases = {
      {"empty", "", "settings JSON is malformed"},
      {"malformed", "{\"version\": 4,", "settings JSON is malformed"},
      {"newer", "{\"version\": 5}", "settings were created by a newer app version"},
      {"wrong kind", "{\"version\": 4, \"soundEnabled\": \"yes\"}", "settings fields are invalid"},
      {"invalid", "{\"version\": 4, \"theme\": \"Neon\"}", "Unknown theme."},
      {"one byte over the limit", padded_document(kSettingsFileSizeLimit + 1),
       "settings file exceeded the safe size limit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The clock stands still, so a backup left from the previous case would push this one to a
    // name with a suffix.
    std::filesystem::remove_all(folder_.path());
    std::filesystem::create_directory(folder_.path());
    write_file(settings_path(), c.bytes);

    auto store = load_settings(services_, folder_.path());
    EXPECT_EQ(store->read_settings().value(), default_settings());
    EXPECT_EQ(store->take_recovery_notice(),
              "Settings were reset after validation failed: " + c.reason + ". A local backup was preserved.");
    // Taking the notice removes it, so a user is told of a reset once.
    EXPECT_EQ(store->take_recovery_notice(), std::nullopt);
    // The backup has to hold the damaged bytes exactly, not a repaired form of them.
    EXPECT_EQ(read_file(folder_ / backup_name()), c.bytes);
    EXPECT_EQ(read_file(settings_path()), pretty(default_settings()));
    EXPECT_EQ(entries(), (std::vector<std::string>{backup_name(), "settings.json"}));
  }
}

TEST_F(LoadSettingsTest, FileOfExactlyTheLimitIsRead) {
  // The limit itself is allowed; the case of one byte more is among the unusable files above.
  write_file(settings_path(), padded_document(kSettingsFileSizeLimit));
  auto store = load_settings(services_, folder_.path());
  EXPECT_EQ(store->take_recovery_notice(), std::nullopt);
  EXPECT_EQ(read_file(settings_path()), pretty(default_settings()));
}

TEST_F(LoadSettingsTest, OversizedFileIsNotRead) {
  write_file(settings_path(), padded_document(kSettingsFileSizeLimit + 1));
  auto store = load_settings(services_, folder_.path());
  // The measured size is enough to refuse the file, and the backup moves it without reading, so no
  // read may be recorded at all.
  for (const auto& call : files_.calls()) {
    EXPECT_NE(call.operation, FileOperation::read_file);
  }
}

// The size is checked again while reading, for a file that grows after it was measured.
TEST_F(LoadSettingsTest, FileThatGrowsPastTheLimitWhileBeingReadIsRefused) {
  write_file(settings_path(), "{}");
  // The file has two bytes when it is measured and 3,000,000 when it is read. The hook changes it
  // at the moment of the read, so the first check passes and the second has to catch it.
  files_.on_call([&](const platform::testing::FileCall& call) {
    if (call.operation == FileOperation::read_file) write_file(settings_path(), padded_document(3'000'000));
  });
  auto store = load_settings(services_, folder_.path());
  EXPECT_EQ(
      store->take_recovery_notice(),
      "Settings were reset after validation failed: settings file exceeded the safe size limit. A local "
      "backup was preserved.");
  // What is kept is the file as it had become, at its full size.
  EXPECT_EQ(std::filesystem::file_size(folder_ / backup_name()), 3'000'000u);
}

TEST_F(LoadSettingsTest, PipeOrFolderAtTheSettingsPathDoesNotHang) {
  // Opening a pipe without a writer could block the start of the program. It must be turned down
  // as not being a regular file, here with EINVAL, and moved aside like any other unusable file.
  ASSERT_EQ(::mkfifo(settings_path().c_str(), 0600), 0);
  auto store = load_settings(services_, folder_.path());
  EXPECT_EQ(store->take_recovery_notice(),
            "Settings were reset after validation failed: Invalid argument (os error 22). A local backup was "
            "preserved.");
  EXPECT_EQ(read_file(settings_path()), pretty(default_settings()));

  std::filesystem::remove_all(folder_.path());
  // The folder is not empty, so deleting or replacing it would lose something.
  std::filesystem::create_directories(settings_path() / "inner");
  // The backup name follows the clock, so the name expected below carries the next second.
  clock_.set_seconds_since_epoch(kNow + 1);
  store = load_settings(services_, folder_.path());
  EXPECT_EQ(store->take_recovery_notice(),
            "Settings were reset after validation failed: Is a directory (os error 21). A local backup was "
            "preserved.");
  // The folder moved aside whole, with what it held.
  EXPECT_TRUE(std::filesystem::is_directory(
      folder_ / ("settings.corrupt-" + std::to_string(kNow + 1) + ".json") / "inner"));
  EXPECT_EQ(read_file(settings_path()), pretty(default_settings()));
}

// Only "not found" means there is no file: a file that cannot be inspected is
// the user's data all the same.
TEST_F(LoadSettingsTest, FileThatCannotBeInspectedIsBackedUpNotTakenForMissing) {
  write_file(settings_path(), R"({"theme": "void"})");
  // The path text limits the fault to the settings file, so that other files can still be
  // inspected.
  files_.inject({FileOperation::attributes, EACCES, "settings.json", 0, 0});
  auto store = load_settings(services_, folder_.path());
  EXPECT_EQ(
      store->take_recovery_notice(),
      "Settings were reset after validation failed: Permission denied (os error 13). A local backup was "
      "preserved.");
  // The contents were valid, but since they could not be checked they are kept as a backup and the
  // defaults are used.
  EXPECT_EQ(read_file(folder_ / backup_name()), R"({"theme": "void"})");
  EXPECT_EQ(read_file(settings_path()), pretty(default_settings()));
}

TEST_F(LoadSettingsTest, AFailedBackupMoveCopiesTheFileAndAFailedCopyRefusesEverySave) {
  const std::string notice =
      "Settings were reset after validation failed: settings JSON is malformed. A local backup was "
      "preserved.";
  // The move fails, the copy works: the damaged bytes are kept under the backup name.
  write_file(settings_path(), "{broken");
  // The last number is how many matching calls fail. With 1, the move fails and the copy gets
  // through; with 0, as further down, there is no bound. The copy ends in a rename onto the backup
  // name as well, so the unbounded fault stops both.
  files_.inject({FileOperation::rename, EACCES, "settings.corrupt", 0, 1});
  auto copied = load_settings(services_, folder_.path());
  EXPECT_EQ(copied->take_recovery_notice(), notice);
  EXPECT_EQ(read_file(folder_ / backup_name()), "{broken");
  EXPECT_EQ(read_file(settings_path()), pretty(default_settings()));
  // With the damaged bytes kept in the backup, saving is allowed as usual.
  EXPECT_TRUE(copied->store_settings(default_settings()).ok());

  // Both fail: the damaged file is the only copy, so no save of the run may replace it.
  std::filesystem::remove(folder_ / backup_name());
  // The first load has replaced the file with the defaults, so the damage has to be put back.
  write_file(settings_path(), "{broken");
  files_.clear_faults();
  files_.inject({FileOperation::rename, EACCES, "settings.corrupt", 0, 0});
  auto refused = load_settings(services_, folder_.path());
  EXPECT_EQ(refused->read_settings().value(), default_settings());
  // The notice claims no backup that was not made.
  EXPECT_EQ(refused->take_recovery_notice(),
            "Settings were reset after validation failed: settings JSON is malformed. No local backup "
            "could be made.");
  // Differs from the defaults in one flag, so a record that slipped into memory despite the
  // refusal would show up below.
  auto changed = default_settings();
  changed.sound_enabled = !changed.sound_enabled;
  auto saved = refused->store_settings(changed);
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error(), "The damaged settings file could not be backed up, so settings are not saved.");
  // A refused save changes neither memory nor the file, so the two do not drift apart.
  EXPECT_EQ(refused->read_settings().value(), default_settings());
  EXPECT_EQ(read_file(settings_path()), "{broken");
  EXPECT_EQ(entries(), std::vector<std::string>{"settings.json"});
}

TEST_F(LoadSettingsTest, StaleTemporaryFoldersOfKilledSavesAreRemovedAndOthersKept) {
  for (int i = 0; i < 100; ++i) {
    char name[16];
    // Gives "000000" to "000099", six characters like the names in real use. The buffer has room
    // for these and the terminator.
    std::snprintf(name, sizeof(name), "%06d", i);
    const auto stale = folder_ / (".atomicwrite" + std::string(name));
    std::filesystem::create_directory(stale);
    write_file(stale / "tmpfile.tmp", "a half-written record");
  }
  // Not names this program makes, or not folders: the user's own.
  std::filesystem::create_directory(folder_ / ".atomicwrite-notes");
  // The two survivors each miss one condition: "-notes" has six characters but a hyphen among
  // them, and "Q1w2E3" has the right form but belongs to a file, not a folder.
  write_file(folder_ / ".atomicwriteQ1w2E3", "a file");
  write_file(settings_path(), pretty(default_settings()));
  auto store = load_settings(services_, folder_.path());
  EXPECT_EQ(entries(),
            (std::vector<std::string>{".atomicwrite-notes", ".atomicwriteQ1w2E3", "settings.json"}));
}

TEST_F(LoadSettingsTest, ResetsInTheSameSecondKeepEveryBackup) {
  // The clock does not move between the rounds, so all three backups want the same name. The later
  // ones get "-1" and "-2" instead of overwriting the earlier.
  for (const std::string bytes : {"first", "second", "third"}) {
    write_file(settings_path(), bytes);
    auto store = load_settings(services_, folder_.path());
    EXPECT_TRUE(store->take_recovery_notice().has_value());
  }
  EXPECT_EQ(read_file(folder_ / backup_name()), "first");
  EXPECT_EQ(read_file(folder_ / backup_name("-1")), "second");
  EXPECT_EQ(read_file(folder_ / backup_name("-2")), "third");
}

TEST_F(LoadSettingsTest, BackupNameUsesZeroForAClockBefore1970) {
  // Five seconds before the epoch count as 0, which keeps a minus sign out of the file name.
  clock_.set_seconds_since_epoch(-5);
  write_file(settings_path(), "[");
  auto store = load_settings(services_, folder_.path());
  EXPECT_EQ(read_file(folder_ / "settings.corrupt-0.json"), "[");
}

TEST_F(LoadSettingsTest, FileThatVanishesBeforeTheBackupGetsNeitherBackupNorNotice) {
  write_file(settings_path(), "{broken");
  // Deletes the file just as it is about to be read, after it has been found to exist.
  files_.on_call([&](const platform::testing::FileCall& call) {
    if (call.operation == FileOperation::read_file) std::filesystem::remove(settings_path());
  });
  // EIO does not mean "not found", so the load goes on to make a backup and finds nothing there to
  // move. It then behaves as on a first start and claims no backup.
  files_.inject({FileOperation::read_file, EIO});
  auto store = load_settings(services_, folder_.path());
  EXPECT_EQ(store->read_settings().value(), default_settings());
  EXPECT_EQ(store->take_recovery_notice(), std::nullopt);
  EXPECT_EQ(entries(), std::vector<std::string>{"settings.json"});
  EXPECT_EQ(read_file(settings_path()), pretty(default_settings()));
}

// A record whose indented text exceeds the limit would be thrown away at the
// next start, so the write-back keeps the (compact) file that was read.
TEST_F(LoadSettingsTest, WriteBackKeepsAFileWhoseIndentedFormWouldExceedTheLimit) {
  AppSettings big = default_settings();
  // Entries 0 to 499 go to the first list, 500 to 999 to the second and the rest to the third, so
  // n must stay below 1500.
  std::vector<std::string>* lists[] = {&big.favorite_apps, &big.hidden_apps, &big.favorite_files};
  int n = 0;
  auto add_entry = [&] {
    // Six digits and 994 letters make 1000 characters, and the number keeps the entries distinct.
    lists[n / 500]->push_back(std::to_string(100'000 + n) + std::string(994, 'x'));
    ++n;
  };
  while (n < 1'000) add_entry();
  // Each further entry adds the same number of bytes, so the crossing point is
  // computed rather than searched by writing the text again and again.
  const std::size_t step = 1'000 + std::string(",\n    \"\"").size();
  // Written once in full; after that each entry counts 1008 bytes: its 1000 characters, a comma, a
  // line break, four blanks and two quotes.
  std::size_t size = pretty(big).size();
  while (size <= kSettingsFileSizeLimit) {
    add_entry();
    size += step;
  }
  ASSERT_GT(pretty(big).size(), kSettingsFileSizeLimit);
  const std::string compact = app_settings_to_json(big).value();
  // The compact text has to fit, or the load would refuse the file for its size and never reach
  // the write-back.
  ASSERT_LE(compact.size(), kSettingsFileSizeLimit);
  write_file(settings_path(), compact);

  auto store = load_settings(services_, folder_.path());
  EXPECT_EQ(store->take_recovery_notice(), std::nullopt);
  EXPECT_EQ(store->read_settings().value().favorite_files.size(), big.favorite_files.size());
  // The file is compared byte for byte: it is still the compact text and was not written again.
  EXPECT_EQ(read_file(settings_path()), compact);
}

class SaveSettingsFileTest : public SettingsFolderTest {};

TEST_F(SaveSettingsFileTest, WritesFlushesMovesFlushesAndRemovesInThatOrder) {
  write_file(settings_path(), "old");
  // A scripted name fixes the path of the temporary folder, so the calls can be compared exactly.
  platform::testing::ScriptedRandomNames names({"Ab3xY9"});
  const SettingsFileServices services{files_, clock_, names};
  ASSERT_TRUE(save_settings_file(services, settings_path(), default_settings()));

  const auto temporary_folder = folder_ / ".atomicwriteAb3xY9";
  const auto temporary_file = temporary_folder / "tmpfile.tmp";
  // The order carries the guarantee. The data is flushed and closed before the rename, so the
  // settings name never points to contents that are not yet on the disk. The flush of the folder
  // after it makes the rename itself last through a power cut. The temporary folder goes at the
  // end, when nothing needs it any more.
  const std::vector<std::pair<FileOperation, std::filesystem::path>> expected = {
      {FileOperation::create_directories, folder_.path()},
      {FileOperation::create_directory, temporary_folder},
      {FileOperation::create_file, temporary_file},
      {FileOperation::write, temporary_file},
      {FileOperation::sync, temporary_file},
      {FileOperation::close, temporary_file},
      {FileOperation::rename, temporary_file},
      {FileOperation::sync_directory, folder_.path()},
      {FileOperation::remove_all, temporary_folder},
  };
  const auto calls = files_.calls();
  // The count must match too, so an extra step fails the test. The "old" text was written without
  // files_ and is not among the calls.
  ASSERT_EQ(calls.size(), expected.size());
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].operation, expected[i].first) << i;
    EXPECT_EQ(calls[i].path, expected[i].second) << i;
  }
  EXPECT_EQ(calls[6].target, settings_path());
  EXPECT_EQ(read_file(settings_path()), pretty(default_settings()));
  EXPECT_EQ(entries(), std::vector<std::string>{"settings.json"});
}

TEST_F(SaveSettingsFileTest, AnyFailedStepKeepsThePreviousFileAndLeavesNoTemporaryFolder) {
  struct Case {
    FileOperation operation;
    int error;
    std::string message;
  };
  // The quote and the backslash show how a path is escaped in a message; the escaped form on the
  // next line leaves its closing quote to be added after the name of the temporary folder.
  const std::string weird = "we\"ird\\folder";
  const std::string quoted_folder = "\"" + folder_.path().string() + "/we\\\"ird\\\\folder";
  // One fault for each step up to and including the rename, in the order in which the steps run.
  // After the rename the old file is gone, so later failures are a matter for the next test.
  const std::vector<Case> cases = {
      {FileOperation::create_directories, EACCES, "The settings directory could not be created."},
      {FileOperation::create_directory, EACCES,
       "Settings could not be saved atomically: Permission denied (os error 13) at path " + quoted_folder +
           "/.atomicwriteQ1w2E3\""},
      {FileOperation::create_file, EMFILE,
       "Settings could not be saved atomically: Too many open files (os error 24)"},
      {FileOperation::write, ENOSPC,
       "Settings could not be saved atomically: No space left on device (os error 28)"},
      {FileOperation::sync, EIO, "Settings could not be saved atomically: Input/output error (os error 5)"},
      {FileOperation::close, EIO, "Settings could not be saved atomically: Input/output error (os error 5)"},
      {FileOperation::rename, EXDEV,
       "Settings could not be saved atomically: Invalid cross-device link (os error 18)"},
  };
  const auto folder = folder_ / weird;
  std::filesystem::create_directory(folder);
  const auto target = folder / "settings.json";
  write_file(target, "previous bytes");
  platform::testing::ScriptedRandomNames names({"Q1w2E3"});
  const SettingsFileServices services{files_, clock_, names};
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::testing::operation_name(c.operation));
    // Without this the fault of the previous case would still be set and stop the save at an
    // earlier step.
    files_.clear_faults();
    files_.inject({c.operation, c.error});
    auto saved = save_settings_file(services, target, default_settings());
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), c.message);
    EXPECT_EQ(read_file(target), "previous bytes");
    // The clean-up runs on the failure path too, even when the rename was the step that failed.
    EXPECT_EQ(entries(folder), std::vector<std::string>{"settings.json"});
  }
}

TEST_F(SaveSettingsFileTest, AFailedFolderFlushAfterTheMoveIsAWarningAndTheSaveCounts) {
  write_file(settings_path(), "old");
  std::vector<std::string> warnings;
  // The fourth member receives warnings as text; the lambda collects them for the checks below.
  SettingsFileServices services{files_, clock_, names_,
                                [&](std::string_view text) { warnings.emplace_back(text); }};
  SettingsStore store(services, settings_path(), default_settings(), std::nullopt);
  // This flush comes after the rename, when the new record is already in place. Reporting an error
  // now would leave the store with the old record and the file with the new one.
  files_.inject({FileOperation::sync_directory, EIO});
  auto changed = default_settings();
  changed.sound_enabled = !changed.sound_enabled;
  ASSERT_TRUE(store.store_settings(changed).ok());
  // Memory follows the file, which already holds the new record.
  EXPECT_EQ(store.read_settings().value(), changed);
  EXPECT_EQ(read_file(settings_path()), pretty(changed));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("could not be flushed after a save: Input/output error"), std::string::npos)
      << warnings[0];
  EXPECT_EQ(entries(), std::vector<std::string>{"settings.json"});
}

TEST_F(SaveSettingsFileTest, TakenTemporaryNamesAreRetriedUntilTheyRunOut) {
  platform::testing::ScriptedRandomNames names({"aaaaaa", "bbbbbb", "cccccc"});
  const SettingsFileServices services{files_, clock_, names};
  // The first two attempts are told that the folder exists, so the third name is the one that is
  // used.
  files_.inject({FileOperation::create_directory, EEXIST, ".atomicwrite", 0, 2});
  ASSERT_TRUE(save_settings_file(services, settings_path(), default_settings()));
  const auto calls = files_.calls();
  std::vector<std::string> tried;
  for (const auto& call : calls) {
    if (call.operation == FileOperation::create_directory) tried.push_back(call.path.filename().string());
  }
  EXPECT_EQ(tried,
            (std::vector<std::string>{".atomicwriteaaaaaa", ".atomicwritebbbbbb", ".atomicwritecccccc"}));
  // The last call of a save removes its temporary folder, and it must be the folder of the name
  // that worked.
  EXPECT_EQ(calls.back().path, folder_ / ".atomicwritecccccc");

  // Every name taken: the folder in which they were tried is named, resolved
  // against the current folder when the target is relative.
  files_.clear_faults();
  files_.clear_calls();
  files_.inject({FileOperation::create_directory, EEXIST, ".atomicwrite", 0, 0});
  const auto before = names.handed_out();
  // The current folder belongs to the whole process, so it is restored before any assertion could
  // leave the test early.
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(folder_.path());
  auto saved = save_settings_file(services, "settings.json", default_settings());
  std::filesystem::current_path(previous);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(),
            "Settings could not be saved atomically: too many temporary files exist at path \"" +
                folder_.path().string() + "\"");
  // Measured as a difference, because the first save has already taken names. The number of
  // attempts is bounded at 65,536, so a folder that refuses every name cannot keep the save
  // running for ever.
  EXPECT_EQ(names.handed_out() - before, 65'536u);
  EXPECT_EQ(read_file(settings_path()), pretty(default_settings()));
}

TEST_F(SaveSettingsFileTest, CreatesMissingFolders) {
  const auto target = folder_ / "a" / "b" / "settings.json";
  ASSERT_TRUE(save_settings_file(services_, target, default_settings()));
  EXPECT_EQ(read_file(target), pretty(default_settings()));
  EXPECT_EQ(entries(target.parent_path()), std::vector<std::string>{"settings.json"});
}

// Killing a saving process at random moments must always leave the old record
// or the new one in the file, never anything else.
TEST_F(SaveSettingsFileTest, KilledSavesLeaveTheOldOrTheNewRecord) {
  // Works on the disk directly, with no faults and no recording in between.
  platform::posix::PosixFileSystem files;
  const SettingsFileServices services{files, clock_, names_};
  // Validating both records beforehand gives the form in which they are later compared with what
  // parse_settings returns.
  const AppSettings first = validate_settings(default_settings()).value();
  AppSettings second_draft = first;
  second_draft.theme = "reactor";
  second_draft.sound_volume = 0.9f;
  second_draft.favorite_apps = {"C:\\Apps\\one.exe", "C:\\Apps\\two.exe"};
  const AppSettings second = validate_settings(second_draft).value();
  const std::string first_text = pretty(first);
  const std::string second_text = pretty(second);
  // The file has to hold a whole record before the first kill, or an early one could find no file
  // at all.
  ASSERT_TRUE(save_settings_file(services, settings_path(), first));

  std::vector<std::chrono::steady_clock::duration> durations;
  for (int i = 0; i < 11; ++i) {
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(save_settings_file(services, settings_path(), i % 2 ? second : first));
    durations.push_back(std::chrono::steady_clock::now() - started);
  }
  // Index 5 of eleven values is the median, so one slow save does not distort the span. A median
  // of 1 ms gives 3000 microseconds; 0.1 ms gives 300, which is raised to 500; 5 ms gives 15,000,
  // which is cut to 6000.
  std::nth_element(durations.begin(), durations.begin() + 5, durations.end());
  // Kills spread over about three saves, which covers every step of one; the
  // bound keeps the test short on a slow disk.
  const long span = std::clamp<long>(
      static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(durations[5] * 3).count()), 500,
      6'000);

  // The seed is fixed, so runs with the same span draw the same delays; the step at which a kill
  // strikes still varies with the machine.
  std::mt19937 random(12345);
  std::uniform_int_distribution<long> delay(0, span);
  constexpr int kTrials = 250;
  int failures = 0;
  int holding_second = 0;
  int inside_a_save = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    // The child reports through this pipe that it is running, so the delay counts from there and
    // not from the fork.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must never return into the test. It ends by the kill or by _exit, which runs no
    // destructors, so it cannot delete the temporary folder that the parent still uses.
    if (child == 0) {
      ::close(ready[0]);
      (void)!::write(ready[1], "r", 1);
      // Saves until killed; gives up on its own should the test be gone.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      for (int n = 0; std::chrono::steady_clock::now() < deadline; ++n) {
        (void)save_settings_file(services, settings_path(), n % 2 ? first : second);
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    // Blocks until the child has written its byte. The parent closed its own writing end first, so
    // a child that died early ends the read instead of leaving it waiting.
    char byte = 0;
    (void)!::read(ready[0], &byte, 1);
    ::close(ready[0]);
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    ::kill(child, SIGKILL);
    // SIGKILL cannot be caught, so the child gets no chance to tidy up. Waiting for it makes sure
    // that it is gone before the file is read, and leaves no zombie behind.
    int status = 0;
    ::waitpid(child, &status, 0);

    const std::string text = read_file(settings_path());
    auto parsed = parse_settings(text);
    // The text must match one of the two records byte for byte and also parse back to one of them;
    // a mixture or a cut-off file fails.
    const bool sound = (text == first_text || text == second_text) && parsed &&
                       (parsed.value() == first || parsed.value() == second);
    if (!sound) ++failures;
    if (text == second_text) ++holding_second;
    // A temporary folder left behind shows that the kill struck inside a save.
    bool mid_save = false;
    // Leftovers are removed here, so that a folder found in the next trial belongs to that trial's
    // kill.
    for (const auto& name : entries()) {
      if (name.rfind(".atomicwrite", 0) == 0) {
        mid_save = true;
        std::filesystem::remove_all(folder_ / name);
      }
    }
    if (mid_save) ++inside_a_save;
  }
  RecordProperty("kill_trials", kTrials);
  RecordProperty("kill_failures", failures);
  std::printf(
      "killed %d saving processes: %d inside a save, %d left the second record, %d left a damaged file\n",
      kTrials, inside_a_save, holding_second, failures);
  // Only damage fails the test. The other counts depend on timing and are reported so that a
  // reader can see whether kills really struck inside saves.
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace zorvane::settings
