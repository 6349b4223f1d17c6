// The controller's commands, the summon guard shared by every controller
// path, the poll loop over the simulated pads, and the diagnostics export.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "lib/controller/controller_fixture.hpp"
#include "lib/tessal/tessal_window.hpp"

namespace zorvane::lib {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
namespace button = platform::pad_button;
using namespace std::chrono_literals;

constexpr std::uint16_t kChord = button::menu | button::dpad_up;

// Every test gets its own program fixture and its own cycle memory. Polling is driven by hand
// through cycle(), except in the tests that run the poll loop on a thread, so the simulated pads
// and the steady clock change just where a test changes them.
class Controller : public ::testing::Test {
 protected:
  // Stores the chord that kChord spells as a bit mask. The two must stay in step: holding kChord
  // counts as the saved chord until a test stores another binding.
  void SetUp() override {
    tessal().change_settings([](settings::AppSettings& s) { s.controller_summon_binding = "menu+dpad-up"; });
  }
  testing::TessalFixture& tessal() { return fixture.tessal; }
  nlohmann::json diagnostics() { return nlohmann::json::parse(fixture.call("controller_diagnostics").body); }
  // Expects a successful reply whose body is a JSON string. The check on ok does not stop the
  // test, so a failure message that is not JSON makes the parse throw after it.
  std::string answer(std::string_view command) {
    auto reply = fixture.call(command);
    EXPECT_TRUE(reply.ok) << reply.body;
    return nlohmann::json::parse(reply.body).get<std::string>();
  }
  // Runs one poll, then the backend's pending work on this thread, so that a toggle handed to the
  // main loop has taken effect before a test looks at the mode or the trace.
  void cycle() {
    EXPECT_TRUE(run_controller_cycle(fixture.app(), memory));
    tessal().backend().run_pending();
  }

