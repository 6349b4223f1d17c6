/*
 * Runs preview syncs against a simulated desktop and checks the thumbnails it holds and the calls
 * it recorded. A sync takes the full list of wanted previews: it drops those no longer listed,
 * updates the ones it knows, registers new ones, and answers for each entry in order. The manager
 * keeps the registry between syncs behind a lock that a clear also takes. The last test lets
 * clears and syncs meet on two threads.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/sim/simulated_desktop.hpp"
#include "preview/preview_manager.hpp"

namespace zorvane::preview {
namespace {

using platform::sim::Scenario;
using platform::sim::SimWindow;

SimWindow window(platform::WindowHandle handle, std::uint32_t process = 100) {
  SimWindow w;
  w.handle = handle;
  w.process_id = process;
  w.title = u"Window";
  return w;
}

// Holds one desktop, one manager and the state that context() refers to, so syncs within a test
// build on the same registry.
class PreviewSyncTest : public ::testing::Test {
 protected:
  PreviewSyncTest() : desktop_(scenario()), manager_(&desktop_) {}

  static Scenario scenario() {
    Scenario s;
    // At 144 DPI the scale is 1.5, so a rectangle that was not scaled would fail the comparison.
    // Window 66 exists but refuses a thumbnail.
    s.tessal = window(900, 4000);
    s.tessal.dpi = 144;
    auto refuses = window(66);
    refuses.refuses_thumbnail = true;
    s.windows = {window(1), window(2), window(3), refuses};
    return s;
  }

  std::vector<PreviewSyncResult> sync(std::vector<PreviewRect> rects) {
    // A failure is noted with EXPECT, as ASSERT can't be used in a function that returns a value.
    // The caller then gets an empty list.
    auto result = sync_previews(manager_, context(), rects);
    EXPECT_TRUE(result.ok());
    return result.ok() ? result.value() : std::vector<PreviewSyncResult>{};
  }

  SyncContext context() {
    // The window callback runs in the middle of a sync, so it can record whether the active flag
    // is set at that moment. The context refers to this fixture and must not outlive it.
    return SyncContext{[this]() -> Result<WindowHandle> {
                         seen_active_ = active_.load();
                         if (!tessal_available_)
                           return make_error("The Tessal's native window is unavailable.");
                         return desktop_.tessal_window();
                       },
                       [this](WindowHandle w) { return desktop_.dpi(w); }, active_};
  }

  static PreviewRect at(std::string hwnd, double x = 0) {
    return PreviewRect{std::move(hwnd), x, 20, 100, 50, 200};
  }

  platform::sim::SimulatedDesktop desktop_;
  // Declared after desktop_, so it is destroyed first: its destructor unregisters thumbnails and
  // still needs the desktop.
  PreviewManager manager_;
  std::atomic<bool> active_{false};
  bool seen_active_ = false;
  bool tessal_available_ = true;
};

TEST_F(PreviewSyncTest, RegistersOnceThenUpdatesWithScaledRectangle) {
  auto answers = sync({at("1", 10.5)});
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], (PreviewSyncResult{"1", true, std::nullopt}));
  auto live = desktop_.live_thumbnails();
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(live[0].destination, 900);
  // The rectangle is x 10.5, y 20, 100 by 50 at scale 1.5: left 15.75 gives 16, right 110.5 * 1.5
  // = 165.75 gives 166.
  EXPECT_EQ(live[0].properties->destination, (platform::Rect{16, 30, 166, 105}));
  EXPECT_EQ(live[0].properties->opacity, 200);
  EXPECT_TRUE(live[0].properties->visible);
  EXPECT_FALSE(live[0].properties->source_client_area_only);
  // The flag was set while the window was being looked up and is cleared again once the sync is
  // over.
  EXPECT_TRUE(seen_active_);
  EXPECT_FALSE(active_.load());

  (void)sync({at("+001")});
  // "+001" is read as the number 1, the handle already registered, so the second sync adds an
  // update and no registration. The other update belongs to the first sync.
  EXPECT_EQ(desktop_.call_count("register_thumbnail"), 1u);
  EXPECT_EQ(desktop_.call_count("update_thumbnail"), 2u);
}

TEST_F(PreviewSyncTest, StaleThumbnailsGoBeforeAnyRegistration) {
  (void)sync({at("1"), at("3")});
  desktop_.clear_calls();
  (void)sync({at("1"), at("2")});
  std::vector<std::string> dwm;
  // Keeps the name before the bracket, so the order of calls is compared without their arguments.
  // Window 3 is unregistered first, window 1 updated, and window 2 registered and then updated.
  for (const auto& call : desktop_.calls()) {
    if (call.find("thumbnail") != std::string::npos) dwm.push_back(call.substr(0, call.find('(')));
  }
  EXPECT_EQ(dwm, (std::vector<std::string>{"unregister_thumbnail", "update_thumbnail", "register_thumbnail",
                                           "update_thumbnail"}));
  EXPECT_EQ(manager_.size(), 2u);
  // An empty list is a valid request and means that no preview is wanted, so it clears the
  // registry.
  EXPECT_TRUE(sync({}).empty());
  EXPECT_EQ(manager_.size(), 0u);
  EXPECT_TRUE(desktop_.live_thumbnails().empty());
}

TEST_F(PreviewSyncTest, PerWindowProblemsAreAnsweredInOrder) {
  (void)sync({at("2")});
  // Makes one update fail. It hits window 2, because the malformed handles and the refused window
  // 66 come before it in the list without reaching an update; window 1 then succeeds.
  desktop_.inject_fault(
      {"update_thumbnail", std::nullopt, platform::win_error(platform::win_code::access_denied), 1});
  auto answers =
      sync({at("0"), at(""), at("-"), at("1 "), at("99999999999999999999"), at("66"), at("2"), at("1")});
  // A bad entry gets its own reason and does not stop those after it. Blanks are not trimmed, so
  // "1 " is invalid, and twenty nines do not fit in 64 bits.
  const std::vector<PreviewSyncResult> expected = {
      {"0", false, "Invalid window handle."},
      {"", false, "Invalid window handle."},
      {"-", false, "Invalid window handle."},
      {"1 ", false, "Invalid window handle."},
      {"99999999999999999999", false, "Invalid window handle."},
      {"66", false, "This protected or incompatible window does not expose a DWM preview."},
      {"2", false, "The live preview became unavailable."},
      {"1", true, std::nullopt},
  };
  EXPECT_EQ(answers, expected);
  // The failed update removed window 2; the next request registers it again.
  EXPECT_EQ(manager_.size(), 1u);
  desktop_.clear_calls();
  (void)sync({at("2")});
  EXPECT_EQ(desktop_.call_count("register_thumbnail"), 1u);
}

TEST_F(PreviewSyncTest, MissingTessalWindowFailsAndLeavesTheRegistry) {
  (void)sync({at("1")});
  tessal_available_ = false;
  // The Tessal's window is asked for before the registry is touched, so the failure leaves window
  // 1 registered although the new list no longer names it. The active flag is cleared on this path
  // too.
  auto failed = sync_previews(manager_, context(), {at("2")});
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "The Tessal's native window is unavailable.");
  EXPECT_FALSE(active_.load());
  EXPECT_EQ(manager_.size(), 1u);
}

TEST_F(PreviewSyncTest, PoisonedLockAnswersBusyAndMakesNoCall) {
  (void)sync({at("1")});
  try {
    // The exception unwinds through the write guard, which marks the lock as poisoned for later
    // users.
    auto guard = manager_.entries().write();
    throw std::runtime_error("fails while holding the lock");
  } catch (const std::runtime_error&) {
  }
  desktop_.clear_calls();
  auto answers = sync({at("2"), at("x")});
  // The sync as a whole still succeeds. Even the invalid "x" gets the busy answer, so the lock is
  // tried before a handle is judged.
  EXPECT_EQ(answers, (std::vector<PreviewSyncResult>{{"2", false, "Preview service is busy."},
                                                     {"x", false, "Preview service is busy."}}));
  unregister_all_previews(manager_);
  EXPECT_EQ(desktop_.call_count("register_thumbnail") + desktop_.call_count("unregister_thumbnail") +
                desktop_.call_count("update_thumbnail"),
            0u);
}

TEST_F(PreviewSyncTest, ClearingAndDestructionUnregisterEverything) {
  (void)sync({at("1"), at("2"), at("3")});
  unregister_all_previews(manager_);
  EXPECT_EQ(manager_.size(), 0u);
  EXPECT_TRUE(desktop_.live_thumbnails().empty());
  {
    // This manager has a registry of its own; leaving the block destroys it, which must remove its
    // thumbnail from the desktop.
    PreviewManager scoped(&desktop_);
    (void)sync_previews(scoped, context(), {at("1")});
    EXPECT_EQ(desktop_.live_thumbnails().size(), 1u);
  }
  EXPECT_TRUE(desktop_.live_thumbnails().empty());
  EXPECT_EQ(
      preview_results_to_json({{"1", true, std::nullopt}, {"x", false, "Invalid window handle."}}),
      R"([{"hwnd":"1","live":true,"reason":null},{"hwnd":"x","live":false,"reason":"Invalid window handle."}])");
}

}  // namespace
}  // namespace zorvane::preview

namespace zorvane::preview {
namespace {

// A clear from the controller thread meets syncs on the main thread: the
// manager's lock serialises them, and the registry ends empty after a final clear.
TEST(PreviewConcurrency, ClearFromAnotherThreadWhileSyncing) {
  Scenario s;
  s.tessal = window(900, 4000);
  s.windows = {window(1), window(2), window(3)};
  platform::sim::SimulatedDesktop desktop(s);
  PreviewManager manager(&desktop);
  std::atomic<bool> active{false};
  SyncContext context{[&desktop]() -> Result<WindowHandle> { return desktop.tessal_window(); },
                      [&desktop](WindowHandle w) { return desktop.dpi(w); }, active};
  // A clear between two syncs just makes the next sync register its windows again, so neither
  // thread depends on the other's timing.
  std::thread clearer([&manager] {
    for (int i = 0; i < 200; ++i) unregister_all_previews(manager);
  });
  const std::vector<PreviewRect> rects = {{"1", 0, 0, 10, 10, 255}, {"2", 0, 0, 10, 10, 255}};
  for (int i = 0; i < 200; ++i) {
    auto answers = sync_previews(manager, context, rects);
    ASSERT_TRUE(answers.ok());
    // The answer describes the sync itself, so it stays true even if a clear removes the preview
    // straight afterwards.
    EXPECT_TRUE(answers.value()[0].live);
    desktop.clear_calls();
  }
  clearer.join();
  // Must come after the join. The last sync may have run after the last clear on the other thread
  // and left two entries.
  unregister_all_previews(manager);
  EXPECT_EQ(manager.size(), 0u);
  EXPECT_TRUE(desktop.live_thumbnails().empty());
}

}  // namespace
}  // namespace zorvane::preview
