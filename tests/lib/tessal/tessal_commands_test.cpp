/*
 * Sends the Tessal window the commands its page uses and checks what follows: the reply, the mode
 * and position, the emitted events, the visibility trace and the calls made on a recording
 * desktop. TessalCommands has a program running before each test body, while the Handshake tests
 * start it themselves so that they can prepare the settings file first. Events, trace entries and
 * desktop calls pile up, so tests clear them between steps to see the effect of one command alone.
 * The last test runs on the simulated desktop of the plain program fixture instead.
 */
#include "lib/tessal/tessal_commands.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>

#include "lib/start/startup.hpp"
#include "lib/tessal/tessal_window.hpp"
#include "lib/tessal_fixture.hpp"

namespace zorvane::lib {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::TessalFixture;

class TessalCommands : public ::testing::Test {
 protected:
  // Google Test builds a new fixture object for each test, so no settings, mode or remembered
  // window carries over from another one.
  void SetUp() override { tessal.start(); }
  // Runs the backend's pending work after the command, so that the events and window changes it
  // queued are there for the next check. Tests that use tessal.program.call directly go without
  // this step.
  shell::Reply call(std::string_view command, json args = json::object()) {
    auto reply = tessal.program.call(command, std::move(args));
    tessal.backend().run_pending();
    return reply;
  }
  TessalFixture tessal;
};

TEST_F(TessalCommands, SetWindowModeShowsTheFourModesAndRefusesAnyOtherWord) {
  // Mode words must match exactly: a capital letter is enough to be refused. "hidden" appears in
  // the trace as a state, but it is not a mode that can be asked for.
  for (const char* refused : {"Orbit", "hidden", ""}) {
    auto reply = call("set_window_mode", {{"mode", refused}});
    EXPECT_FALSE(reply.ok);
    EXPECT_THAT(reply.body, HasSubstr("Unknown Zorvane dock mode.")) << refused;
  }
  // A refused word must be turned down before the window is touched, so no operation may have been
  // recorded.
  EXPECT_THAT(tessal.operations(), IsEmpty());
  EXPECT_EQ(tessal.mode(), "compact");

  EXPECT_TRUE(call("set_window_mode", {{"mode", "tessal"}}).ok);
  EXPECT_THAT(tessal.events(), ElementsAre("window-mode:tessal"));
  // The window in front at the moment of opening is remembered. 0x500 is 5 * 256 = 1280, the
  // number that later tests expect in "activate 1280".
  EXPECT_EQ(remembered_window(tessal.app()), WindowHandle{0x500});

  // Compact without a hidden trigger shows the trigger, with no dock-compact.
  tessal.clear();
  EXPECT_TRUE(call("set_window_mode", {{"mode", "compact"}}).ok);
  EXPECT_THAT(tessal.events(), ElementsAre("window-mode:compact"));
}

TEST_F(TessalCommands, SetWindowModeCompactWithAHiddenTriggerParks) {
  tessal.change_settings([](settings::AppSettings& s) { s.trigger_hidden = true; });
  // The program starts in compact, so panel comes first to give the next command something to
  // change.
  call("set_window_mode", {{"mode", "panel"}});
  tessal.clear();
  EXPECT_TRUE(call("set_window_mode", {{"mode", "compact"}}).ok);
  // Parking takes the place of showing, so no window-mode:compact is sent along with it.
  EXPECT_THAT(tessal.events(), ElementsAre("tessal-hidden"));
}

TEST_F(TessalCommands, SwitchingWhileTheTessalHasTheForegroundRemembersNothing) {
  // With its own window in front there is no other application to return to. Remembering itself
  // would later make the Tessal give the foreground to itself.
  tessal.desktop->foreground = tessal.own_handle();
  call("set_window_mode", {{"mode", "tessal"}});
  EXPECT_FALSE(remembered_window(tessal.app()).has_value());
}

TEST_F(TessalCommands, ACloseRequestIsRefusedAndHidesWithTheForegroundGivenBack) {
  show_tessal(tessal.app());
  tessal.clear();
  EXPECT_TRUE(tessal.backend().request_close("main"));
  tessal.backend().run_pending();
  EXPECT_THAT(tessal.events(), ElementsAre("tessal-hidden"));
  EXPECT_THAT(tessal.trace(), ElementsAre("hide_tessal hidden hide-and-restore"));
  // Previews go before the foreground is given back. The target, 1280, is the window 0x500 that
  // show_tessal remembered.
  EXPECT_THAT(tessal.desktop->calls, ElementsAre("previews-cleared", "activate 1280"));
  // The window still counts as visible because hiding moves it away to a parking position and does
  // not unmap it.
  EXPECT_TRUE(tessal.window().visible);
}

TEST_F(TessalCommands, AnExceptionInTheWindowEventHookIsLoggedAndTheProgramRunsOn) {
  const std::vector<std::pair<std::function<void()>, std::string>> throwers{
      {[] { throw std::runtime_error("the desktop went away"); },
       "Handling a window event failed: the desktop went away"},
      {[] { throw 42; }, "Handling a window event failed."}};
  for (const auto& [thrower, logged] : throwers) {
    show_tessal(tessal.app());
    // Hiding on a close request gives the foreground back through the desktop, and that call is
    // where the exception enters the window event hook.
    tessal.desktop->on_activate = thrower;
    EXPECT_TRUE(tessal.backend().request_close("main"));
    tessal.backend().run_pending();
    // Removed again so that the command below runs on a working desktop.
    tessal.desktop->on_activate = nullptr;
    std::ifstream file(tessal.program.log_file());
    // The log keeps growing, so the second round also sees the first round's line. The two cannot
    // be confused: the first has a colon after "failed" where the second has a full stop.
    const std::string log{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    EXPECT_THAT(log, HasSubstr(logged));
    EXPECT_TRUE(call("set_window_mode", {{"mode", "tessal"}}).ok);
    EXPECT_EQ(tessal.mode(), "tessal");
  }
}

TEST_F(TessalCommands, ASecondStartShowsTheTessalWithoutATraceOfItsOwn) {
  // Called directly with an empty request, so this covers what the running program does with a
  // second start and not the hand-over itself.
  on_second_instance(tessal.app(), {});
  EXPECT_THAT(tessal.events(), ElementsAre("window-mode:orbit", "tessal-open"));
  EXPECT_THAT(tessal.trace(), ElementsAre("show_mode orbit show-mode"));
}

TEST_F(TessalCommands, OnlyUserMovesOfTheUnlockedTriggerAreSaved) {
  // Reads the store anew on each call, so a check sees what is saved at that moment.
  auto saved = [&] {
    return std::pair{tessal.store().read_settings().value().trigger_x,
                     tessal.store().read_settings().value().trigger_y};
  };
  const std::pair<std::optional<std::int32_t>, std::optional<std::int32_t>> none;

  // Placing and parking the trigger are the program's own moves.
  call("set_window_mode", {{"mode", "compact"}});
  call("set_trigger_hidden", {{"hidden", true}});
  call("set_trigger_hidden", {{"hidden", false}});
  call("hide_to_tray");
  EXPECT_EQ(saved(), none);
  // A late report of an earlier move of the program is still its own.
  tessal.backend().user_moved("main", {932, 972});
  EXPECT_EQ(saved(), none);

  // This position belongs to no move of the program, so the report is taken for a drag and saved.
  tessal.backend().user_moved("main", {300, 400});
  EXPECT_EQ(saved(), std::pair(std::optional(300), std::optional(400)));
  // Once dragged, a drag back onto a spot the program used is the user's.
  tessal.backend().user_moved("main", {932, 972});
  EXPECT_EQ(saved(), std::pair(std::optional(932), std::optional(972)));
  // Makes 300, 400 the saved position again, so that the cases below can show 310, 410 and 320,
  // 420 leaving it unchanged.
  tessal.backend().user_moved("main", {300, 400});

  call("set_trigger_locked", {{"locked", true}});
  tessal.backend().user_moved("main", {310, 410});
  EXPECT_EQ(saved(), std::pair(std::optional(300), std::optional(400)));

  call("set_trigger_locked", {{"locked", false}});
  // Unlocked again, but in orbit: where the window is moved outside compact says nothing about
  // where the trigger belongs.
  call("set_window_mode", {{"mode", "orbit"}});
  tessal.backend().user_moved("main", {320, 420});
  EXPECT_EQ(saved(), std::pair(std::optional(300), std::optional(400)));
}

TEST_F(TessalCommands, SetTriggerHiddenActsOnTheWindowOnlyInCompact) {
  call("set_window_mode", {{"mode", "orbit"}});
  tessal.clear();
  auto reply = call("set_trigger_hidden", {{"hidden", true}});
  ASSERT_TRUE(reply.ok) << reply.body;
  // The setting is saved and returned at once even though the window is left alone; it takes
  // effect at the next change to compact.
  EXPECT_EQ(json::parse(reply.body).at("triggerHidden"), true);
  EXPECT_THAT(tessal.events(), IsEmpty());
  EXPECT_EQ(tessal.mode(), "orbit");

  call("set_window_mode", {{"mode", "compact"}});  // parks: the trigger is hidden
  tessal.clear();
  call("set_trigger_hidden", {{"hidden", false}});
  // Bringing the trigger back also sends dock-compact, which a plain set_window_mode to compact
  // does not.
  EXPECT_THAT(tessal.events(), ElementsAre("window-mode:compact", "dock-compact"));
  tessal.clear();
  call("set_trigger_hidden", {{"hidden", true}});
  EXPECT_THAT(tessal.events(), ElementsAre("tessal-hidden"));
}

TEST_F(TessalCommands, ResetTriggerPositionCollapsesToTheEdgeUnlessTheTriggerIsHidden) {
  // Any saved position will do here; it has to exist so that the null after the reset proves it
  // was removed.
  tessal.change_settings([](settings::AppSettings& s) {
    s.trigger_x = 5;
    s.trigger_y = 6;
  });
  call("set_window_mode", {{"mode", "panel"}});
  tessal.clear();
  auto reply = call("reset_trigger_position");
  ASSERT_TRUE(reply.ok) << reply.body;
  EXPECT_TRUE(json::parse(reply.body).at("triggerX").is_null());
  EXPECT_THAT(tessal.events(), ElementsAre("window-mode:compact"));
  // With no saved position left, the trigger goes to the default place at the edge and not to the
  // old 5, 6.
  EXPECT_EQ(tessal.window().position, (shell::PhysicalPosition{932, 972}));

  // With a hidden trigger the command still succeeds, but it must not bring anything into view.
  tessal.change_settings([](settings::AppSettings& s) { s.trigger_hidden = true; });
  tessal.clear();
  EXPECT_TRUE(call("reset_trigger_position").ok);
  EXPECT_THAT(tessal.events(), IsEmpty());
}

TEST_F(TessalCommands, MinimizeTracesThenMinimisesAndPassesOnAFailure) {
  call("set_window_mode", {{"mode", "panel"}});
  tessal.clear();
  EXPECT_TRUE(call("minimize_tessal").ok);
  EXPECT_TRUE(tessal.window().minimized);
  EXPECT_THAT(tessal.trace(), ElementsAre("minimize_tessal minimized explicit-minimize-button"));
  EXPECT_THAT(tessal.events(), IsEmpty());
  // Minimising is not a change of mode. The toggle below depends on that, since it shows the
  // Tessal in the mode it still has.
  EXPECT_EQ(tessal.mode(), "panel");

  // A minimised Tessal is shown again in its mode by a toggle.
  toggle_tessal(tessal.app());
  EXPECT_THAT(tessal.events(), ElementsAre("window-mode:panel"));

  // Makes the backend's own operation fail, so the text in the reply shows that the command passes
  // the cause on unchanged.
  tessal.backend().fail_operation("main", "minimize", "The window manager refused.");
  auto reply = call("minimize_tessal");
  EXPECT_FALSE(reply.ok);
  EXPECT_THAT(reply.body, HasSubstr("The window manager refused."));
}

TEST_F(TessalCommands, CancelCollapsesWithAPersistentDockElseHides) {
  show_tessal(tessal.app());
  tessal.clear();
  EXPECT_TRUE(call("cancel_tessal").ok);
  // With the dock persistent, which is the setting at the start, cancelling goes through two steps
  // that each leave an entry: the collapse, then the showing of the compact window.
  EXPECT_THAT(tessal.trace(), ElementsAre("collapse_dock_internal compact collapse-and-restore",
                                          "show_mode compact show-mode"));
  tessal.change_settings([](settings::AppSettings& s) { s.dock_persistent = false; });
  show_tessal(tessal.app());
  tessal.clear();
  EXPECT_TRUE(call("cancel_tessal").ok);
  EXPECT_THAT(tessal.trace(), ElementsAre("hide_tessal hidden hide-and-restore"));
  tessal.clear();
  // dock_persistent is still false here, yet the Tessal collapses and does not hide: this command
  // does not depend on the setting as cancel_tessal does.
  EXPECT_TRUE(call("collapse_dock").ok);
  EXPECT_THAT(tessal.events(), ElementsAre("window-mode:compact", "dock-compact"));
}

TEST_F(TessalCommands, ActivatePreviousWindowReturnsToTheApplicationUsedBefore) {
  // Nothing has been shown yet, so no window is remembered. The command must fail before it moves
  // or collapses anything.
  auto reply = call("activate_previous_window");
  EXPECT_FALSE(reply.ok);
  EXPECT_THAT(reply.body, HasSubstr("No previous application has been captured yet."));
  EXPECT_THAT(tessal.operations(), IsEmpty());

  show_tessal(tessal.app());  // remembers 0x500 only
  tessal.clear();
  EXPECT_TRUE(call("activate_previous_window").ok);
  EXPECT_THAT(tessal.desktop->calls, ElementsAre("previews-cleared", "previews-cleared", "activate 1280"));
  EXPECT_THAT(tessal.events(), ElementsAre("window-mode:compact", "dock-compact"));

  tessal.desktop->activation = make_error("That window closed before it could be activated.");
  reply = call("activate_previous_window");
  EXPECT_FALSE(reply.ok);
  EXPECT_THAT(reply.body, HasSubstr("That window closed before it could be activated."));
  // A failed activation is reported, but the Tessal is not opened again because of it.
  EXPECT_EQ(tessal.mode(), "compact");
}

TEST_F(TessalCommands, ActivatePreviousWindowAfterTwoOpensReturnsToTheEarlierApplication) {
  show_tessal(tessal.app());  // from 0x500
  tessal.desktop->foreground = WindowHandle{0x600};
  show_tessal(tessal.app());  // from 0x600: 0x500 moves to the second slot
  tessal.clear();
  EXPECT_TRUE(call("activate_previous_window").ok);
  // The latest window is 0x600, which would be 1536. The expected 1280 is 0x500 from the second
  // slot, the application used before that one.
  EXPECT_THAT(tessal.desktop->calls, ElementsAre("previews-cleared", "previews-cleared", "activate 1280"));
}

TEST_F(TessalCommands, AfterSwitchingToAWindowTheTessalCollapsesOrHides) {
  show_tessal(tessal.app());
  tessal.clear();
  // The flag chooses between the two ways out: true collapses to the dock, false hides the window
  // altogether.
  collapse_or_hide_after_activation(tessal.app(), true);
  EXPECT_THAT(tessal.events(), ElementsAre("window-mode:compact", "dock-compact"));
  EXPECT_THAT(tessal.trace(),
              ElementsAre("collapse_dock_internal compact collapse", "show_mode compact show-mode"));
  // Placed before and after showing, then once more after the switch.
  EXPECT_EQ(tessal.operations().size(), 8u);
  // There is no activate call: the user has just gone to another window, and giving the foreground
  // back would take them away from it.
  EXPECT_THAT(tessal.desktop->calls, ElementsAre("previews-cleared"));

  show_tessal(tessal.app());
  tessal.clear();
  collapse_or_hide_after_activation(tessal.app(), false);
  EXPECT_THAT(tessal.events(), ElementsAre("tessal-hidden"));
  EXPECT_THAT(tessal.trace(), ElementsAre("hide_tessal hidden hide"));
}

TEST_F(TessalCommands, ReportTessalReadyMeasuresOncePerShow) {
  // A null body means that no measurement is pending. That holds before the first show and again
  // after a report has used up the start time, as the last check of this test confirms.
  EXPECT_EQ(call("report_tessal_ready").body, "null");
  show_tessal(tessal.app());
  auto reply = call("report_tessal_ready");
  ASSERT_TRUE(reply.ok);
  const double latency = json::parse(reply.body).get<double>();
  EXPECT_GE(latency, 0.0);
  // The doubles can be compared exactly because the JSON library writes enough digits for a number
  // to parse back to the same value.
  EXPECT_EQ(*tessal.app().state<PerformanceState>().last_open_ms.read(), latency);
  EXPECT_EQ(call("report_tessal_ready").body, "null");
}

TEST_F(TessalCommands, TheTraceKeepsTheNewest256EntriesInItsKeyOrder) {
  EXPECT_EQ(call("visibility_diagnostics").body, "[]");
  // 257 entries go into room for 256, so number 0 drops out and the reasons run from "1" to "256".
  for (int i = 0; i < 257; ++i)
    record_visibility_trace(tessal.app(), "orbit", "system", std::to_string(i), "x");
  // The plain json type sorts its keys, so the ordered one is needed to see them in the order they
  // were written.
  auto entries = nlohmann::ordered_json::parse(call("visibility_diagnostics").body);
  ASSERT_EQ(entries.size(), 256u);
  EXPECT_EQ(entries.front().at("reason"), "1");
  EXPECT_EQ(entries.back().at("reason"), "256");
  std::vector<std::string> keys;
  for (const auto& item : entries.front().items()) keys.push_back(item.key());
  EXPECT_THAT(keys, ElementsAre("timestampMs", "previousMode", "nextMode", "reason", "inputSource", "visible",
                                "hidden", "minimized", "focused", "dwmPreviewActive",
                                "controllerChordLatched", "command"));
  // Seconds since the epoch would be about a thousand times smaller, so this bound also confirms
  // that the unit is milliseconds.
  EXPECT_GT(entries.front().at("timestampMs").get<std::uint64_t>(), 1'600'000'000'000u);

  // After this the entries can no longer be used normally. Recording then drops the entry without
  // a word and reading gives an empty list, so trouble with the trace does not fail a command.
  TessalFixture::poison(tessal.app().state<VisibilityTraceState>().entries);
  record_visibility_trace(tessal.app(), "orbit", "system", "dropped", "x");
  EXPECT_EQ(call("visibility_diagnostics").body, "[]");
}

TEST_F(TessalCommands, NonVisibilityInputsAreTracedOnlyFromTheirLists) {
  for (const auto& [source, reason] : std::vector<std::pair<const char*, const char*>>{
           {"tray", "advanced-wheel"}, {"Mouse", "advanced-wheel"}, {"mouse", "show-mode"}}) {
    // A pair that is not listed is answered with null and not with an error, so the empty trace is
    // what shows it was ignored. A missing reason is different: that call fails.
    EXPECT_EQ(call("trace_non_visibility_input", {{"inputSource", source}, {"reason", reason}}).body, "null");
  }
  EXPECT_THAT(tessal.trace(), IsEmpty());
  EXPECT_FALSE(call("trace_non_visibility_input", {{"inputSource", "mouse"}}).ok);
  EXPECT_THAT(tessal.trace(), IsEmpty());

  call("trace_non_visibility_input", {{"inputSource", "controller"}, {"reason", "controller-navigation"}});
  const auto entry = visibility_trace_snapshot(tessal.app()).back();
  EXPECT_EQ(entry.command, "no-visibility-command");
  // The input changes nothing about the window, so both modes in the entry are the current one.
  EXPECT_EQ(entry.previous_mode, "compact");
  EXPECT_EQ(entry.next_mode, "compact");
  EXPECT_EQ(entry.input_source, "controller");
}

// The first decision after the page has loaded.
struct Handshake : ::testing::Test {
  // Left unstarted, because some tests have to put a damaged settings file in place before the
  // program reads it.
  TessalFixture tessal;
};

TEST_F(Handshake, FirstRunOpensThePanelForTheTutorial) {
  tessal.start();
  tessal.program.call("frontend_ready");
  // Fresh settings do not have the tutorial marked as seen. The panel opened for it sends no
  // tessal-open, unlike the launcher in the next test.
  EXPECT_THAT(tessal.events(), ElementsAre("window-mode:panel"));
}

TEST_F(Handshake, ATutorialSeenOpensTheLauncher) {
  tessal.start();
  // Changing this after the start is early enough, since the choice is made when frontend_ready
  // arrives.
  tessal.change_settings([](settings::AppSettings& s) { s.tutorial_seen = true; });
  tessal.program.call("frontend_ready");
  EXPECT_THAT(tessal.events(), ElementsAre("window-mode:orbit", "tessal-open"));

  // A reload while open shows the Tessal again in its mode.
  tessal.clear();
  tessal.program.call("frontend_ready");
  EXPECT_THAT(tessal.events(), ElementsAre("window-mode:orbit"));
}

TEST(HandshakeHidden, AHiddenStartParksAtEveryReadyInCompact) {
  // Needs arguments of its own, which the shared fixture above does not pass, so the object is
  // built inside the test.
  TessalFixture tessal({"zorvane", "--hidden"});
  tessal.start();
  tessal.change_settings([](settings::AppSettings& s) { s.tutorial_seen = true; });
  // The second round is a reload. The hidden start is not used up by the first ready, and it wins
  // over the seen tutorial, which would otherwise open the launcher.
  for (int load = 0; load < 2; ++load) {
    tessal.program.call("frontend_ready");
    EXPECT_THAT(tessal.events(), ElementsAre("tessal-hidden"));
    EXPECT_THAT(tessal.trace(), ElementsAre("hide_tessal hidden hide"));
    EXPECT_EQ(tessal.window().position, (shell::PhysicalPosition{-32000, -32000}));
    tessal.clear();
  }
}

TEST_F(Handshake, TheRecoveryNoticeIsGivenOnce) {
  // The folder does not exist before the first start, so it is made here. The broken file has to
  // be there first because settings are read during the start.
  std::filesystem::create_directories(tessal.program.settings_file().parent_path());
  std::ofstream(tessal.program.settings_file()) << "{ not json";
  tessal.start();
  tessal.program.call("frontend_ready");
  auto events = tessal.events();
  // Asserted because the next line reaches for the second event, the notice that follows the
  // window change.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_THAT(events[1], HasSubstr("zorvane-notification:Settings were reset"));
  tessal.clear();
  tessal.program.call("frontend_ready");
  EXPECT_THAT(tessal.events(), ElementsAre("window-mode:panel"));
}

TEST_F(Handshake, DiagnosticsTakesTheNoticeWhenItAsksFirst) {
  std::filesystem::create_directories(tessal.program.settings_file().parent_path());
  std::ofstream(tessal.program.settings_file()) << "{ not json";
  tessal.start();
  // The notice can be taken once, by whichever command asks first. Here diagnostics gets it, so
  // the ready that follows sends just the panel event and a second report holds null.
  auto reply = tessal.program.call("diagnostics");
  ASSERT_TRUE(reply.ok) << reply.body;
  auto report = nlohmann::ordered_json::parse(reply.body);
  std::vector<std::string> keys;
  for (const auto& item : report.items()) keys.push_back(item.key());
  EXPECT_THAT(keys,
              ElementsAre("appVersion", "os", "architecture", "monitorCount", "visibleWindowCount",
                          "fortniteRunning", "hotkeyRegistered", "updaterConfigured", "signingReady",
                          "uptimeSeconds", "lastOpenMs", "lastEnumerationMs", "settingsRecoveryNotice"));
  EXPECT_EQ(report.at("appVersion"), "0.4.2");
  EXPECT_TRUE(report.at("lastOpenMs").is_null());
  EXPECT_THAT(report.at("settingsRecoveryNotice").get<std::string>(), HasSubstr("Settings were reset"));

  tessal.program.call("frontend_ready");
  EXPECT_THAT(tessal.events(), ElementsAre("window-mode:panel"));
  EXPECT_TRUE(json::parse(tessal.program.call("diagnostics").body).at("settingsRecoveryNotice").is_null());

  // The open latency is reported once measured; the tutorial's panel starts no clock.
  EXPECT_EQ(tessal.program.call("report_tessal_ready").body, "null");
  show_tessal(tessal.app());
  tessal.program.call("report_tessal_ready");
  EXPECT_TRUE(json::parse(tessal.program.call("diagnostics").body).at("lastOpenMs").is_number());
}

TEST_F(Handshake, DiagnosticsWithoutTheNativeWindowFailsAndKeepsTheNotice) {
  std::filesystem::create_directories(tessal.program.settings_file().parent_path());
  std::ofstream(tessal.program.settings_file()) << "{ not json";
  tessal.start();
  // The report needs the native window and must fail before it takes the notice; in the other
  // order the notice would be lost with the failed reply.
  tessal.backend().fail_operation("main", "native_handle", "gone");
  auto reply = tessal.program.call("diagnostics");
  EXPECT_FALSE(reply.ok);
  EXPECT_THAT(reply.body, HasSubstr("The Tessal's native window is unavailable."));
  tessal.backend().clear_failures();
  tessal.program.call("frontend_ready");
  // Two events, the window change and the notice, show that the failed call did not use the notice
  // up.
  EXPECT_EQ(tessal.events().size(), 2u);
}

TEST(TessalOnTheSimulatedDesktop, PlacesOnItsMonitorsAndNeverRemembersItself) {
  testing::ProgramFixture program;
  program.start();
  auto& app = program.app();
  show_tessal(app);
  program.backend().run_pending();
  bool sized = false;
  // One matching size among the recorded operations is enough, because their number and order are
  // not the point here.
  for (const auto& op : program.backend().window_operations()) sized = sized || op.argument == "520x520";
  EXPECT_TRUE(sized);
  const auto own = program.backend().window_state("main")->native_handle;
  // Compared as an optional, so an empty memory and another window both pass, and just the
  // Tessal's own handle fails.
  EXPECT_NE(remembered_window(app), std::optional<WindowHandle>(own));
  auto reply = program.call("diagnostics");
  ASSERT_TRUE(reply.ok) << reply.body;
  EXPECT_GE(json::parse(reply.body).at("monitorCount").get<int>(), 1);
  // The built-in desktop's pad is connected and at rest, so nothing is captured.
  EXPECT_EQ(program.call("poll_controller_capture").body,
            R"({"connected":true,"binding":null,"buttons":[]})");
}

}  // namespace
}  // namespace zorvane::lib