  testing::ControllerFixture fixture;
  // Shared by all cycles of one test. It carries the copied settings and their revision from cycle
  // to cycle, so replacing it midway would make the next cycle copy the settings anew.
  ControllerCycleMemory memory;
};

TEST_F(Controller, TheGuardSpansThePollThreadAndBothSummonCommands) {
  auto& app = fixture.app();
  EXPECT_TRUE(fixture.call("controller_summon").ok);
  // The guard measures from this instant. It is kept to show below that a swallowed toggle does
  // not move it.
  const auto first = fixture.last_toggle();
  EXPECT_EQ(tessal().mode(), "orbit");
  EXPECT_THAT(tessal().trace(), ElementsAre("toggle_tessal_from_controller orbit saved-controller-chord",
                                            "show_mode orbit show-mode"));
  tessal().clear();

  // One nanosecond short of the guard's 350 ms. In this window both the web summon and a fresh
  // native chord are swallowed.
  fixture.clock->advance_steady(349'999'999ns);
  // The web view is told its summon was handled even though the guard drops the toggle. The trace
  // then holds the web summon's own entry naming compact, the mode it would have led to, while the
  // mode stays orbit.
  EXPECT_EQ(answer("controller_web_summon"), kWebSummonHandled);
  fixture.hold(2, kChord);
  cycle();
  EXPECT_EQ(fixture.last_toggle(), first);
  EXPECT_EQ(tessal().mode(), "orbit");
  EXPECT_THAT(tessal().trace(), ElementsAre("controller_web_summon compact webview-controller-fallback"));
  tessal().clear();

  // The chord is still held, so only a release and a new press fire again.
  fixture.clock->advance_steady(1ns);
  // The guard is now exactly over, at 349,999,999 ns + 1 ns, yet nothing fires, because the chord
  // went down during the guarded time and has not been released since.
  cycle();
  EXPECT_THAT(tessal().trace(), IsEmpty());
  fixture.hold(2, 0);
  cycle();
  fixture.hold(2, kChord);
  cycle();
  // A toggle at exactly 350 ms passes, so the boundary belongs to the allowed side. It also shows
  // that the attempts at 349,999,999 ns did not restart the guard, since just 1 ns has passed
  // after them.
  EXPECT_EQ(fixture.last_toggle(), first.value() + 350ms);
  EXPECT_EQ(tessal().mode(), "compact");
  // Only the first entry is compared, because a change to compact also records the collapse and
  // the mode change after it.
  EXPECT_EQ(tessal().trace().front(), "toggle_tessal_from_controller compact saved-controller-chord");

  // A clock read earlier than the stored instant counts as no time at all.
  fixture.clock->set_steady(first.value());
  tessal().clear();
  toggle_tessal_from_controller(app);
  EXPECT_THAT(tessal().trace(), IsEmpty());
}

TEST_F(Controller, APoisonedGuardIgnoresEveryToggleWithoutATrace) {
  // With the guard's stored instant poisoned, waiting does not help: the second summon comes 10 s
  // later, far beyond the 350 ms, and is dropped like the first.
  testing::TessalFixture::poison(fixture.runtime().last_controller_toggle);
  fixture.call("controller_summon");
  fixture.clock->advance_steady(10s);
  fixture.call("controller_summon");
  EXPECT_EQ(answer("controller_web_summon"), kWebSummonHandled);
  // The one entry comes from the web summon itself, which writes it whatever the guard decides. It
  // names orbit as the next mode although the mode remains compact.
  EXPECT_THAT(tessal().trace(), ElementsAre("controller_web_summon orbit webview-controller-fallback"));
  EXPECT_EQ(tessal().mode(), "compact");
}

// The command toggles from compact to orbit with the summon setting off and a capture running, so
// neither is a condition for an explicit summon.
TEST_F(Controller, ControllerSummonIgnoresTheSettingsAndTheCaptureFlag) {
  tessal().change_settings([](settings::AppSettings& s) { s.controller_summon = false; });
  fixture.call("set_controller_capture", {{"active", true}});
  fixture.call("controller_summon");
  EXPECT_EQ(tessal().mode(), "orbit");
}

TEST_F(Controller, TheWebPadIsShownOnlyWhileNoXInputPadAnswers) {
  // Longer than the 128 characters that are kept of a reported name, so the status must show it
  // cut.
  const std::string long_name(200, 'n');
  fixture.call("report_web_controller", {{"name", long_name}});
  auto status = diagnostics();
  EXPECT_EQ(status.at("connected"), true);
  EXPECT_EQ(status.at("controllerName"), std::string(128, 'n'));
  EXPECT_EQ(status.at("backend"), "WebView Gamepad API");
  // A pad known through the web view is shown by name alone; its buttons are not part of the
  // status.
  EXPECT_EQ(status.at("liveButtons"), nlohmann::json::array());
  EXPECT_EQ(status.at("savedChord"), "menu+dpad-up");

  // 128 characters, not bytes: "é" takes two bytes, "𝄞" four.
  std::string wide;
  for (int i = 0; i < 100; ++i) wide += "é";
  for (int i = 0; i < 40; ++i) wide += "𝄞";
  fixture.call("report_web_controller", {{"name", wide}});
  // The name has 140 characters, and the first 128 are 100 of "é" and 28 of "𝄞", together 200 +
  // 112 = 312 bytes. A limit counted in bytes would have stopped after 64 of "é".
  std::string expected;
  for (int i = 0; i < 100; ++i) expected += "é";
  for (int i = 0; i < 28; ++i) expected += "𝄞";
  EXPECT_EQ(diagnostics().at("controllerName"), expected);

  // Once a cycle has seen a native pad, it replaces the web pad in the status, and web summons are
  // ignored. Pad indexes start at 0 while the shown names start at 1.
  fixture.hold(0, button::a);
  cycle();
  status = diagnostics();
  EXPECT_EQ(status.at("controllerName"), "XInput Controller 1");
  EXPECT_EQ(status.at("backend"), "XInput");
  EXPECT_EQ(answer("controller_web_summon"), kWebSummonIgnored);

  // An empty answer means that no pad is connected in this slot, unlike hold(0, 0), which is a
  // connected pad with nothing pressed.
  fixture.pads().set_pad(0, {});
  cycle();
  // A report without a name takes the web pad away. Without it the long name reported earlier
  // would come back now that the native pad is gone.
  fixture.call("report_web_controller", nlohmann::json::object());
  status = diagnostics();
  EXPECT_EQ(status.at("connected"), false);
  EXPECT_EQ(status.at("controllerName"), "No controller detected");
  EXPECT_EQ(status.at("backend"), "None");
  // A name of the wrong type is an error, not the same as a missing name.
  EXPECT_FALSE(fixture.call("report_web_controller", {{"name", 5}}).ok);
  EXPECT_THAT(tessal().trace(), IsEmpty());
}

TEST_F(Controller, APadThePollHasNotSeenYetStillOwnsTheController) {
  // A connected pad with no button pressed, and no cycle run. The web summon asks the pads itself
  // and so is ignored, while the diagnostics still show the status of before any poll.
  fixture.hold(3, 0);
  EXPECT_EQ(answer("controller_web_summon"), kWebSummonIgnored);
  EXPECT_EQ(diagnostics().at("connected"), false);
  EXPECT_THAT(tessal().trace(), IsEmpty());
}

TEST_F(Controller, AnArmedTestIsConsumedOnceByTheWebOrTheNativeChord) {
  fixture.call("test_controller_shortcut");
  EXPECT_EQ(diagnostics().at("lastTestResult"), kTestArmedText);
  // The armed test swallows this summon: the mode stays compact and no trace is written. The guard
  // is not started either, because the next web summon toggles at once without the clock moving.
  EXPECT_EQ(answer("controller_web_summon"), kWebTestPassedReply);
  EXPECT_EQ(diagnostics().at("lastTestResult"), kWebTestPassedStatus);
  EXPECT_EQ(tessal().mode(), "compact");
  EXPECT_THAT(tessal().trace(), IsEmpty());
  EXPECT_EQ(answer("controller_web_summon"), kWebSummonHandled);
  EXPECT_EQ(tessal().mode(), "orbit");

  fixture.call("test_controller_shortcut");
  // Puts the guard of the summon above behind us, so that the unchanged orbit mode below can be
  // put down to the armed test and not to the guard.
  fixture.clock->advance_steady(1s);
  tessal().clear();
  fixture.hold(1, kChord);
  cycle();
  // The text names the saved chord and is written by the native path, which differs from the web
  // view's passed status above.
  EXPECT_EQ(diagnostics().at("lastTestResult"), "Passed: menu+dpad-up was detected globally through XInput.");
  EXPECT_FALSE(fixture.runtime().test_armed.load());
  EXPECT_EQ(tessal().mode(), "orbit");
  EXPECT_THAT(tessal().trace(), IsEmpty());
  // The result outlives the polls that follow.
  cycle();
  EXPECT_EQ(diagnostics().at("lastTestResult"), "Passed: menu+dpad-up was detected globally through XInput.");
}

TEST_F(Controller, PollCaptureTakesTheLowestPadHoldingAWholeChordAndEveryHeldButton) {
  // With no pad connected the reply still carries all its keys, in this order, since the body is
  // compared as text.
  EXPECT_EQ(fixture.call("poll_controller_capture").body,
            R"({"connected":false,"binding":null,"buttons":[]})");
  // Menu alone on pad 0 is no chord, so pad 1 is the lowest pad with a whole one and wins over pad
  // 2. The buttons are the union over all pads in rising order: 9 is menu, 5 the right bumper and
  // 12 dpad-up.
  fixture.hold(0, button::menu);
  fixture.hold(1, button::menu | button::right_bumper);
  fixture.hold(2, button::menu | button::dpad_up);
  EXPECT_EQ(fixture.call("poll_controller_capture").body,
            R"({"connected":true,"binding":"menu+right-bumper","buttons":[5,9,12]})");
  // The buttons are the web view's standard gamepad numbers, so a pad the web view cannot see
  // still confirms (A) and cancels (B) in the recorder.
  fixture.hold(1, button::menu | button::a);
  // Menu with A is no chord, so pad 1 drops out and pad 2 decides. It holds both menu+dpad-up and
  // menu+view, and dpad-up is the one reported. A comes from pad 1 as 0; B, Y and view add 1, 3
  // and 8.
  fixture.hold(2, button::menu | button::dpad_up | button::b | button::y | button::view);
  EXPECT_EQ(fixture.call("poll_controller_capture").body,
            R"({"connected":true,"binding":"menu+dpad-up","buttons":[0,1,3,8,9,12]})");
  fixture.hold(0, 0);
  fixture.hold(1, 0);
  // Without menu nothing is a chord, even though dpad-down or the sticks are held, so the binding
  // is null while the buttons are still listed. Pads 0 and 1 stay connected with nothing pressed.
  fixture.hold(2, button::x | button::left_bumper | button::left_stick | button::right_stick |
                      button::dpad_down | button::dpad_left | button::dpad_right);
  EXPECT_EQ(fixture.call("poll_controller_capture").body,
            R"({"connected":true,"binding":null,"buttons":[2,4,10,11,13,14,15]})");
}

TEST_F(Controller, SavingTheChordSwitchesCaptureOffAndRefusesNamesOutsideTheEleven) {
  // An empty name and a name in the wrong case: "menu+view" is accepted further down, so the names
  // are compared with their case.
  for (const char* refused : {"", "Menu+View"}) {
    // Capture is switched on again for each refused name, so the check at the end of the loop
    // shows that a refused save ends the capture too.
    fixture.call("set_controller_capture", {{"active", true}});
    auto reply = fixture.call("set_controller_summon_binding", {{"binding", refused}});
    EXPECT_FALSE(reply.ok) << refused;
    EXPECT_EQ(reply.body, "Controller shortcut is not a supported Options/Menu chord.");
    EXPECT_EQ(tessal().store().read_settings().value().controller_summon_binding, "menu+dpad-up");
    EXPECT_FALSE(fixture.app().state<ControllerCaptureState>().active.load());
  }
  // Both switches are turned off first, so that the reply can show that saving a chord turns the
  // controller and its summon on again.
  tessal().change_settings([](settings::AppSettings& s) {
    s.controller_enabled = false;
    s.controller_summon = false;
  });
  auto reply = fixture.call("set_controller_summon_binding", {{"binding", "menu+view"}});
  ASSERT_TRUE(reply.ok) << reply.body;
  const auto stored = nlohmann::json::parse(reply.body);
  EXPECT_EQ(stored.at("controllerSummonBinding"), "menu+view");
  EXPECT_EQ(stored.at("controllerEnabled"), true);
  EXPECT_EQ(stored.at("controllerSummon"), true);
  // A missing binding and a capture flag that is not a boolean are refused as arguments.
  EXPECT_FALSE(fixture.call("set_controller_summon_binding", nlohmann::json::object()).ok);
  EXPECT_FALSE(fixture.call("set_controller_capture", {{"active", "yes"}}).ok);
}

TEST_F(Controller, APoisonedStatusGivesTheDefaultAndNeverFailsACommand) {
  // The armed flag lives beside the status and not in it, so the last web summon still finds the
  // test armed and passes it, while the diagnostics fall back to a status without any test result.
  testing::TessalFixture::poison(fixture.runtime().status);
  fixture.call("test_controller_shortcut");
  cycle();
  const auto status = diagnostics();
  EXPECT_EQ(status.at("lastTestResult"), nullptr);
  EXPECT_EQ(status.at("savedChord"), "menu+dpad-up");
  EXPECT_EQ(answer("controller_web_summon"), kWebTestPassedReply);
}

// Reads in binary mode so that line endings reach the comparison as they were written. A file that
// cannot be opened gives an empty string.
std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(Controller, ExportOfAFreshProcessMatchesItsGoldenText) {
  // Nothing has been polled or toggled, so the visibility list is empty. The text is compared byte
  // for byte: key order, two-space indentation and the missing newline at the end are all part of
  // the format.
  const auto path = tessal().program.root() / "diagnostics.json";
  ASSERT_TRUE(fixture.call("export_visibility_diagnostics", {{"path", path.string()}}).ok);
  EXPECT_EQ(read_text(path), R"({
  "appVersion": "0.4.2",
  "visibility": [],
  "controller": {
    "connected": false,
    "controllerName": "No controller detected",
    "backend": "None",
    "liveButtons": [],
    "capturedChord": null,
    "savedChord": "menu+dpad-up",
    "neutral": true,
    "latched": false,
    "lastTestResult": null
  }
})");
}

