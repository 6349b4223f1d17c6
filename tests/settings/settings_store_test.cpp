/*
 * Exercises the store that keeps one settings record in memory and in a file. A store call
 * validates the record, writes the file and only then updates memory, and the tests stop it at
 * each of these stages to see what has changed. The fixture supplies the folder, the expected file
 * text and a file layer that can inject errors and list its calls. Lock failures are produced
 * through a helper that reaches into the store.
 */
#include "settings/settings_store.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>

#include "settings/settings_file_fixture.hpp"

namespace zorvane::settings {

// Poisons the store's locks the way a failure inside a write scope would.
struct SettingsStoreTestAccess {
  // The guard is destroyed while the exception unwinds, and that marks the lock as poisoned. The
  // exception is caught here, so the test goes on with the damaged store.
  static void poison_settings(SettingsStore& store) {
    try {
      auto guard = store.settings_.write();
      throw std::runtime_error("failure while holding the settings lock");
    } catch (const std::runtime_error&) {
    }
  }
  static void poison_notice(SettingsStore& store) {
    try {
      auto guard = store.recovery_notice_.write();
      throw std::runtime_error("failure while holding the notice lock");
    } catch (const std::runtime_error&) {
    }
  }
};

namespace {

using platform::testing::FileOperation;

class SettingsStoreTest : public SettingsFolderTest {
 protected:
  // The store starts from the default record, whatever the settings file holds. Each call uses the
  // same path, so stores made in one test share the file.
  std::unique_ptr<SettingsStore> make_store(std::optional<std::string> notice = std::nullopt) {
    return std::make_unique<SettingsStore>(services_, settings_path(), default_settings(), std::move(notice));
  }
};

TEST_F(SettingsStoreTest, StoresTheValidatedRecordInMemoryAndFile) {
  auto store = make_store();
  AppSettings next = default_settings();
  next.version = 9;
  next.hotkey = "alt+ctrl+space";
  next.favorite_apps = {"b.exe", "A.exe", "b.exe"};
  auto stored = store->store_settings(next);
  ASSERT_TRUE(stored) << stored.error();
  EXPECT_EQ(stored->version, 4u);
  EXPECT_EQ(stored->hotkey, "Ctrl+Alt+Space");
  EXPECT_EQ(stored->favorite_apps, (std::vector<std::string>{"A.exe", "b.exe"}));
  // The reply, the record in memory and the file must all hold the normalised form, not the record
  // that was passed in.
  EXPECT_EQ(store->read_settings().value(), stored.value());
  EXPECT_EQ(read_file(settings_path()), pretty(stored.value()));

  // The reply and the stored record share nothing.
  stored->favorite_apps.clear();
  EXPECT_EQ(store->read_settings().value().favorite_apps.size(), 2u);
}

TEST_F(SettingsStoreTest, StoringAnEqualRecordStillRewritesTheFile) {
  auto store = make_store();
  ASSERT_TRUE(store->store_settings(store->read_settings().value()));
  // Memory still equals the record stored next, so a store that skipped unchanged records would
  // leave this foreign text in place.
  write_file(settings_path(), "edited elsewhere");
  ASSERT_TRUE(store->store_settings(store->read_settings().value()));
  EXPECT_EQ(read_file(settings_path()), pretty(default_settings()));
}

TEST_F(SettingsStoreTest, FailuresChangeNeitherMemoryNorFile) {
  auto store = make_store();
  AppSettings kept = default_settings();
  // A theme other than the default makes a fall back to the defaults visible in the checks at the
  // end.
  kept.theme = "void";
  ASSERT_TRUE(store->store_settings(kept));
  const std::string file = read_file(settings_path());

  AppSettings invalid = kept;
  invalid.theme = "Neon";
  auto refused = store->store_settings(invalid);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Unknown theme.");

  // The record is valid this time, so the call gets as far as the file. The injected error strikes
  // when a directory with .atomicwrite in its path is created.
  files_.inject({FileOperation::create_directory, EACCES, ".atomicwrite"});
  AppSettings unsaved = kept;
  unsaved.theme = "reactor";
  auto failed = store->store_settings(unsaved);
  ASSERT_FALSE(failed);
  // Only the start of the message is compared, because the path that follows depends on the test
  // folder.
  EXPECT_EQ(failed.error().rfind(
                "Settings could not be saved atomically: Permission denied (os error 13) at path ", 0),
            0u)
      << failed.error();

  EXPECT_EQ(store->read_settings().value(), kept);
  EXPECT_EQ(read_file(settings_path()), file);
}

// The next start would throw away a file above the load limit, so such a
// record is never stored.
TEST_F(SettingsStoreTest, RefusesARecordTooLargeToLoadAgain) {
  auto store = make_store();
  ASSERT_TRUE(store->store_settings(default_settings()));
  // Each name has 4 + 1000 = 1004 bytes, and 400 of them go into each of three lists. That is
  // within the limits of 1024 bytes and 512 entries, and the numbers keep names from merging, so
  // validation passes. Only the total, over 1.2 million bytes, is too much.
  AppSettings huge = default_settings();
  for (int i = 0; i < 400; ++i) {
    const std::string name = std::to_string(1000 + i) + std::string(1000, 'x');
    huge.favorite_apps.push_back(name);
    huge.hidden_apps.push_back(name);
    huge.favorite_files.push_back(name);
  }
  // Forgets the calls of the first store, which did create a file, so that the loop at the end
  // sees only the refused one.
  files_.clear_calls();
  auto refused = store->store_settings(huge);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Settings are too large to save.");
  EXPECT_EQ(store->read_settings().value(), default_settings());
  EXPECT_EQ(read_file(settings_path()), pretty(default_settings()));
  for (const auto& call : files_.calls()) EXPECT_NE(call.operation, FileOperation::create_file);
}

TEST_F(SettingsStoreTest, PoisonedSettingsLockFailsStoresAfterTheWriteAndEveryRead) {
  auto store = make_store();
  SettingsStoreTestAccess::poison_settings(*store);
  AppSettings next = default_settings();
  next.theme = "void";
  auto stored = store->store_settings(next);
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error(), "Settings are temporarily unavailable.");
  // The file already has the new record although the call failed: the write comes before the lock
  // that guards the record in memory.
  EXPECT_EQ(read_file(settings_path()), pretty(next));
  auto read = store->read_settings();
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "settings lock poisoned");
}

TEST_F(SettingsStoreTest, RecoveryNoticeIsTakenOnce) {
  auto store = make_store("the notice");
  EXPECT_EQ(store->take_recovery_notice(), "the notice");
  EXPECT_EQ(store->take_recovery_notice(), std::nullopt);
  EXPECT_EQ(make_store()->take_recovery_notice(), std::nullopt);

  // A poisoned lock gives no notice rather than an error, even though one was handed in.
  auto poisoned = make_store("kept");
  SettingsStoreTestAccess::poison_notice(*poisoned);
  EXPECT_EQ(poisoned->take_recovery_notice(), std::nullopt);
}

}  // namespace
}  // namespace zorvane::settings
