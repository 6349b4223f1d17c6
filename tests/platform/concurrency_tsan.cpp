// Readers on other threads copying while one thread replaces the value. Built
// into its own program so that it also runs under ThreadSanitizer.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/guarded.hpp"
#include "platform/posix/posix_clock.hpp"
#include "platform/posix/posix_filesystem.hpp"
#include "platform/posix/posix_random_names.hpp"
#include "platform/temp_folder.hpp"
#include "settings/settings_file.hpp"
#include "settings/settings_store.hpp"

namespace zorvane {
namespace {

struct Pair {
  int a = 0;
  int b = 0;
};

TEST(GuardedConcurrency, ReadersNeverSeeAHalfWrittenValue) {
  platform::Guarded<Pair> guarded;
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 4; ++i) {
    readers.emplace_back([&] {
      while (!done.load()) {
        {
          auto guard = guarded.read();
          if (guard->a != guard->b) torn.fetch_add(1);
        }
        // Readers that never pause could keep a reader-preferring lock from the writer.
        std::this_thread::yield();
      }
    });
  }
  for (int i = 1; i <= 5'000; ++i) {
    auto guard = guarded.write();
    guard->a = i;
    guard->b = i;
  }
  done.store(true);
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(guarded.read()->a, 5'000);
}

TEST(SettingsStoreConcurrency, ReadersCopyWhileTheMainThreadStores) {
  testing::TempFolder folder;
  platform::posix::PosixFileSystem files;
  platform::posix::PosixClock clock;
  platform::posix::PosixRandomNames names;
  const settings::SettingsFileServices services{files, clock, names};
  auto store = settings::load_settings(services, folder.path());

  // Each stored record keeps two fields in step, so a mixed copy would show.
  std::atomic<bool> done{false};
  std::atomic<int> mixed{0};
  std::atomic<long> copies{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 3; ++i) {
    readers.emplace_back([&] {
      while (!done.load()) {
        const settings::AppSettings copy = store->read_settings().value();
        if (copy.controller_repeat_ms != copy.favorite_apps.size() + 260) mixed.fetch_add(1);
        copies.fetch_add(1);
      }
    });
  }
  for (std::uint32_t i = 1; i <= 40; ++i) {
    settings::AppSettings next = store->read_settings().value();
    next.controller_repeat_ms = 260 + i;
    next.favorite_apps.push_back("C:\\Apps\\app" + std::to_string(i) + ".exe");
    auto stored = store->store_settings(std::move(next));
    ASSERT_TRUE(stored) << stored.error();
  }
  done.store(true);
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(mixed.load(), 0);
  EXPECT_GT(copies.load(), 0);
  EXPECT_EQ(store->read_settings().value().favorite_apps.size(), 40u);
}

}  // namespace
}  // namespace zorvane