TEST_F(Controller, ExportHoldsTheTraceAndTheStatusAndReplacesAWholeFile) {
  // The window's title is there to be looked for in the export, which must not carry the titles of
  // the user's windows.
  ASSERT_TRUE(
      fixture.pads().open_window({.handle = 0x777, .process_id = 4100, .title = u"Secret plans.docx"}).ok());
  fixture.hold(1, kChord);
  cycle();
  const auto path = tessal().program.root() / "report.txt";
  // The old file is filled with 20,000 bytes. A write that replaced just its beginning would leave
  // x's behind the closing brace, which both the parse and the check of the last character would
  // catch. The temporary stream is closed at the end of this statement, before the export.
  std::ofstream(path) << std::string(20000, 'x');
  ASSERT_TRUE(fixture.call("export_visibility_diagnostics", {{"path", path.string()}}).ok);
  const std::string text = read_text(path);
  // The ordered variant keeps the keys as they stand in the file. The plain nlohmann::json sorts
  // them, and the key order checked below would be lost.
  const auto report = nlohmann::ordered_json::parse(text);
  ASSERT_FALSE(report.at("visibility").empty());
  std::vector<std::string> keys;
  for (const auto& [key, value] : report.at("visibility").front().items()) keys.push_back(key);
  EXPECT_THAT(keys, ElementsAre("timestampMs", "previousMode", "nextMode", "reason", "inputSource", "visible",
                                "hidden", "minimized", "focused", "dwmPreviewActive",
                                "controllerChordLatched", "command"));
  EXPECT_EQ(report.at("visibility").front().at("reason"), "saved-controller-chord");
  EXPECT_EQ(report.at("controller").at("controllerName"), "XInput Controller 2");
  EXPECT_EQ(report.at("controller").at("savedChord"), "menu+dpad-up");
  EXPECT_EQ(text.back(), '}');
  EXPECT_THAT(text, Not(HasSubstr("Secret")));
  // The folder the report is written to must not show up in the report itself.
  EXPECT_THAT(text, Not(HasSubstr(tessal().program.root().string())));
}

