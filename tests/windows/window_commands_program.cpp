/*
 * Drives the desktop commands by name, with JSON arguments, against a simulated desktop, and
 * checks both the replies and what the desktop and the managed states hold afterwards. A test
 * first calls start() with a scenario, which installs the manual clock and a desktop factory,
 * starts the program and keeps a pointer to the desktop it made. Commands then go through the
 * fixture, while the pointer lets a test look behind the replies at thumbnails and the foreground
 * window. The visibility trace is shared state too: tests count its entries or read the preview
 * flag stored in them.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "lib/core/managed_states.hpp"
#include "lib/desktop/window_commands.hpp"
#include "lib/program_fixture.hpp"
#include "lib/tessal/main_window.hpp"
#include "lib/tessal/tessal_trace.hpp"
#include "platform/sim/scenario.hpp"
#include "platform/testing/manual_clock.hpp"
#include "settings/settings_store.hpp"

namespace zorvane::lib {
namespace {

using platform::sim::SimWindow;

// Fields not set here keep SimWindow's defaults, so a test changes just the property it is about,
// such as minimised for window 7 in scenario().
SimWindow app_window(platform::WindowHandle handle, std::uint32_t process, std::u16string title) {
  SimWindow w;
  w.handle = handle;
  w.process_id = process;
  w.title = std::move(title);
  return w;
}

class WindowCommandsTest : public ::testing::Test {
 protected:
  // Must run before call(), collapses() or diagnostics(), which need a started program, and before
  // desktop_ is used, which is null until the factory below has run.
  void start(platform::sim::Scenario scenario) {
    auto options = fixture_.options();
    clock_->set_seconds_since_epoch(1'700'000'000);
    options.files.clock = clock_;
    // The scenario is captured by value, so the factory does not depend on the parameter's
    // lifetime; `this` is captured so that it can fill in desktop_.
    options.make_desktop = app::simulated_desktops(
        [this, scenario](const EnvironmentLookup&) -> Result<std::shared_ptr<app::SimulatedRun>> {
          auto run = std::make_shared<app::SimulatedRun>();
          run->desktop = std::make_shared<platform::sim::SimulatedDesktop>(scenario);
          // The run owns the desktop. The test borrows the raw pointer, which is good for as long
          // as the program keeps that run.
          desktop_ = run->desktop.get();
          return run;
        });
    fixture_.start(std::move(options));
    ASSERT_NE(fixture_.app().try_state<DesktopState>(), nullptr);
    ASSERT_NE(desktop_, nullptr);
  }

  // One 1920x1080 monitor whose work area is 40 pixels shorter, and two windows of process 100.
  // The order of s.windows matters: 5 comes before 7 in the listing, and 5 starts as the
  // foreground window.
  static platform::sim::Scenario scenario() {
    platform::sim::Scenario s;
    s.monitors.resize(1);
    s.monitors[0].handle = 1;
    s.monitors[0].info.bounds = {0, 0, 1920, 1080};
    s.monitors[0].info.work_area = {0, 0, 1920, 1040};
    s.monitors[0].info.primary = true;
    s.monitors[0].info.device_name = u"\\\\.\\DISPLAY1";
    s.processes = {{100, u"C:\\Apps\\Editor.exe"}};
    auto minimised = app_window(7, 100, u"Minimised");
    minimised.minimised = true;
    s.windows = {app_window(5, 100, u"Top"), minimised};
    s.foreground = 5;
    return s;
  }

  shell::Reply call(std::string_view command, nlohmann::json args = nlohmann::json::object()) {
    return fixture_.call(command, std::move(args));
  }

  // Counts over the whole trace since the program started, so a test compares totals before and
  // after a step: 0 after a failed activation, 1 after the one that succeeds.
  std::size_t collapses() {
    auto trace = fixture_.app().state<VisibilityTraceState>().entries.read();
    std::size_t count = 0;
    for (const auto& entry : trace->entries()) count += entry.command == "collapse_dock_internal" ? 1 : 0;
    return count;
  }

  nlohmann::json diagnostics() {
    const auto reply = call("diagnostics");
    // A non-fatal check, because GoogleTest's ASSERT macros return without a value and cannot be
    // used in a function that returns one.
    EXPECT_TRUE(reply.ok) << reply.body;
    return nlohmann::json::parse(reply.body);
  }

  // A complete element for sync_previews, with the handle as decimal text. A missing field makes
  // the command refuse its arguments, as the later test without `x` shows.
  static nlohmann::json rect(std::string hwnd) {
    return {{"hwnd", std::move(hwnd)}, {"x", 0}, {"y", 0}, {"width", 10}, {"height", 10}, {"opacity", 255}};
  }

  testing::ProgramFixture fixture_;
  // Shared with the program through options.files.clock, so advancing it here moves the time the
  // program reports.
  std::shared_ptr<platform::testing::ManualClock> clock_ = std::make_shared<platform::testing::ManualClock>();
  platform::sim::SimulatedDesktop* desktop_ = nullptr;
};

// Forwards to the desktop's thumbnails and records a trace entry while a
// registration is under way, as a mode change arriving mid-sync would.
class TracingThumbnails final : public platform::Thumbnails {
 public:
  // Keeps references to both, so the app and the real thumbnails must outlive this object.
  TracingThumbnails(const shell::App& app, platform::Thumbnails& real) : app_(app), real_(real) {}
  platform::WinResult<platform::ThumbnailHandle> register_thumbnail(platform::WindowHandle destination,
                                                                    platform::WindowHandle source) override {
    // Recorded before forwarding, so the entry shows the preview flag as it stands before the
    // registration has any result.
    record_visibility_trace(app_, "orbit", "system", "during-sync", "test");
    return real_.register_thumbnail(destination, source);
  }
  platform::WinStatus update_thumbnail(platform::ThumbnailHandle thumbnail,
                                       const platform::ThumbnailProperties& properties) override {
    return real_.update_thumbnail(thumbnail, properties);
  }
  platform::WinStatus unregister_thumbnail(platform::ThumbnailHandle thumbnail) override {
    return real_.unregister_thumbnail(thumbnail);
  }

 private:
  const shell::App& app_;
  platform::Thumbnails& real_;
};

TEST_F(WindowCommandsTest, ListsTheDesktopsWindowsAndStoresTheTime) {
  start(scenario());
  const auto reply = call("list_windows");
  ASSERT_TRUE(reply.ok) << reply.body;
  const auto json = nlohmann::json::parse(reply.body);
  ASSERT_EQ(json.at("windows").size(), 2u);
  EXPECT_EQ(json.at("windows").at(0).at("hwnd"), "5");
  EXPECT_EQ(json.at("windows").at(1).at("minimized"), true);
  EXPECT_EQ(json.at("fortniteRunning"), false);
  // Listing leaves its duration in PerformanceState, which is where diagnostics gets
  // lastEnumerationMs.
  EXPECT_TRUE(fixture_.app().state<PerformanceState>().last_enumeration_ms.read()->has_value());

  const auto monitors = call("get_monitors");
  ASSERT_TRUE(monitors.ok);
  // The two escaped bytes are the UTF-8 form of a middle dot. The page gets this readable name
  // instead of the device name \\.\DISPLAY1.
  EXPECT_EQ(nlohmann::json::parse(monitors.body).at(0).at("name"), "Display 1 \xC2\xB7 Primary");
}

TEST_F(WindowCommandsTest, DiagnosticsCountsTheListedWindowsAndReportsTheLastScan) {
  start(scenario());
  auto before = diagnostics();
  EXPECT_EQ(before.at("visibleWindowCount"), 2u);
  EXPECT_EQ(before.at("monitorCount"), 1u);
  // The windows are already counted as 2, the minimised one included, while the scan time stays
  // null until list_windows has run.
  EXPECT_TRUE(before.at("lastEnumerationMs").is_null());
  EXPECT_EQ(before.at("uptimeSeconds"), 0u);

  ASSERT_TRUE(call("list_windows").ok);
  // Opened after the listing, so the count of 3 below shows that diagnostics looks at the desktop
  // again and does not reuse the last list.
  ASSERT_TRUE(desktop_->open_window(app_window(9, 100, u"Third")).ok());
  clock_->advance_steady(std::chrono::milliseconds(2999));
  auto after = diagnostics();
  EXPECT_EQ(after.at("visibleWindowCount"), 3u);
  // Whole seconds, never rounded up.
  EXPECT_EQ(after.at("uptimeSeconds"), 2u);
  // The first star goes through what read() returns, the second through the optional, which holds
  // a value because list_windows succeeded above.
  const double stored = **fixture_.app().state<PerformanceState>().last_enumeration_ms.read();
  EXPECT_EQ(after.at("lastEnumerationMs").get<double>(), stored);
  EXPECT_GE(stored, 0.0);
  // Brings the total to exactly 3000 ms, so the uptime steps from 2 to 3.
  clock_->advance_steady(std::chrono::milliseconds(1));
  EXPECT_EQ(diagnostics().at("uptimeSeconds"), 3u);
}

TEST_F(WindowCommandsTest, ATraceEntryRecordedDuringASyncSaysAPreviewIsActive) {
  start(scenario());
  auto* state = fixture_.app().try_state<DesktopState>();
  // Has to come before the sync, so that the registration passes through the wrapper and leaves
  // its trace entry.
  fixture_.app().state<PreviewManager>().attach(
      std::make_shared<TracingThumbnails>(fixture_.app(), state->desktop.thumbnails));
  ASSERT_TRUE(call("sync_previews", {{"rects", {rect("5")}}}).ok);
  record_visibility_trace(fixture_.app(), "compact", "system", "after-sync", "test");

  const auto entries = visibility_trace_snapshot(fixture_.app());
  std::vector<std::pair<std::string, bool>> seen;
  for (const auto& entry : entries) seen.emplace_back(entry.reason, entry.dwm_preview_active);
  // One rectangle gives one registration and so one during-sync entry. The later entry says false
  // although a thumbnail is still live, so the flag must not be read as "some thumbnail exists".
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{{"during-sync", true}, {"after-sync", false}}));
  EXPECT_EQ(desktop_->live_thumbnails().size(), 1u);
}

TEST_F(WindowCommandsTest, WithoutTheNativeWindowScansAndSyncsFailAndRegisterNothing) {
  start(scenario());
  // Makes the main window's native handle unavailable, which both commands need before they touch
  // the desktop.
  fixture_.backend().fail_operation("main", "native_handle", "no surface yet");
  const auto listed = call("list_windows");
  EXPECT_FALSE(listed.ok);
  EXPECT_EQ(listed.body, kNativeWindowUnavailable);
  // A failed scan must not store a time, or diagnostics would report a scan that never finished.
  EXPECT_FALSE(fixture_.app().state<PerformanceState>().last_enumeration_ms.read()->has_value());

  const auto synced = call("sync_previews", {{"rects", {rect("5")}}});
  EXPECT_FALSE(synced.ok);
  EXPECT_EQ(synced.body, kNativeWindowUnavailable);
  EXPECT_TRUE(desktop_->live_thumbnails().empty());
  EXPECT_FALSE(fixture_.app().state<VisibilityTraceState>().dwm_preview_active.load());

  // The same call now works in the same program, so the earlier failure left nothing behind that
  // blocks a later sync.
  fixture_.backend().clear_failures();
  EXPECT_TRUE(call("sync_previews", {{"rects", {rect("5")}}}).ok);
  EXPECT_EQ(desktop_->live_thumbnails().size(), 1u);
}

TEST_F(WindowCommandsTest, ActivationClearsPreviewsAndHandsOverToTheTessal) {
  start(scenario());
  ASSERT_TRUE(call("sync_previews",
                   {{"rects",
                     {{{"hwnd", "5"}, {"x", 0}, {"y", 0}, {"width", 10}, {"height", 10}, {"opacity", 255}}}}})
                  .ok);
  EXPECT_EQ(desktop_->live_thumbnails().size(), 1u);

  const auto refused = call("activate_window", {{"hwnd", "5x"}});
  EXPECT_EQ(refused.body, "The selected window is no longer valid.");
  EXPECT_EQ(desktop_->live_thumbnails().size(), 1u);  // nothing happens before the parse

  // This handle parses but names no window. The previews are cleared before that is found out, so
  // they are gone even though activation fails, and the collapse is not reached.
  const auto gone = call("activate_window", {{"hwnd", "12345"}});
  EXPECT_EQ(gone.body, "That window closed before it could be activated.");
  EXPECT_TRUE(desktop_->live_thumbnails().empty());
  EXPECT_EQ(collapses(), 0u);

  // Window 7 starts minimised, and activating it must still bring it to the foreground.
  const auto done = call("activate_window", {{"hwnd", "7"}});
  ASSERT_TRUE(done.ok) << done.body;
  EXPECT_EQ(done.body, "null");
  EXPECT_EQ(desktop_->foreground_window(), 7);
  // With dockPersistent (the default) the Tessal collapses to its trigger.
  EXPECT_EQ(collapses(), 1u);
}

TEST_F(WindowCommandsTest, ActionsAndPreviewRepliesAsThePageSeesThem) {
  start(scenario());
  // The first call finds 5 in the foreground and minimises it; the second finds it there no
  // longer, does nothing and answers false. Neither case is an error.
  EXPECT_EQ(call("minimize_target_if_foreground", {{"hwnd", "5"}}).body, "true");
  EXPECT_EQ(call("minimize_target_if_foreground", {{"hwnd", "5"}}).body, "false");
  // The scenario has a single monitor, so index 4 is out of range.
  EXPECT_EQ(call("move_target_to_monitor", {{"hwnd", "7"}, {"monitorIndex", 4}}).body,
            "That monitor is no longer connected.");
  // Closing takes the window off the desktop, so the next command on handle 7 reports it as gone.
  EXPECT_EQ(call("close_target", {{"hwnd", "7"}}).body, "null");
  EXPECT_EQ(call("minimize_target", {{"hwnd", "7"}}).body, "That window is no longer open.");

  const auto bad = call("sync_previews", {{"rects", {{{"hwnd", "5"}}}}});
  EXPECT_FALSE(bad.ok);
  EXPECT_EQ(bad.body, "invalid args `rects` for command `sync_previews`: missing field `x`");
  // The page's text is read for repeats: a key given twice in one element is
  // refused, though the parsed value alone would show only the last.
  const std::string element = R"("hwnd":"5","x":0,"y":0,"width":10,"height":10,"opacity":255)";
  // Sent as raw text because a JSON object built in the test could not hold the repeat. The second
  // element carries x as 0 and then as 3.
  EXPECT_EQ(
      fixture_.call_text("sync_previews", R"({"rects":[{)" + element + R"(},{)" + element + R"(,"x":3}]})")
          .body,
      "invalid args `rects` for command `sync_previews`: duplicate field `x`");
  // The rule covers the fields of an element: a repeated `rects` key at the top level is accepted.
  EXPECT_TRUE(fixture_.call_text("sync_previews", R"({"rects":[{)" + element + R"(}],"rects":[]})").ok);
  // Unlike a missing field, a handle that does not parse leaves the call successful; that element
  // alone is answered as not live, with its reason.
  const auto answers =
      call("sync_previews",
           {{"rects", {{{"hwnd", "abc"}, {"x", 0}, {"y", 0}, {"width", 1}, {"height", 1}, {"opacity", 1}}}}});
  ASSERT_TRUE(answers.ok) << answers.body;
  EXPECT_EQ(answers.body, R"([{"hwnd":"abc","live":false,"reason":"Invalid window handle."}])");
  EXPECT_FALSE(fixture_.app().state<VisibilityTraceState>().dwm_preview_active.load());
  EXPECT_EQ(call("clear_previews").body, "null");
}

TEST_F(WindowCommandsTest, TheBuiltInDesktopListsItsApplicationWindows) {
  start(platform::sim::default_scenario());
  const auto reply = call("list_windows");
  ASSERT_TRUE(reply.ok) << reply.body;
  const auto json = nlohmann::json::parse(reply.body);
  std::vector<std::string> titles;
  for (const auto& entry : json.at("windows")) titles.push_back(entry.at("title"));
  // The tool window, the cloaked window and the desktop itself are left out.
  EXPECT_EQ(titles,
            (std::vector<std::string>{"Zorvane release notes \u2014 Mozilla Firefox",
                                      "startup.cpp - zorvane - Visual Studio Code", "Windows PowerShell",
                                      "notes.txt - Notepad", "Spotify Premium", "Task Manager"}));
  EXPECT_FALSE(json.at("windows").at(0).at("iconDataUrl").is_null());
  EXPECT_EQ(nlohmann::json::parse(call("get_monitors").body).size(), 2u);
  // Its windows refuse live thumbnails, so the page keeps their icons.
  const std::string first = json.at("windows").at(0).at("hwnd");
  // Uses the handle text exactly as the listing gave it, so the page can pass it back unchanged.
  // The refusal appears in the element's answer, not as a failed command.
  const auto preview =
      call("sync_previews",
           {{"rects",
             {{{"hwnd", first}, {"x", 0}, {"y", 0}, {"width", 200}, {"height", 150}, {"opacity", 255}}}}});
  ASSERT_TRUE(preview.ok) << preview.body;
  EXPECT_EQ(nlohmann::json::parse(preview.body).at(0).at("live"), false);
  EXPECT_TRUE(desktop_->live_thumbnails().empty());
}

}  // namespace
}  // namespace zorvane::lib
