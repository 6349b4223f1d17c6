// The tray icon and its menu on the headless shell: what is built, what each
// icon event and menu choice does, and a tray that cannot be built.

#include "lib/tray/tray_menu.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "lib/file_text.hpp"
#include "lib/shortcut_fixture.hpp"
#include "lib/start/setup.hpp"

namespace zorvane::lib::testing {
namespace {

using shell::TrayButtonState;
using shell::TrayIconEvent;
using shell::TrayIconEventKind;
using shell::TrayMouseButton;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Starts the program on a headless shell with a simulated desktop, plays tray icon events and menu
// choices into it, and checks the resulting trace, events, notices, settings, log and exit code.
// TrayFixture starts the program and clears the records, so a test sees only what its own actions
// cause. Handing over an event is not enough: the pending work has to run before a result is read,
// which icon() and choose() do themselves. Tests that replace start options, such as the process
// launcher or the backend, use TessalFixture directly. The count helper moves on by one character
// after a match, so overlapping matches count too.
std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

settings::AppSettings saved_with_hotkey(bool enabled) {
  auto s = settings::default_settings();
  s.hotkey_enabled = enabled;
  return s;
}

class TrayFixture : public ShortcutFixture {
 public:
  // Registers the two listeners first and clears afterwards, so neither the start nor the
  // registration shows up in a test's trace or events. A failed ASSERT leaves only this helper,
  // not the calling test, and then the clearing is skipped too.
  void start_tray(const settings::AppSettings& before = settings::default_settings(),
                  platform::sim::Scenario scenario = shortcut_desktop()) {
    start_with(before, std::move(scenario));
    for (const char* event : {"navigate", "tray-check-update"}) {
      auto listened = program.call("event.listen", nlohmann::json{{"event", event}, {"handler", 50}});
      ASSERT_TRUE(listened.ok) << listened.body;
    }
    clear();
  }
  // The state defaults to released because that is the half of a click the tray acts on; a press
  // has to be asked for.
  void icon(TrayIconEventKind kind, TrayMouseButton button,
            TrayButtonState state = TrayButtonState::released) {
    ASSERT_TRUE(backend().deliver_tray_icon_event(TrayIconEvent{kind, button, state}));
    backend().run_pending();
  }
  // Requires the backend to accept the id, so it fits tests with a built tray. A tray that failed
  // to build is tested through choose_tray_item directly, which answers false there.
  void choose(const std::string& id) {
    ASSERT_TRUE(backend().choose_tray_item(id));
    backend().run_pending();
  }
  // Keeps the notification events and cuts off their prefix, which is 21 characters with the
  // colon: "zorvane-notification:Global shortcut enabled." becomes "Global shortcut enabled.".
  // Events of other kinds are skipped.
  std::vector<std::string> notices() {
    std::vector<std::string> out;
    for (const auto& event : events())
      if (event.rfind("zorvane-notification:", 0) == 0) out.push_back(event.substr(21));
    return out;
  }
};

TEST(Tray, IsBuiltWithTheMenuInOrderTheManifestIconAndTheTooltip) {
  TrayFixture f;
  f.start_tray();
  const auto tray = f.backend().tray();
  ASSERT_TRUE(tray.menu.has_value());
  ASSERT_TRUE(tray.icon.has_value());
  std::vector<std::pair<std::string, std::string>> menu;
  for (const auto& item : tray.menu->items) {
    EXPECT_TRUE(item.enabled) << item.id;
    EXPECT_FALSE(item.accelerator.has_value()) << item.id;
    // Separators are listed as "-" whatever id they carry, so the expected list does not depend on
    // how they are named.
    menu.emplace_back(item.separator ? "-" : item.id, item.text);
  }
  // ElementsAre compares order as well as content, so moving an entry in the menu means moving it
  // here.
  EXPECT_THAT(menu, ElementsAre(std::pair<std::string, std::string>{"open", "Open Kalvero"},
                                std::pair<std::string, std::string>{"settings", "Open Settings"},
                                std::pair<std::string, std::string>{"hotkey", "Enable / Disable Hotkey"},
                                std::pair<std::string, std::string>{"reset_hotkey",
                                                                    "Reset Shortcut to Ctrl + Alt + Space"},
                                std::pair<std::string, std::string>{"-", ""},
                                std::pair<std::string, std::string>{"update", "Check for Updates"},
                                std::pair<std::string, std::string>{"restart", "Restart"},
                                std::pair<std::string, std::string>{"-", ""},
                                std::pair<std::string, std::string>{"quit", "Quit Zorvane"}));
  EXPECT_EQ(tray.items.size(), 9u);  // each entry was created on its own before the menu

  const auto& manifest_icon = f.app().context().window_icon;
  ASSERT_TRUE(manifest_icon.has_value());
  EXPECT_EQ(tray.icon->icon.width, 32u);
  EXPECT_EQ(tray.icon->icon.height, 32u);
  // Compares the pixels with the icon the program loaded, not with a copy kept in the test, so new
  // artwork of the same size needs no change here.
  EXPECT_EQ(tray.icon->icon.rgba, manifest_icon->rgba);
  EXPECT_EQ(tray.icon->tooltip, "Zorvane");
  // Left clicks must not open the menu, since a left release toggles the window instead.
  EXPECT_FALSE(tray.icon->menu_on_left_click);

  // The menu opens on a right release only.
  f.icon(TrayIconEventKind::click, TrayMouseButton::left);
  EXPECT_EQ(f.backend().tray().menu_shown, 0);
  f.icon(TrayIconEventKind::click, TrayMouseButton::right);
  EXPECT_EQ(f.backend().tray().menu_shown, 1);
}

// An empty trace or events list is a real expectation: the action must cause nothing at all.
// mode_after is the window mode once the pending work has run.
struct HandlerCase {
  const char* name;
  std::function<void(TrayFixture&)> act;
  std::vector<std::string> trace;
  std::vector<std::string> events;
  std::string mode_after;
};

TEST(Tray, IconEventsAndMenuChoicesDoWhatTheyNameAndNothingElse) {
  using K = TrayIconEventKind;
  using B = TrayMouseButton;
  const auto icon = [](K kind, B button, TrayButtonState state = TrayButtonState::released) {
    // Captures by value, because the closure runs in the loop below, long after the parameters of
    // this call are gone.
    return [=](TrayFixture& f) { f.icon(kind, button, state); };
  };
  const auto choose = [](const char* id) { return [=](TrayFixture& f) { f.choose(id); }; };
  const std::vector<std::string> opened_trace{"toggle_tessal toggle tray-left-click",
                                              "show_mode orbit show-mode"};
  const std::vector<HandlerCase> cases{
      {"left release toggles open",
       icon(K::click, B::left),
       opened_trace,
       {"window-mode:orbit", "tessal-open"},
       "orbit"},
      {"a double click is two releases: open, then collapsed",
       [](TrayFixture& f) {
         // The double_click event between the two releases must add nothing. The first release
         // opens (compact to orbit, two trace lines), the second collapses (orbit to compact,
         // three lines), which makes the five lines expected. Were the double click handled as
         // well, a third toggle would appear.
         f.icon(K::click, B::left);
         f.icon(K::double_click, B::left);
         f.icon(K::click, B::left);
       },
       {"toggle_tessal toggle tray-left-click", "show_mode orbit show-mode",
        "toggle_tessal toggle tray-left-click", "collapse_dock_internal compact collapse-and-restore",
        "show_mode compact show-mode"},
       {"window-mode:orbit", "tessal-open", "window-mode:compact", "dock-compact"},
       "compact"},
      {"left press", icon(K::click, B::left, TrayButtonState::pressed), {}, {}, "compact"},
      {"right release", icon(K::click, B::right), {}, {}, "compact"},
      {"middle release", icon(K::click, B::middle), {}, {}, "compact"},
      {"pointer enters, moves, leaves",
       [](TrayFixture& f) {
         // These carry the left button on purpose: the kind of event has to decide, not the button
         // alone.
         f.icon(K::enter, B::left);
         f.icon(K::move, B::left);
         f.icon(K::leave, B::left);
       },
       {},
       {},
       "compact"},
      {"open",
       choose("open"),
       {"show_tessal orbit tray-open-command", "show_mode orbit show-mode"},
       {"window-mode:orbit", "tessal-open"},
       "orbit"},
      {"settings",
       choose("settings"),
       {"show_mode panel show-mode"},
       {"window-mode:panel", "navigate:settings"},
       "panel"},
      {"update",
       choose("update"),
       {"show_mode panel show-mode"},
       {"window-mode:panel", "tray-check-update"},
       "panel"},
      {"an unknown id", choose("bogus"), {}, {}, "compact"},
      {"ids are compared exactly", choose("Open"), {}, {}, "compact"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TrayFixture f;
    f.start_tray();
    // Rows that expect no effect end in compact, so they would mean nothing if the start left
    // another mode.
    ASSERT_EQ(f.mode(), "compact");
    c.act(f);
    EXPECT_THAT(f.trace(), ElementsAreArray(c.trace));
    EXPECT_THAT(f.events(), ElementsAreArray(c.events));
    EXPECT_EQ(f.mode(), c.mode_after);
    // The panel is the one mode whose window size is checked here as well.
    if (c.mode_after == "panel") {
      EXPECT_EQ(f.window().size.width, 1220u);
      EXPECT_EQ(f.window().size.height, 820u);
    }
  }
}

TEST(Tray, TheShortcutSwitchReportsAndTheCombinationFollows) {
  {
    SCOPED_TRACE("on, but held elsewhere at start: switched off");
    auto scenario = shortcut_desktop();
    // Another application owns the combination before the start, so registration fails although
    // the setting is on.
    scenario.shortcuts_held_elsewhere = {"Ctrl+Alt+Space"};
    TrayFixture f;
    f.start_tray(settings::default_settings(), scenario);
    ASSERT_FALSE(f.primary().has_value());
    // The switch follows the stored setting, not whether a combination is registered. With the
    // setting on and nothing registered it therefore switches off, instead of trying to register
    // again.
    f.choose("hotkey");
    EXPECT_THAT(f.notices(), ElementsAre("Global shortcut disabled."));
    EXPECT_FALSE(f.store().read_settings().value().hotkey_enabled);
  }
  {
    SCOPED_TRACE("off: switched on, and the combination opens the Tessal again");
    TrayFixture f;
    f.start_tray(saved_with_hotkey(false));
    f.choose("hotkey");
    EXPECT_THAT(f.notices(), ElementsAre("Global shortcut enabled."));
    EXPECT_TRUE(f.store().read_settings().value().hotkey_enabled);
    f.clear();
    // Pressing the combination proves that it was really registered, which the stored flag alone
    // would not show.
    f.press("Ctrl+Alt+Space");
    EXPECT_EQ(f.mode(), "orbit");
  }
  {
    SCOPED_TRACE("off, and another application took it: the failure is the notice");
    TrayFixture f;
    f.start_tray(saved_with_hotkey(false));
    // Taken after the start, while the program holds nothing because the option is off; switching
    // on then meets the conflict.
    ASSERT_TRUE(f.sim->take_shortcut_elsewhere("Ctrl+Alt+Space").ok());
    f.choose("hotkey");
    EXPECT_THAT(f.notices(), ElementsAre("Ctrl+Alt+Space is already in use."));
    // A failed registration must not be stored as on, or the setting would claim a shortcut that
    // does not work.
    EXPECT_FALSE(f.store().read_settings().value().hotkey_enabled);
  }
}

TEST(Tray, ResetGoesBackToTheDefaultCombination) {
  {
    SCOPED_TRACE("already the active one");
    TrayFixture f;
    f.start_tray();
    f.choose("reset_hotkey");
    EXPECT_THAT(f.notices(), ElementsAre("Shortcut is already active."));
  }
  {
    SCOPED_TRACE("after another combination was applied");
    TrayFixture f;
    f.start_tray();
    // Moves the program off the default first, so the reset has a binding to replace and gives a
    // different notice from the case above.
    ASSERT_TRUE(f.program.call("apply_hotkey", nlohmann::json{{"shortcut", "Ctrl+Shift+K"}}).ok);
    // Removes what applying the combination reported; the exact match on notices below would
    // otherwise see it too.
    f.clear();
    f.choose("reset_hotkey");
    EXPECT_THAT(f.notices(),
                ElementsAre("New shortcut registered. The previous binding was safely released."));
    // Exactly one combination remains, so Ctrl+Shift+K was released and not just joined by the
    // default.
    EXPECT_THAT(f.sim->registered_shortcuts(), ElementsAre("Ctrl+Alt+Space"));
    f.clear();
    f.press("Ctrl+Alt+Space");
    EXPECT_EQ(f.mode(), "orbit");
  }
}

TEST(Tray, AShortcutSwitchedOffInTheTrayOutlivesThePagesStaleSaveAndTheNextStart) {
  TrayFixture f;
  f.start_tray();
  f.choose("hotkey");
  ASSERT_FALSE(f.store().read_settings().value().hotkey_enabled);
  // The defaults have the shortcut on, so this copy contradicts the choice just made in the tray.
  // Saving it must succeed without turning the shortcut back on.
  auto page_copy = settings::default_settings();  // what the page still holds
  const auto page_json = nlohmann::json::parse(settings::app_settings_to_json(page_copy).value());
  auto saved = f.program.call("save_settings", nlohmann::json{{"settings", page_json}});
  ASSERT_TRUE(saved.ok) << saved.body;
  EXPECT_FALSE(nlohmann::json::parse(saved.body).at("hotkeyEnabled").get<bool>());

  f.program.stop();
  // A new desktop starts with no registrations, so any shortcut found at the end would come from
  // the second start and not be left over from the first. The program is stopped before its
  // desktop is replaced.
  f.sim = std::make_shared<platform::sim::SimulatedDesktop>(shortcut_desktop());
  f.start([&f](RunOptions& options) {
    options.make_desktop = testing::simulated_desktops(
        [&f](const EnvironmentLookup&) -> Result<std::shared_ptr<testing::SimulatedRun>> {
          auto run = std::make_shared<testing::SimulatedRun>();
          run->desktop = f.sim;
          return run;
        });
  });
  EXPECT_THAT(f.sim->registered_shortcuts(), IsEmpty());
}

TEST(Tray, QuitClearsThePreviewsAndEndsWithZero) {
  TrayFixture f;
  f.start_tray();
  f.choose("quit");
  // The list must match completely, so quitting may make no other call on this desktop object.
  EXPECT_THAT(f.desktop->calls, ElementsAre("previews-cleared"));
  EXPECT_EQ(f.backend().exit_code(), std::optional<int>(0));
}

TEST(Tray, RestartLetsGoOfTheGuardStartsTheSameCommandLineAndEnds) {
  for (const bool start_fails : {false, true}) {
    SCOPED_TRACE(start_fails ? "the new process cannot start" : "the new process starts");
    // The command line is given here because the restart has to pass the same arguments on.
    TessalFixture f({"zorvane", "--hidden"});
    std::vector<std::string> started;
    // Starts as true so that the check below fails if the process launcher is never called.
    bool guard_held_at_start = true;
    f.start([&](RunOptions& options) {
      options.executable_path = "/opt/Zorvane Apps/zorvane";
      options.start_process = [&](const std::string& executable, const std::vector<std::string>& arguments) {
        // Sampled at the moment of launch: if the old process still held the guard, the new one
        // could find the program already running.
        guard_held_at_start = f.program.instance()->acquired();
        started.push_back(executable);
        // Flattens the call into one list. The received arguments include the program name as
        // their first element, so "zorvane" follows the executable path in the expected list.
        started.insert(started.end(), arguments.begin(), arguments.end());
        return start_fails ? Status(make_error("No such file or directory")) : Status{};
      };
    });
    ASSERT_TRUE(f.backend().choose_tray_item("restart"));
    f.backend().run_pending();
    EXPECT_THAT(started, ElementsAre("/opt/Zorvane Apps/zorvane", "zorvane", "--hidden"));
    EXPECT_FALSE(guard_held_at_start);
    // The program ends with 0 even when the new process could not start; in that case the error
    // line in the log is the one trace of it.
    EXPECT_EQ(f.backend().exit_code(), std::optional<int>(0));
    const std::string log = read_all(f.program.log_file());
    EXPECT_EQ(count_of(log,
                       "[error] Zorvane could not be started again from /opt/Zorvane Apps/zorvane: "
                       "No such file or directory"),
              start_fails ? 1u : 0u);
  }
}

TEST(Tray, ATrayThatCannotBeBuiltIsOneWarningAndTheProgramRunsOn) {
  // Building the tray can fail at each of these steps, and all three must end in the same single
  // warning.
  for (const char* step : {"create_item", "create_menu", "create_icon"}) {
    SCOPED_TRACE(step);
    TessalFixture f;
    f.start([&](RunOptions& options) {
      // Keeps the factory that was set before, and the wrapper captures it by value:
      // options.make_backend is overwritten next, so calling through it would reach the wrapper
      // again.
      auto make = options.make_backend;
      options.make_backend = [make, step]() -> Result<std::unique_ptr<shell::Backend>> {
        auto made = make();
        // A borrowed pointer, needed because fail_operation belongs to the headless type; made
        // still owns the backend. The fault is set before the backend is handed over, so the first
        // attempt to build the tray already meets it.
        auto* headless = dynamic_cast<shell::headless::HeadlessBackend*>(made.value().get());
        headless->fail_operation(shell::headless::kTrayLabel, step, "the tray host went away");
        return made;
      };
    });
    EXPECT_FALSE(f.backend().tray().icon.has_value());
    // No menu was built, so there is nothing to choose, and the refused "quit" leaves the exit
    // code unset below.
    EXPECT_FALSE(f.backend().choose_tray_item("quit"));
    const std::string log = read_all(f.program.log_file());
    EXPECT_EQ(count_of(log, "[warning]"), 1u) << log;
    EXPECT_THAT(log, HasSubstr("[warning] The tray icon is not available, so Zorvane runs without it: "
                               "the tray host went away"));
    EXPECT_TRUE(f.program.call("get_settings").ok);
    EXPECT_FALSE(f.backend().exit_code().has_value());
  }
}

TEST(Tray, ControlVerbsReportTheMenuAndActAsTheUser) {
  TrayFixture f;
  f.start_tray();
  auto verbs = tray_control_verbs(f.app().weak());
  // A verb answers with JSON as text, so replies are parsed before single fields are checked.
  const auto reply = nlohmann::json::parse(verbs.at("tray")(nlohmann::json::object()));
  EXPECT_EQ(reply.at("tooltip"), "Zorvane");
  EXPECT_EQ(reply.at("menu").size(), 9u);
  // Equality covers the whole object: a separator reports this one key and no id, text or enabled.
  EXPECT_EQ(reply.at("menu").at(4), (nlohmann::json{{"separator", true}}));
  EXPECT_EQ(reply.at("menu").at(8),
            (nlohmann::json{{"id", "quit"}, {"text", "Quit Zorvane"}, {"enabled", true}}));

  // A known kind without a button gets the same message as an unknown kind, while a bad state has
  // a message of its own.
  const std::vector<std::pair<nlohmann::json, std::string>> refused{
      {{{"kind", "tap"}, {"button", "left"}}, "needs a \"kind\""},
      {{{"kind", "click"}}, "needs a \"kind\""},
      {{{"kind", "click"}, {"button", "left"}, {"state", "down"}}, "\"state\" is pressed or released."},
  };
  for (const auto& [request, error] : refused) {
    const auto answer = nlohmann::json::parse(verbs.at("tray-icon")(request));
    EXPECT_FALSE(answer.at("ok").get<bool>());
    EXPECT_THAT(answer.at("error").get<std::string>(), HasSubstr(error));
  }
  EXPECT_THAT(verbs.at("tray-menu")(nlohmann::json::object()), HasSubstr("needs a text"));

  // The answer confirms that the event was accepted. The window opens only when the pending work
  // runs, so the mode is read after that.
  EXPECT_EQ(verbs.at("tray-icon")({{"kind", "click"}, {"button", "left"}, {"state", "released"}}),
            R"({"ok":true})");
  f.backend().run_pending();
  EXPECT_EQ(f.mode(), "orbit");
  EXPECT_EQ(verbs.at("tray-menu")({{"id", "quit"}}), R"({"ok":true})");
  f.backend().run_pending();
  EXPECT_EQ(f.backend().exit_code(), std::optional<int>(0));
}

}  // namespace
}  // namespace zorvane::lib::testing