TEST_F(Controller, AnExportThatCannotBeWrittenSaysWhyWithTheSystemsText) {
  // The parent folder does not exist, and the export does not create it.
  auto reply = fixture.call("export_visibility_diagnostics",
                            {{"path", (tessal().program.root() / "missing" / "d.json").string()}});
  EXPECT_FALSE(reply.ok);
#if defined(_WIN32)
  // The system's own text for a missing folder, which Wine words its own way.
  EXPECT_THAT(reply.body, ::testing::AllOf(::testing::StartsWith("Diagnostics could not be exported: "),
                                           ::testing::EndsWith(" (os error 3)")));
#else
  EXPECT_EQ(reply.body, "Diagnostics could not be exported: No such file or directory (os error 2)");
#endif

  // The folder exists this time, and the write itself is made to fail, so the message must carry
  // the write's error and not one from opening the file.
  fixture.files->inject({platform::testing::FileOperation::write, ENOSPC});
  reply = fixture.call("export_visibility_diagnostics",
                       {{"path", (tessal().program.root() / "d.json").string()}});
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.body, "Diagnostics could not be exported: No space left on device (os error 28)");
  EXPECT_FALSE(fixture.call("export_visibility_diagnostics", nlohmann::json::object()).ok);

  // A pipe or a device is no file to export to, whether or not someone reads it
  // (a FIFO and /dev/null are POSIX files).
