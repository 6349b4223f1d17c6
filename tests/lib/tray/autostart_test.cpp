// Start with Windows over the simulated registry: the command, and the
// refresh of the entry at every start while the option is on.

#include "lib/tray/autostart.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "lib/file_text.hpp"
#include "lib/shortcut_fixture.hpp"

namespace zorvane::lib::testing {
namespace {

using platform::RegistryRoot;
using platform::sim::SimRegistryValue;
using platform::testing::FileOperation;
using ::testing::HasSubstr;

// Checks the set_launch_at_startup command and the refresh done at program start by running the
// real start over a simulated desktop and reading back what is left in its registry. The fixture
// writes the settings file, lets a row seed the registry, and then starts the program, so the
// start already meets both. Two case tables hold the expected entry, approval bytes and stored
// option, and a third test sends bad arguments. Every row builds a new fixture, because registry
// values, injected faults and recorded calls live in the shared simulated desktop and would
// otherwise carry over.
constexpr const char* kProgram = "/opt/Zorvane Apps/zorvane";
// The program path contains a space, so the entry matches only when the path is quoted and
// --hidden stands outside the quotes.
const std::u16string kQuotedEntry = u"\"/opt/Zorvane Apps/zorvane\" --hidden";
const std::vector<std::uint8_t> kEnabled{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// Differs from kEnabled in the first byte and also in the last eight, so a write that changed just
// the first byte would not pass as kEnabled.
const std::vector<std::uint8_t> kDisabled{3, 0, 0, 0, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x01};

// Starts from the defaults and sets this one option, so a row depends on nothing else in the
// settings.
settings::AppSettings launching(bool on) {
  auto s = settings::default_settings();
  s.launch_at_startup = on;
  return s;
}

class AutostartFixture : public ShortcutFixture {
 public:
  // The order matters: settings on disk first, then the desktop and its seeded values, then the
  // start. Seeding after start() would come too late for the refresh. An empty prepare is skipped,
  // since calling an empty std::function throws.
  void start_autostart(const settings::AppSettings& before,
                       const std::function<void(platform::sim::SimulatedDesktop&)>& prepare = {}) {
    std::filesystem::create_directories(program.settings_file().parent_path());
    {
      // The inner block destroys the stream, which flushes and closes the file before the program
      // reads it.
      std::ofstream out(program.settings_file(), std::ios::binary);
      out << settings::app_settings_to_pretty_json(before).value();
    }
    sim = std::make_shared<platform::sim::SimulatedDesktop>(shortcut_desktop());
    if (prepare) prepare(*sim);
    start([this](RunOptions& options) {
      // Hands the program the fixture's own file layer, the one a row later injects a write
      // failure into.
      options.files.files = files;
      options.executable_path = kProgram;
      options.make_desktop = testing::simulated_desktops(
          [this](const EnvironmentLookup&) -> Result<std::shared_ptr<testing::SimulatedRun>> {
            auto run = std::make_shared<testing::SimulatedRun>();
            // The run wraps the desktop held in sim, so the test inspects the same registry the
            // program writes to.
            run->desktop = sim;
            return run;
          });
    });
  }
  std::optional<SimRegistryValue> run_value() {
    return sim->registry_value(RegistryRoot::current_user, std::u16string(kRunKey), u"Zorvane");
  }
  std::optional<SimRegistryValue> approval() {
    return sim->registry_value(RegistryRoot::current_user, std::u16string(kStartupApprovedKey), u"Zorvane");
  }
  // An absent value becomes nullopt, which a row can expect directly. A value of another type
  // makes std::get throw, so an entry written as binary fails the test instead of passing as
  // missing.
  std::optional<std::u16string> run_text() {
    auto value = run_value();
    if (!value) return std::nullopt;
    return std::get<std::u16string>(value->data);
  }
  std::optional<std::vector<std::uint8_t>> approval_bytes() {
    auto value = approval();
    if (!value) return std::nullopt;
    return std::get<std::vector<std::uint8_t>>(value->data);
  }
  // Counts the recorded calls that open a key or change a value; rfind with position 0 is a
  // starts-with test. Seeding through set_registry_value must not add to it: the row "off touches
  // nothing" seeds two values and still expects 0.
  std::size_t registry_calls() {
    std::size_t n = 0;
    for (const auto& call : sim->calls())
      if (call.rfind("open_key(", 0) == 0 || call.rfind("set_text(", 0) == 0 ||
          call.rfind("set_binary(", 0) == 0 || call.rfind("delete_value(", 0) == 0)
        ++n;
    return n;
  }
};

void put_entry(platform::sim::SimulatedDesktop& sim, std::u16string text) {
  sim.set_registry_value(RegistryRoot::current_user, std::u16string(kRunKey), {u"Zorvane", std::move(text)});
}
void put_approval(platform::sim::SimulatedDesktop& sim, std::vector<std::uint8_t> bytes) {
  sim.set_registry_value(RegistryRoot::current_user, std::u16string(kStartupApprovedKey),
                         {u"Zorvane", std::move(bytes)});
}

// One run of the command. prepare acts on the desktop before the program starts, arrange on the
// running program just before the command, so a fault set in arrange cannot hit the start itself.
struct CommandCase {
  const char* name;
  bool on_before;
  std::function<void(platform::sim::SimulatedDesktop&)> prepare;
  std::function<void(AutostartFixture&)> arrange;
  nlohmann::json args;
  std::optional<std::string> error;  // none: success
  bool stored_after;                 // launchAtStartup once the command ended
  // Here and in approval_after, nullopt means the value must not exist, not that the check is
  // skipped.
  std::optional<std::u16string> run_after;
  std::optional<std::vector<std::uint8_t>> approval_after;
};

TEST(StartWithWindows, TheCommandWritesTheEntryAndStoresTheChoice) {
  const auto nothing = [](AutostartFixture&) {};
  const std::vector<CommandCase> cases{
      {"on: the quoted path and --hidden, approved",
       false,
       {},
       nothing,
       {{"enabled", true}},
       std::nullopt,
       true,
       kQuotedEntry,
       kEnabled},
      {"on again rewrites an old entry",
       true,
       [](auto& sim) {
         // The option is already on, so the start's own refresh meets these values before the
         // command does; the pair expected at the end is the same for both.
         put_entry(sim, u"C:\\Old\\zorvane.exe --hidden");
         put_approval(sim, kDisabled);
       },
       nothing,
       {{"enabled", true}},
       std::nullopt,
       true,
       kQuotedEntry,
       kEnabled},
      {"off deletes the entry and leaves the approval",
       true,
       [](auto& sim) {
         // Only the entry goes: the approval bytes are expected to survive switching the option
         // off.
         put_entry(sim, kQuotedEntry);
         put_approval(sim, kEnabled);
       },
       nothing,
       {{"enabled", false}},
       std::nullopt,
       false,
       std::nullopt,
       kEnabled},
      {"off without an entry succeeds",
       true,
       {},
       [](AutostartFixture& f) {
         // The start's refresh wrote it; the user removed it since.
         ASSERT_TRUE(f.sim->open_key(RegistryRoot::current_user, std::u16string(kRunKey))
                         .value()
                         ->delete_value(u"Zorvane")
                         .ok());
       },
       {{"enabled", false}},
       std::nullopt,
       false,
       std::nullopt,
       kEnabled},
      {"no approval key: the entry alone",
       false,
       [](auto& sim) {
         // Without this key the command still succeeds, and the key's value is not expected to
         // appear afterwards.
         sim.remove_registry_key(RegistryRoot::current_user, std::u16string(kStartupApprovedKey));
       },
       nothing,
       {{"enabled", true}},
       std::nullopt,
       true,
       kQuotedEntry,
       std::nullopt},
      {"the Run key refuses access",
       false,
       {},
       [](AutostartFixture& f) {
         // The failure comes at the first registry step, so neither value is written and the
         // option stays off in the store.
         f.sim->inject_fault(
             {"open_key", std::nullopt, platform::win_error(platform::win_code::access_denied)});
       },
       {{"enabled", true}},
       "Access is denied. (os error 5)",
       false,
       std::nullopt,
       std::nullopt},
      {"the approval cannot be written",
       false,
       {},
       [](AutostartFixture& f) {
         // The entry is written before the approval, so it is already there when this fails. It is
         // not rolled back, yet the option is still stored as off.
         f.sim->inject_fault(
             {"set_binary", std::nullopt, platform::win_error(platform::win_code::access_denied)});
       },
       {{"enabled", true}},
       "Access is denied. (os error 5)",
       false,
       kQuotedEntry,
       std::nullopt},
      {"the store fails after the add: its message, the entry stays",
       false,
       {},
       [](AutostartFixture& f) {
         // Settings are saved last, after both registry writes. A full disk therefore leaves the
         // entry and the approval in place while the stored option stays false.
         f.files->inject({FileOperation::write, ENOSPC});
       },
       {{"enabled", true}},
       "Settings could not be saved",
       false,
       kQuotedEntry,
       kEnabled},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AutostartFixture f;
    f.start_autostart(launching(c.on_before), c.prepare);
    c.arrange(f);
    // Read after the start and arrange, so a difference can come only from the command.
    const std::string file_before = read_all(f.program.settings_file());
    const auto reply = f.program.call("set_launch_at_startup", nlohmann::json(c.args));
    if (c.error) {
      EXPECT_FALSE(reply.ok);
      EXPECT_THAT(reply.body, HasSubstr(*c.error));
      EXPECT_EQ(read_all(f.program.settings_file()), file_before);
    } else {
      ASSERT_TRUE(reply.ok) << reply.body;
      EXPECT_EQ(nlohmann::json::parse(reply.body).at("launchAtStartup").get<bool>(), c.stored_after);
    }
    // Read from the store and not from the reply, so an answer that was never saved would be
    // caught.
    EXPECT_EQ(f.store().read_settings().value().launch_at_startup, c.stored_after);
    EXPECT_EQ(f.run_text(), c.run_after);
    EXPECT_EQ(f.approval_bytes(), c.approval_after);
  }
}

TEST(StartWithWindows, ANonBooleanArgumentTouchesNothing) {
  // A value of the wrong type and a missing one must give the same message.
  for (const auto& args : {nlohmann::json{{"enabled", "yes"}}, nlohmann::json::object()}) {
    SCOPED_TRACE(args.dump());
    AutostartFixture f;
    f.start_autostart(launching(false));
    // Drops whatever the start recorded, so the count below belongs to the command alone.
    f.sim->clear_calls();
    const std::string file_before = read_all(f.program.settings_file());
    const auto reply = f.program.call("set_launch_at_startup", args);
    EXPECT_FALSE(reply.ok);
    EXPECT_THAT(reply.body, HasSubstr("invalid args `enabled` for command `set_launch_at_startup`"));
    EXPECT_EQ(f.registry_calls(), 0u);
    EXPECT_EQ(read_all(f.program.settings_file()), file_before);
  }
}

// Has no arrange step: the start is itself the action under test, so everything has to be in place
// through prepare. Without a warning, the log must not mention autostart at all.
struct RefreshCase {
  const char* name;
  bool on;
  std::function<void(platform::sim::SimulatedDesktop&)> prepare;
  std::optional<std::u16string> run_after;
  std::optional<std::vector<std::uint8_t>> approval_after;
  std::optional<std::string> warning;
};

TEST(StartWithWindows, EachStartRefreshesTheEntryWhileTheOptionIsOn) {
  const std::vector<RefreshCase> cases{
      {"off touches nothing", false,
       [](auto& sim) {
         put_entry(sim, u"C:\\Old\\zorvane.exe --hidden");
         put_approval(sim, kDisabled);
       },
       u"C:\\Old\\zorvane.exe --hidden", kDisabled, std::nullopt},
      {"on rewrites the entry with the current path", true,
       [](auto& sim) {
         put_entry(sim, u"C:\\Old\\zorvane.exe --hidden");
         put_approval(sim, kEnabled);
       },
       kQuotedEntry, kEnabled, std::nullopt},
      {"on approves an entry disabled in the start-up list", true,
       [](auto& sim) {
         put_entry(sim, kQuotedEntry);
         put_approval(sim, kDisabled);
       },
       kQuotedEntry, kEnabled, std::nullopt},
      {"on recreates a missing entry", true, {}, kQuotedEntry, kEnabled, std::nullopt},
      {"a failing add is a warning", true,
       [](auto& sim) {
         put_entry(sim, u"C:\\Old\\zorvane.exe --hidden");
         // An old entry was seeded, yet none is expected afterwards: it must already be gone when
         // the write of the new text fails. The approval is not reached either.
         sim.inject_fault({"set_text", std::nullopt, platform::win_error(platform::win_code::access_denied)});
       },
       std::nullopt, std::nullopt,
       "[warning] Windows autostart registration could not be refreshed: Access is denied. (os error 5)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AutostartFixture f;
    f.start_autostart(launching(c.on), c.prepare);
    if (!c.on) {
      // Nothing was cleared before this, so the count covers the whole start.
      EXPECT_EQ(f.registry_calls(), 0u);
    }
    EXPECT_EQ(f.run_text(), c.run_after);
    EXPECT_EQ(f.approval_bytes(), c.approval_after);
    const std::string log = read_all(f.program.log_file());
    if (c.warning) {
      EXPECT_THAT(log, HasSubstr(*c.warning));
    } else {
      EXPECT_THAT(log, ::testing::Not(HasSubstr("autostart")));
    }
    EXPECT_TRUE(f.program.call("get_settings").ok);  // the start went on
  }
}

}  // namespace
}  // namespace zorvane::lib::testing
