// The primary and dedicated shortcut commands over the simulated shortcut
// service: what each answers, what stays registered, what is recorded and what
// reaches the settings file.

#include "lib/shortcuts/shortcut_commands.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include "lib/shortcut_fixture.hpp"

namespace zorvane::lib::testing {
namespace {

using platform::testing::FileOperation;

// Held as a std::string so that it can fill the reply and error columns of both tables. The loops
// compare just as many characters as it has, so whatever the store adds after it is not checked.
const std::string kStoreFailure(settings::kNotSavedAtomically);

// Varies just the switch. The saved combination stays Ctrl+Alt+Space either way, so a start with
// false still has a text that set_hotkey_enabled can register later.
settings::AppSettings saved(bool hotkey_enabled) {
  settings::AppSettings s = settings::default_settings();
  s.hotkey_enabled = hotkey_enabled;
  return s;
}

// Makes a write through the fixture's file system fail as if the disk were full. Call it after
// start_with and after any step that has to save, because such a step would meet the fault before
// the command under test does.
void fail_next_settings_write(ShortcutFixture& f) { f.files->inject({FileOperation::write, ENOSPC}); }

// One row: how the program starts, what is disturbed next, the command sent, and what must hold in
// four places: the reply, the service's registrations, HotkeyState and the settings file.
struct PrimaryCase {
  const char* name;
  bool enabled_at_start;  // the saved default Ctrl+Alt+Space registers at start
  // Runs after start-up but before the file is read for comparison, so a change it makes to the
  // settings is not counted as the command's.
  std::function<void(ShortcutFixture&)> arrange;
  const char* command;
  nlohmann::json args;
  bool ok;
  // Left empty for a successful set_hotkey_enabled, which answers with settings instead of a
  // message; the loop then checks the hotkeyEnabled value in that answer.
  std::string reply;  // the message, or the error (a prefix for the store's)
  // The program's own registrations, dedicated ones included; a combination taken by another
  // application is not listed. The order is not that of registering, so a new row must list them
  // as the service reports them.
  std::vector<std::string> registered_after;
  // The combination HotkeyState holds, or nullopt for none. A successful apply_hotkey or
  // reset_hotkey row must give a value, because the loop calls value() on it. It is not compared
  // when the state is poisoned.
  std::optional<std::string> state_after;
  // Whether the bytes of the file differ afterwards. A save that writes the same content counts as
  // false, as in the row that enables an already enabled shortcut.
  bool file_changes;
};

// The rows cover each command with the shortcut active and inactive, then failures at successive
// points: the normaliser, the service, the state lock and the store.
TEST(PrimaryShortcut, CommandsKeepRegistrationStateAndSettingsTogether) {
  const std::vector<std::string> space{"Ctrl+Alt+Space"};
  const std::vector<std::string> none;
  const std::string kSpace = "Ctrl+Alt+Space";
  const std::string kShiftK = "Ctrl+Shift+K";
  const auto nothing = [](ShortcutFixture&) {};
  const std::vector<PrimaryCase> cases{
      {"the active one in other words",
       true,
       nothing,
       "apply_hotkey",
       {{"shortcut", "control + alt + space"}},
       true,
       std::string(kShortcutAlreadyActive),
       space,
       kSpace,
       false},
      {"the active one while saved disabled",
       true,
       [](ShortcutFixture& f) {
         // Changes the stored switch without touching the registration, so the shortcut is still
         // active while the file says disabled. Applying it again must report it as active and
         // leave the file's false alone.
         f.change_settings([](settings::AppSettings& s) { s.hotkey_enabled = false; });
       },
       "apply_hotkey",
       {{"shortcut", "alt+ctrl+space"}},
       true,
       std::string(kShortcutAlreadyActive),
       space,
       kSpace,
       false},
      {"reset while the default is active", true, nothing, "reset_hotkey", nlohmann::json::object(), true,
       std::string(kShortcutAlreadyActive), space, kSpace, false},
      {"a new one while active",
       true,
       nothing,
       "apply_hotkey",
       {{"shortcut", "shift+ctrl+k"}},
       true,
       std::string(kNewShortcutRegistered),
       {kShiftK},
       kShiftK,
       true},
      {"a new one while disabled",
       false,
       nothing,
       "apply_hotkey",
       {{"shortcut", "shift+ctrl+k"}},
       true,
       std::string(kNewShortcutRegistered),
       {kShiftK},
       kShiftK,
       true},
      {"held by another application",
       true,
       [](ShortcutFixture& f) { ASSERT_TRUE(f.sim->take_shortcut_elsewhere("Ctrl+Shift+K").ok()); },
       "apply_hotkey",
       {{"shortcut", "shift+ctrl+k"}},
       false,
       "Ctrl+Shift+K is already registered by another application.",
       space,
       kSpace,
       false},
      {"held by a dedicated shortcut of ours",
       true,
       [](ShortcutFixture& f) {
         // The service refuses a combination that is already held, even by this program, so the
         // reply is the same as for another application. The dedicated binding survives, which is
         // why two registrations are expected but HotkeyState still holds Ctrl+Alt+Space.
         ASSERT_TRUE(apply_secondary_hotkey(f.app(), "favorite", "C:\\Apps\\Tool.exe", "Ctrl+Shift+K").ok());
       },
       "apply_hotkey",
       {{"shortcut", "Ctrl+Shift+K"}},
       false,
       "Ctrl+Shift+K is already registered by another application.",
       {kSpace, kShiftK},
       kSpace,
       false},
      {"the settings cannot be written",
       true,
       fail_next_settings_write,
       "apply_hotkey",
       {{"shortcut", "ctrl+shift+k"}},
       false,
       kStoreFailure,
       space,
       kSpace,
       false},
      {"the service cannot parse it",
       true,
       [](ShortcutFixture& f) {
         // The input passes the normaliser and fails at the service, which separates this row from
         // the ctrl+alt+delete one, where the normaliser itself refuses. The fault names the
         // normalised spelling, not the typed one.
         f.sim->inject_fault({"shortcut_id", "Ctrl+Shift+K", platform::win_error(87), 1});
       },
       "apply_hotkey",
       {{"shortcut", "ctrl+shift+k"}},
       false,
       std::string(kNotRegisteredByWindows),
       space,
       kSpace,
       false},
      {"refused by the normaliser",
       true,
       nothing,
       "apply_hotkey",
       {{"shortcut", "ctrl+alt+delete"}},
       false,
       "Unsupported shortcut key: delete",
       space,
       kSpace,
       false},
      {"hotkey state poisoned",
       true,
       [](ShortcutFixture& f) { f.poison(f.app().state<HotkeyState>().registered); },
       "apply_hotkey",
       {{"shortcut", "ctrl+shift+k"}},
       false,
       std::string(kHotkeyStateUnavailable),
       space,
       kSpace,
       false},
      {"disable while active",
       true,
       nothing,
       "set_hotkey_enabled",
       {{"enabled", false}},
       true,
       "",
       none,
       std::nullopt,
       true},
      {"enable while active only saves",
       true,
       nothing,
       "set_hotkey_enabled",
       {{"enabled", true}},
       true,
       "",
       space,
       kSpace,
       false},
      {"disable while nothing is registered only saves",
       false,
       nothing,
       "set_hotkey_enabled",
       {{"enabled", false}},
       true,
       "",
       none,
       std::nullopt,
       false},
      {"enable while nothing is registered",
       false,
       nothing,
       "set_hotkey_enabled",
       {{"enabled", true}},
       true,
       "",
       space,
       kSpace,
       true},
      {"enable while another application holds it",
       false,
       [](ShortcutFixture& f) { ASSERT_TRUE(f.sim->take_shortcut_elsewhere("Ctrl+Alt+Space").ok()); },
       "set_hotkey_enabled",
       {{"enabled", true}},
       false,
       "Ctrl+Alt+Space is already in use.",
       none,
       std::nullopt,
       false},
      {"enable when the saved text does not parse",
       false,
       [](ShortcutFixture& f) {
         // The saved text is a good one; the fault makes the service reject it, so the row reaches
         // the error for an unparsable saved shortcut without a damaged settings file.
         f.sim->inject_fault({"shortcut_id", "Ctrl+Alt+Space", platform::win_error(87), 1});
       },
       "set_hotkey_enabled",
       {{"enabled", true}},
       false,
       std::string(kSavedHotkeyUnparsable),
       none,
       std::nullopt,
       false},
      {"disable when the settings cannot be written",
       true,
       fail_next_settings_write,
       "set_hotkey_enabled",
       {{"enabled", false}},
       false,
       kStoreFailure,
       none,
       std::nullopt,
       false},
      {"enable when the settings cannot be written",
       false,
       fail_next_settings_write,
       "set_hotkey_enabled",
       {{"enabled", true}},
       false,
       kStoreFailure,
       space,
       kSpace,
       false},
      {"enable with hotkey state poisoned",
       false,
       [](ShortcutFixture& f) { f.poison(f.app().state<HotkeyState>().registered); },
       "set_hotkey_enabled",
       {{"enabled", true}},
       false,
       std::string(kHotkeyStateUnavailable),
       none,
       std::nullopt,
       false},
  };
  // Each row gets a fresh program and desktop, so faults, poisoned state and combinations held
  // elsewhere cannot reach the next row.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShortcutFixture f;
    f.start_with(saved(c.enabled_at_start));
    c.arrange(f);
    const std::string before = f.file_bytes();
    // Read after arrange for the same reason as the bytes: a row may itself have changed the
    // switch.
    const bool enabled_before = f.store().read_settings().value().hotkey_enabled;
    const auto reply = f.program.call(c.command, c.args);
    ASSERT_EQ(reply.ok, c.ok) << reply.body;
    if (!c.ok) {
      // Compares the start of the reply. If the body is shorter than expected, substr returns what
      // there is and the comparison fails instead of throwing.
      EXPECT_EQ(reply.body.substr(0, c.reply.size()), c.reply) << reply.body;
    } else if (std::string(c.command) == "set_hotkey_enabled") {
      EXPECT_EQ(nlohmann::json::parse(reply.body).at("hotkeyEnabled"), c.args.at("enabled"));
    } else {
      const auto body = nlohmann::json::parse(reply.body);
      // Compares the raw text, so the key order shortcut, registered, message is part of the
      // check. It takes ordered_json to build it, since plain nlohmann::json sorts its keys and
      // would put message first.
      EXPECT_EQ(reply.body,
                nlohmann::ordered_json(
                    {{"shortcut", c.state_after.value()}, {"registered", true}, {"message", c.reply}})
                    .dump());
      EXPECT_EQ(body.at("shortcut"), c.state_after.value());
    }
    // After a failed save the commands differ. apply_hotkey is back on Ctrl+Alt+Space, but
    // set_hotkey_enabled keeps the registration change: the failed disable ends with nothing
    // registered, the failed enable with Ctrl+Alt+Space registered, and the file is unchanged in
    // both.
    EXPECT_EQ(f.sim->registered_shortcuts(), c.registered_after);
    // A poisoned state cannot be read through primary(), so those rows are judged by the service,
    // the reply and the file alone.
    if (!f.app().state<HotkeyState>().registered.poisoned()) {
      const auto held = f.primary();
      EXPECT_EQ(held ? std::optional(held->shortcut) : std::nullopt, c.state_after);
      if (held) {
        // The stored id must be the one the service gives for the stored text, so the two halves
        // of the record cannot drift apart.
        EXPECT_EQ(held->id, f.id(held->shortcut));
      }
    }
    if (c.file_changes) {
      EXPECT_NE(f.file_bytes(), before);
      const auto stored = f.store().read_settings().value();
      // apply_hotkey saves the normalised text: "shift+ctrl+k" is stored as "Ctrl+Shift+K".
      // set_hotkey_enabled must leave the default text, and its disable row has no state_after to
      // dereference, hence the choice by command.
      EXPECT_EQ(stored.hotkey, std::string(c.command) == "apply_hotkey" ? *c.state_after : "Ctrl+Alt+Space");
    } else {
      EXPECT_EQ(f.file_bytes(), before);
      if (!c.ok) {
        // Names the switch separately, so that a failed command which flipped it is reported as
        // such and not just as a difference in bytes.
        EXPECT_EQ(f.store().read_settings().value().hotkey_enabled, enabled_before);
      }
    }
  }
}

TEST(PrimaryShortcut, ADisabledShortcutNoLongerReachesTheProgramAndBadArgumentsChangeNothing) {
  ShortcutFixture f;
  f.start_with(saved(true));
  const std::string before = f.file_bytes();
  // A number for the text, a missing key and a string for the boolean. None may be converted or
  // defaulted; "yes" does not count as true.
  for (const auto& [command, args] : std::vector<std::pair<const char*, nlohmann::json>>{
           {"apply_hotkey", {{"shortcut", 5}}},
           {"apply_hotkey", nlohmann::json::object()},
           {"set_hotkey_enabled", {{"enabled", "yes"}}},
       }) {
    const auto reply = f.program.call(command, args);
    EXPECT_FALSE(reply.ok) << command;
  }
  EXPECT_EQ(f.file_bytes(), before);
  EXPECT_EQ(f.sim->registered_shortcuts(), (std::vector<std::string>{"Ctrl+Alt+Space"}));

  ASSERT_TRUE(f.program.call("set_hotkey_enabled", nlohmann::json{{"enabled", false}}).ok);
  // The press itself fails, because after the disable the simulated service has no registration
  // for the combination.
  EXPECT_FALSE(f.sim->press_shortcut("Ctrl+Alt+Space").ok());
}

// One apply_secondary_hotkey call. Every row starts with the primary Ctrl+Alt+Space registered, so
// it belongs in registered_after unless arrange disables it.
struct DedicatedCase {
  const char* name;
  std::function<void(ShortcutFixture&)> arrange;
  nlohmann::json args;
  std::string error;  // empty: "Dedicated shortcut registered."
  std::vector<std::string> registered_after;
  // Leaves out the filler entries of the size-limit row, which the loop removes before comparing.
  std::map<std::string, std::string> favorite_shortcuts_after;
};

// A target has at most one combination: moving it from Ctrl+Alt+K to Ctrl+Alt+J must leave J alone
// beside the primary, while a refused move must leave K in the service, the map and the file.
TEST(DedicatedShortcuts, ApplyRegistersStoresThenReleasesTheOld) {
  const std::string kTool = "C:\\Apps\\Tool.exe";
  // Calls the function directly, so the command sent by the loop is the second binding of the same
  // target.
  const auto bind_k = [kTool](ShortcutFixture& f) {
    ASSERT_TRUE(apply_secondary_hotkey(f.app(), "favorite", kTool, "Ctrl+Alt+K").ok());
  };
  const auto favorite = [kTool](const char* shortcut) {
    return nlohmann::json{{"targetKind", "favorite"}, {"target", kTool}, {"shortcut", shortcut}};
  };
  const std::vector<std::string> primary_and_k{"Ctrl+Alt+K", "Ctrl+Alt+Space"};
  // Some rows fix the order of checks. A bad shortcut with an unknown kind reports the shortcut,
  // so that is checked first. The primary is refused even while disabled and unregistered, so the
  // comparison does not depend on its registration.
  const std::vector<DedicatedCase> cases{
      {"a first binding",
       [](ShortcutFixture&) {},
       favorite("alt+ctrl+k"),
       "",
       primary_and_k,
       {{kTool, "Ctrl+Alt+K"}}},
      {"the same again in other words",
       bind_k,
       favorite("ALT+CONTROL+k"),
       "",
       primary_and_k,
       {{kTool, "Ctrl+Alt+K"}}},
      {"moved to another combination",
       bind_k,
       favorite("ctrl+alt+j"),
       "",
       {"Ctrl+Alt+J", "Ctrl+Alt+Space"},
       {{kTool, "Ctrl+Alt+J"}}},
      {"the primary in another spelling",
       [](ShortcutFixture&) {},
       favorite("space+alt+CTRL"),
       std::string(kAlreadyOpensTessal),
       {"Ctrl+Alt+Space"},
       {}},
      {"the primary while it is disabled",
       [](ShortcutFixture& f) { ASSERT_TRUE(set_primary_hotkey_enabled(f.app(), false).ok()); },
       favorite("ctrl+alt+space"),
       std::string(kAlreadyOpensTessal),
       {},
       {}},
      {"bound to another target",
       bind_k,
       {{"targetKind", "workspace"}, {"target", "w1"}, {"shortcut", "ctrl+alt+k"}},
       std::string(kAssignedInsideZorvane),
       primary_and_k,
       {{kTool, "Ctrl+Alt+K"}}},
      {"an unknown kind",
       [](ShortcutFixture&) {},
       {{"targetKind", "Favorite"}, {"target", kTool}, {"shortcut", "ctrl+k"}},
       std::string(kUnknownShortcutTarget),
       {"Ctrl+Alt+Space"},
       {}},
      {"an unknown kind with a bad shortcut",
       [](ShortcutFixture&) {},
       {{"targetKind", "app"}, {"target", kTool}, {"shortcut", "k"}},
       "Use at least one modifier and one key.",
       {"Ctrl+Alt+Space"},
       {}},
      {"held by another application",
       [](ShortcutFixture& f) { ASSERT_TRUE(f.sim->take_shortcut_elsewhere("Ctrl+Alt+K").ok()); },
       favorite("ctrl+alt+k"),
       "Ctrl+Alt+K is already registered by another application.",
       {"Ctrl+Alt+Space"},
       {}},
      {"a move the settings refuse",
       [bind_k](ShortcutFixture& f) {
         // Bind first, then arm the fault: the binding has to be saved too. The failed move must
         // give up Ctrl+Alt+J and keep Ctrl+Alt+K.
         bind_k(f);
         fail_next_settings_write(f);
       },
       favorite("ctrl+alt+j"),
       kStoreFailure,
       primary_and_k,
       {{kTool, "Ctrl+Alt+K"}}},
      {"the 513th favourite shortcut",
       [](ShortcutFixture& f) {
         f.change_settings([](settings::AppSettings& s) {
           // Fills the stored map with 512 targets, C:\f0 to C:\f511, so Tool.exe would be number
           // 513. They all share one combination because they are only written to the settings,
           // never registered; only their number matters.
           for (int i = 0; i < 512; ++i) s.favorite_shortcuts["C:\\f" + std::to_string(i)] = "Ctrl+Alt+F1";
         });
       },
       favorite("ctrl+alt+k"),
       "Imported settings exceed safe collection limits.",
       {"Ctrl+Alt+Space"},
       {}},
      {"the service cannot parse it",
       [](ShortcutFixture& f) {
         f.sim->inject_fault({"shortcut_id", "Ctrl+Alt+K", platform::win_error(87), 1});
       },
       favorite("ctrl+alt+k"),
       std::string(kNotRegisteredByWindows),
       {"Ctrl+Alt+Space"},
       {}},
      {"shortcut state poisoned",
       [](ShortcutFixture& f) { f.poison(f.app().state<SecondaryHotkeys>().bindings); },
       favorite("ctrl+alt+k"),
       std::string(kShortcutStateUnavailable),
       {"Ctrl+Alt+Space"},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShortcutFixture f;
    f.start_with(saved(true));
    c.arrange(f);
    // A poisoned map cannot be read, so an empty one stands in and the comparison further down is
    // skipped as well.
    const auto map_before =
        f.app().state<SecondaryHotkeys>().bindings.poisoned() ? decltype(f.dedicated()){} : f.dedicated();
    const std::string before = f.file_bytes();
    const auto reply = f.program.call("apply_secondary_hotkey", c.args);
    if (c.error.empty()) {
      ASSERT_TRUE(reply.ok) << reply.body;
      EXPECT_EQ(nlohmann::json::parse(reply.body).at("message"), kDedicatedShortcutRegistered);
      // Takes the spelling from the reply, so "ALT+CONTROL+k" is looked up as "Ctrl+Alt+K" in the
      // checks below.
      const std::string text = nlohmann::json::parse(reply.body).at("shortcut");
      const auto map = f.dedicated();
      // Exactly one entry, also after a repeat or a move: the old binding is replaced, not joined
      // by a second.
      ASSERT_EQ(map.size(), 1u);
      EXPECT_EQ(map.begin()->first, f.id(text));
      // The kind is fixed here because the rows that succeed all bind a favorite; a successful
      // workspace row would need its own expectation.
      EXPECT_EQ(map.begin()->second,
                (SecondaryBinding{text, ShortcutTargetKind::favorite, c.args.at("target")}));
    } else {
      ASSERT_FALSE(reply.ok);
      EXPECT_EQ(reply.body.substr(0, c.error.size()), c.error) << reply.body;
      EXPECT_EQ(f.file_bytes(), before);
      if (!f.app().state<SecondaryHotkeys>().bindings.poisoned()) {
        // A refusal leaves the map as arrange left it, including a binding that already existed
        // for the target.
        EXPECT_EQ(f.dedicated(), map_before);
      }
    }
    EXPECT_EQ(f.sim->registered_shortcuts(), c.registered_after);
    auto stored = f.store().read_settings().value().favorite_shortcuts;
    // rfind from position 0 tests for a prefix. It drops C:\f0 and its like but keeps
    // C:\Apps\Tool.exe, so the size-limit row can expect an empty map.
    std::erase_if(stored, [](const auto& entry) { return entry.first.rfind("C:\\f", 0) == 0; });
    EXPECT_EQ(stored, c.favorite_shortcuts_after);
  }
}

// The normaliser keeps the zero, so "Ctrl+F05" and "Ctrl+F5" differ as text, yet the service
// treats them as one combination. The refusal therefore comes from registering, with the message
// for a held combination instead of the one about the primary.
TEST(DedicatedShortcuts, AFunctionKeyWithALeadingZeroIsTheSameCombinationAsThePrimary) {
  ShortcutFixture f;
  f.start_with(saved(true));
  ASSERT_TRUE(f.program.call("apply_hotkey", nlohmann::json{{"shortcut", "ctrl+f5"}}).ok);
  const std::string before = f.file_bytes();
  const auto reply =
      f.program.call("apply_secondary_hotkey",
                     nlohmann::json{{"targetKind", "workspace"}, {"target", "w1"}, {"shortcut", "ctrl+f05"}});
  ASSERT_FALSE(reply.ok);
  EXPECT_EQ(reply.body, "Ctrl+F05 is already registered by another application.");
  EXPECT_EQ(f.file_bytes(), before);
  // The refused binding must not linger in the map, where it would claim an id that belongs to the
  // primary.
  EXPECT_TRUE(f.dedicated().empty());
  EXPECT_EQ(f.sim->registered_shortcuts(), (std::vector<std::string>{"Ctrl+F5"}));
}

TEST(DedicatedShortcuts, WorkspaceTargetsAndClearing) {
  ShortcutFixture f;
  // Starts with the primary disabled, so the registration lists below hold dedicated shortcuts
  // alone.
  settings::AppSettings before = saved(false);
  before.workspaces = {{"w1", "Work", {}, std::nullopt}};
  f.start_with(before);
  // A workspace nobody has: registered and working, but nothing is stored.
  ASSERT_TRUE(
      f.program
          .call("apply_secondary_hotkey",
                nlohmann::json{{"targetKind", "workspace"}, {"target", "W1"}, {"shortcut", "ctrl+alt+1"}})
          .ok);
  ASSERT_TRUE(
      f.program
          .call("apply_secondary_hotkey",
                nlohmann::json{{"targetKind", "workspace"}, {"target", "w1"}, {"shortcut", "ctrl+alt+2"}})
          .ok);
  // A workspace's shortcut is stored in its own record, not in favorite_shortcuts. The target is
  // matched by case: "W1" above did not reach this entry, which holds the second combination.
  EXPECT_EQ(f.store().read_settings().value().workspaces[0].shortcut, "Ctrl+Alt+2");
  EXPECT_EQ(f.sim->registered_shortcuts(), (std::vector<std::string>{"Ctrl+Alt+1", "Ctrl+Alt+2"}));

  const auto cleared =
      f.program.call("clear_secondary_hotkey", nlohmann::json{{"targetKind", "workspace"}, {"target", "w1"}});
  ASSERT_TRUE(cleared.ok) << cleared.body;
  // The reply is the settings after the clear, with the shortcut as null and the workspace itself
  // still there.
  EXPECT_TRUE(nlohmann::json::parse(cleared.body).at("workspaces")[0].at("shortcut").is_null());
  EXPECT_EQ(f.sim->registered_shortcuts(), (std::vector<std::string>{"Ctrl+Alt+1"}));
  // What remains is the binding of "W1", so clearing goes by the exact target and not by kind.
  EXPECT_EQ(f.dedicated().size(), 1u);

  // Nothing bound or stored: the stored record, unchanged.
  const std::string bytes = f.file_bytes();
  // Clearing what was never bound succeeds and writes nothing new, so a caller need not check
  // first.
  const auto again = f.program.call("clear_secondary_hotkey",
                                    nlohmann::json{{"targetKind", "favorite"}, {"target", "nothing"}});
  ASSERT_TRUE(again.ok);
  EXPECT_EQ(f.file_bytes(), bytes);
  EXPECT_EQ(
      f.program.call("clear_secondary_hotkey", nlohmann::json{{"targetKind", "folder"}, {"target", "w1"}})
          .body,
      kUnknownShortcutTarget);
  EXPECT_FALSE(
      f.program.call("clear_secondary_hotkey", nlohmann::json{{"targetKind", "workspace"}, {"target", 1}})
          .ok);
  // Neither the unknown kind nor the numeric target released anything.
  EXPECT_EQ(f.sim->registered_shortcuts(), (std::vector<std::string>{"Ctrl+Alt+1"}));
}

}  // namespace
}  // namespace zorvane::lib::testing