#if !defined(_WIN32)
  const auto pipe = tessal().program.root() / "pipe.json";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // Opened without blocking, because a plain open for reading waits until a writer appears and
  // would hang the test. With a reader present a writer could open the pipe, so the refusal has to
  // come from the kind of file.
  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  for (const std::string& path : {pipe.string(), std::string("/dev/null")}) {
    reply = fixture.call("export_visibility_diagnostics", {{"path", path}});
    EXPECT_FALSE(reply.ok) << path;
    EXPECT_EQ(reply.body, "Diagnostics could not be exported: That path is not a regular file.") << path;
  }
  ::close(reader);
#endif
}

// The callback runs after each poll and ends the loop by returning false. Polls 1, 3 and 5 see the
// chord pressed at 0, 400 and 800 ms, and polls 2, 4 and 6 see it released. Each press is 400 ms
// after the last, past the 350 ms guard, which gives three toggles: orbit, compact, orbit.
TEST_F(Controller, ThePollLoopTogglesThroughTheMainLoopInOrder) {
  fixture.hold(0, kChord);
  int pauses = 0;
  std::atomic<bool> ended{false};
  std::thread poll([&] {
    controller_poll_thread_main(fixture.app().weak(), {[&](std::chrono::milliseconds) {
                                  // Release, press again after the guard.
                                  ++pauses;
                                  fixture.clock->advance_steady(200ms);
                                  fixture.hold(0, pauses % 2 == 0 ? kChord : 0);
                                  return pauses < 6;
                                }});
    ended = true;
  });
  // This thread plays the main loop, so it has to run the backend's work while the poll thread
  // goes on. The second run after the join picks up whatever was posted last.
  EXPECT_TRUE(tessal().backend().run_until([&] { return ended.load(); }));
  poll.join();
  tessal().backend().run_pending();
  EXPECT_THAT(
      tessal().trace(),
      ElementsAre("toggle_tessal_from_controller orbit saved-controller-chord", "show_mode orbit show-mode",
                  "toggle_tessal_from_controller compact saved-controller-chord",
                  "collapse_dock_internal compact collapse-and-restore", "show_mode compact show-mode",
                  "toggle_tessal_from_controller orbit saved-controller-chord", "show_mode orbit show-mode"));
}

