// The real display's monitors and pointer are read on the main thread only,
// also when the Tessal is placed from another thread.

#include "app/linux/display_snapshot.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "lib/program_fixture.hpp"
#include "lib/tessal/tessal_window.hpp"
#include "platform/sim/scenario.hpp"

namespace zorvane::lib {
namespace {

using app::DisplayReaders;
using app::DisplaySnapshot;

// Stands in for the real display and notes the thread of every read, so a test can check
// afterwards who did the reading. The readers capture `this`, so the object must outlive any
// snapshot that still calls them.
struct FakeDisplay {
  std::mutex mutex;
  std::vector<std::thread::id> readers;
  platform::Rect bounds{0, 0, 1920, 1080};

  DisplayReaders readers_of() {
    return {[this] {
              std::lock_guard lock(mutex);
              readers.push_back(std::this_thread::get_id());
              platform::sim::SimMonitor monitor;
              monitor.handle = 1;
              monitor.info.bounds = monitor.info.work_area = bounds;
              monitor.info.primary = true;
              return std::vector<platform::sim::SimMonitor>{monitor};
            },
            [this]() -> std::optional<platform::Point> {
              std::lock_guard lock(mutex);
              readers.push_back(std::this_thread::get_id());
              return platform::Point{bounds.left + 10, bounds.top + 10};
            }};
  }
};

TEST(DisplaySnapshot, PlacementFromAnotherThreadReadsTheDisplayOnlyOnTheMainLoop) {
  testing::ProgramFixture program;
  FakeDisplay display;
  std::shared_ptr<DisplaySnapshot> snapshot;
  auto options = program.options();
  options.make_desktop = app::simulated_desktops([&](const EnvironmentLookup& environment) {
    auto made = app::simulated_desktop_from_environment(environment);
    // Kept in the test's own variable as well, so that the test can refresh the same snapshot the
    // program uses.
    snapshot = DisplaySnapshot::create(display.readers_of());
    snapshot->install(*made.value()->desktop);
    made.value()->display = snapshot;
    return made;
  });
  program.start(std::move(options));
  // A monitor change reported on the main loop moves the next placement.
  display.bounds = {1920, 0, 3840, 1080};
  // The bounds are changed before the second thread starts, so the placement below should see only
  // the new ones.
  snapshot->refresh();

  std::atomic<bool> returned{false};
  std::thread poll([&] {
    show_tessal(program.app());
    returned = true;
  });
  // This thread has to keep the main loop turning while the other one places the window; joining
  // straight away would leave work posted to the loop undone.
  EXPECT_TRUE(program.backend().run_until([&] { return returned.load(); }));
  poll.join();
  program.backend().run_pending();

  std::lock_guard lock(display.mutex);
  EXPECT_GE(display.readers.size(), 3u);  // two monitor reads and at least one pointer read
  for (const auto& reader : display.readers) EXPECT_EQ(reader, std::this_thread::get_id());
  // An x of 2620 lies within the new bounds, 1920 to 3840, and outside the old ones, which ended
  // at 1920.
  bool on_second = false;
  for (const auto& op : program.backend().window_operations())
    on_second = on_second || op.argument == "2620,280";
  EXPECT_TRUE(on_second);
}

TEST(DisplaySnapshot, APointerQueryWithoutALoopAnswersNothingInsteadOfWaiting) {
  FakeDisplay display;
  auto snapshot = DisplaySnapshot::create(display.readers_of());
  // Starts with a value, so that the empty result must come from the query itself.
  std::optional<platform::Point> seen{platform::Point{1, 1}};
  // The join would hang if the query waited for a loop that nobody runs.
  std::thread([&] { seen = snapshot->pointer(); }).join();
  EXPECT_EQ(seen, std::nullopt);
  // A poster that returns false refuses the work, which must end the query just as having no
  // poster does.
  snapshot->set_poster([](std::function<void()>) { return false; });
  std::thread([&] { seen = snapshot->pointer(); }).join();
  EXPECT_EQ(seen, std::nullopt);
  // On the thread that created the snapshot the query still answers, although the poster refuses:
  // 0 + 10 on both axes.
  EXPECT_EQ(snapshot->pointer(), (platform::Point{10, 10}));
}

}  // namespace
}  // namespace zorvane::lib