TEST_F(Controller, WithNoPadThePollOnlyLooksForOneAndAChordHeldWhenItIsPluggedInFires) {
  // Polls: none, plugged in holding the chord, held, unplugged.
  std::vector<std::chrono::milliseconds> pauses;
  std::atomic<bool> ended{false};
  std::thread poll([&] {
    controller_poll_thread_main(fixture.app().weak(), {[&](std::chrono::milliseconds pause) {
                                  // The pause handed in is chosen from the poll just made: the
                                  // first finds no pad, the second and third find pad 2, and the
                                  // fourth finds it gone. That gives search, poll, poll, search.
                                  // The chord stays down for two polls and fires once.
                                  pauses.push_back(pause);
                                  if (pauses.size() == 1) fixture.hold(2, kChord);
                                  if (pauses.size() == 3) fixture.pads().set_pad(2, {});
                                  return pauses.size() < 4;
                                }});
    ended = true;
  });
  EXPECT_TRUE(tessal().backend().run_until([&] { return ended.load(); }));
  poll.join();
  tessal().backend().run_pending();
  EXPECT_THAT(pauses, ElementsAre(kControllerSearchPause, kControllerPollPause, kControllerPollPause,
                                  kControllerSearchPause));
  EXPECT_THAT(tessal().trace(), ElementsAre("toggle_tessal_from_controller orbit saved-controller-chord",
                                            "show_mode orbit show-mode"));
}

TEST_F(Controller, ACycleCopiesTheSummonSettingsOnlyAfterAStore) {
  cycle();
  ASSERT_TRUE(memory.settings_revision);
  EXPECT_EQ(memory.settings.binding, "menu+dpad-up");
  // Unchanged settings are not read again: a marked copy survives the cycle.
  memory.settings.binding = "menu+left-stick";
  // The store still holds menu+dpad-up. That menu+left-stick summons now shows that the cycle
  // matches against its own copy.
  fixture.hold(1, button::menu | button::left_stick);
  cycle();
  EXPECT_EQ(memory.settings.binding, "menu+left-stick");
  EXPECT_EQ(tessal().mode(), "orbit");
  fixture.hold(1, 0);
  cycle();
  // Moves past the guard, so that the old chord's failure to summon below comes from the new
  // setting alone.
  fixture.clock->advance_steady(1s);
  // A store is seen on the next cycle: the new chord summons, the old does not.
  tessal().change_settings([](settings::AppSettings& s) { s.controller_summon_binding = "menu+view"; });
  fixture.hold(1, kChord);
  cycle();
  EXPECT_EQ(memory.settings.binding, "menu+view");
  EXPECT_EQ(tessal().mode(), "orbit");
  // Menu stays down from the old chord to the new one. No full release is needed, since menu+view
  // was not complete in the cycle before.
  fixture.hold(1, button::menu | button::view);
  cycle();
  EXPECT_EQ(tessal().mode(), "compact");
}

TEST_F(Controller, APoisonedSettingsLockEndsThePollThreadAloneAndKeepsTheLastStatus) {
  fixture.hold(2, button::a);
  cycle();
  std::atomic<int> polls{0};
  std::thread poll([&] {
    // The settings are poisoned after the second poll, and the third ends the thread before it
    // reaches the callback, so the count stays at 2. The bound of 100 makes a loop that does not
    // end fail the count instead of hanging the join.
    controller_poll_thread_main(fixture.app().weak(), {[&](std::chrono::milliseconds) {
                                  if (++polls == 2)
                                    settings::SettingsStoreTestAccess::poison_settings(tessal().store());
                                  fixture.hold(2, 0);
                                  return polls < 100;
                                }});
  });
  poll.join();
  EXPECT_EQ(polls.load(), 2);
  // The name and the empty buttons come from the second poll, the last one that worked; button A
  // from the cycle before the thread is already gone.
  EXPECT_EQ(fixture.runtime().status.read()->controller_name, "XInput Controller 3");
  EXPECT_THAT(fixture.runtime().status.read()->live_buttons, IsEmpty());
  // These two commands go on working without the settings.
  EXPECT_TRUE(fixture.call("poll_controller_capture").ok);
  EXPECT_TRUE(fixture.call("report_web_controller", {{"name", "Pad"}}).ok);
  // Answered, with the settings' own failure where the Tessal needs them.
  EXPECT_FALSE(fixture.call("controller_summon").body.empty());
}

TEST(ControllerThread, StartsOnceInSetupWhateverTheSettingsAndARefusalIsLogged) {
  {
    testing::ProgramFixture program;
    std::filesystem::create_directories(program.settings_file().parent_path());
    // The settings are in place before the program starts, so it starts with the controller
    // switched off and must still start its one thread.
    std::ofstream(program.settings_file()) << R"({"schemaVersion":4,"controllerEnabled":false})";
    program.start();
    EXPECT_EQ(program.started_threads().size(), 1u);
  }
  testing::ProgramFixture program;
  auto options = program.options();
  // The refusal does not end the start: the program goes on and leaves the reason in its log.
  options.start_thread = [](std::function<void()>) -> Status {
    return make_error("Resource temporarily unavailable");
  };
  program.start(std::move(options));
  EXPECT_THAT(
      read_text(program.log_file()),
      HasSubstr("[error] The controller poll thread could not be started: Resource temporarily unavailable"));
}

}  // namespace
}  // namespace zorvane::lib

namespace zorvane::lib {
namespace {

// A native edge and a web summon race for one armed test: whichever wins, the
// test passes exactly once, and the loser goes on as a summon.
TEST(ControllerRace, AnArmedTestIsConsumedExactlyOnceByANativeEdgeOrAWebSummon) {
  testing::ControllerFixture fixture;
  auto& app = fixture.app();
  auto& runtime = fixture.runtime();
  // The chord is handed straight to the cycle, and the fixture's own pads stay empty. If one of
  // them answered, the web summon would be ignored and there would be no race.
  controller::PadAnswers chord{};
  chord[0] = platform::PadState{};
  chord[0]->buttons = kChord;
  for (int round = 0; round < 40; ++round) {
    {
      // Clears the result of the round before, which could otherwise pass for a native success in
      // this one. The inner block ends the write lock before the test is armed.
      auto status = runtime.status.write();
      *status = default_controller_status();
    }
    test_controller_shortcut(app);
    std::atomic<bool> polled{false};
    std::thread poll([&] {
      // A fresh memory each round makes the held chord count as newly pressed without a release in
      // between.
      ControllerCycleMemory memory;
      EXPECT_TRUE(run_controller_cycle(app, memory, chord));
      polled = true;
    });
    const std::string web = controller_web_summon(app);
    EXPECT_TRUE(fixture.tessal.backend().run_until([&] { return polled.load(); }));
    poll.join();
    fixture.tessal.backend().run_pending();
    const auto last = runtime.status.read()->last_test_result;
    const bool web_passed = web == kWebTestPassedReply;
    const bool native_passed =
        last == controller::xinput_test_passed_text(
                    fixture.tessal.store().read_settings().value().controller_summon_binding);
    // Two booleans that differ mean exactly one winner: both equal would be a test passed twice or
    // not at all.
    EXPECT_NE(web_passed, native_passed)
        << "round " << round << ": " << web << " / " << last.value_or("null");
    EXPECT_FALSE(runtime.test_armed.load());
    // The loser may have toggled the Tessal, so the guard has to run out before the next round.
    fixture.clock->advance_steady(1s);
  }
}

}  // namespace
}  // namespace zorvane::lib
