/*
 * Sends commands through the started program and checks the replies: argument reading, name
 * lookup, failing handlers, and work on the main thread or on a worker. A set of probe commands is
 * added to the program's own table through its start options, so the real dispatcher calls them,
 * and their counter and flags show how far a handler got. The probe that runs as a task blocks
 * until it is released, which lets a test look at the program while a worker is busy. The last two
 * tests use command tables without a running program.
 */
#include "lib/commands/dispatcher.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "lib/program_fixture.hpp"

namespace zorvane::lib {
namespace {

using nlohmann::json;
using testing::ProgramFixture;

// Commands shaped like those of later features (a window handle and a monitor
// index, a volume level, an optional name), so every kind of argument passes
// through the real dispatcher; each counts its runs.
struct ProbeCommands {
  // Raised by probe_move, probe_level, probe_hidden and probe_name after their arguments have been
  // read. An unchanged count therefore means that a failed read left the handler before its work;
  // the other probes do not touch it.
  std::atomic<int> runs{0};
  std::mutex mutex;
  std::condition_variable released_changed;
  // Guarded by the mutex and never set back, so a task that starts waiting after the release
  // passes straight through.
  bool released = false;
  std::atomic<bool> task_started{false};

  // The handlers keep a pointer to this object, which must outlive the table and any task still
  // running.
  void add_to(CommandTable& table) {
    table.add("probe_move", CommandRuns::main_thread, [this](const CommandCall& call) -> CommandResult {
      // The order of the reads decides which error is reported: with both keys missing, the answer
      // names hwnd.
      auto hwnd = call.args.text("hwnd");
      auto index = call.args.index("monitorIndex");
      ++runs;
      return reply_value(json{{"hwnd", hwnd}, {"index", index}});
    });
    table.add("probe_level", CommandRuns::main_thread, [this](const CommandCall& call) -> CommandResult {
      auto level = call.args.byte("level");
      ++runs;
      return reply_value(level);
    });
    table.add("probe_hidden", CommandRuns::main_thread, [this](const CommandCall& call) -> CommandResult {
      auto hidden = call.args.boolean("hidden");
      ++runs;
      return reply_value(hidden);
    });
    table.add("probe_name", CommandRuns::main_thread, [this](const CommandCall& call) -> CommandResult {
      // Empty for a missing key as well as for an explicit null, so both reply null; a value of
      // another type fails instead.
      auto name = call.args.optional_text("name");
      ++runs;
      return name ? reply_value(*name) : reply_null();
    });
    table.add("probe_throws", CommandRuns::main_thread,
              [](const CommandCall&) -> CommandResult { throw std::runtime_error("The handler broke."); });
    table.add("probe_throws_other", CommandRuns::main_thread,
              [](const CommandCall&) -> CommandResult { throw 42; });
    table.add("probe_fails", CommandRuns::main_thread,
              [](const CommandCall&) -> CommandResult { return make_error("The handler said no."); });
    table.add("probe_task", CommandRuns::task, [this](const CommandCall& call) -> CommandResult {
      auto channel = call.args.optional_text("channel");
      // Set after the read and before the wait: true means that the arguments were accepted and
      // the worker is about to block.
      task_started = true;
      std::unique_lock lock(mutex);
      released_changed.wait(lock, [this] { return released; });
      return reply_value(
          json{{"channel", channel ? json(*channel) : json(nullptr)}, {"main", call.app.is_main_thread()}});
    });
  }

  // Changing the flag under the lock means a task cannot miss the wake-up between testing the flag
  // and going to sleep. A second call changes nothing, as happens when a test releases the task
  // and TearDown does so again.
  void release() {
    std::lock_guard lock(mutex);
    released = true;
    released_changed.notify_all();
  }
};

class DispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto options = fixture.options();
    // Puts the probes beside the program's own commands before it starts; the test cases call both
    // kinds.
    options.add_commands = [this](CommandTable& table) { probes.add_to(table); };
    fixture.start(std::move(options));
  }
  // A test that stops early may leave probe_task waiting; it is let go before the fixture is
  // destroyed, since a blocked worker could not finish.
  void TearDown() override { probes.release(); }

  // Declared before the fixture so that it is destroyed after it: handlers inside the program
  // point to this object.
  ProbeCommands probes;
  ProgramFixture fixture;
};

TEST_F(DispatcherTest, ArgumentsAreReadByTheirRulesAndTheFirstFailureAnswers) {
  struct Case {
    const char* command;
    json payload;
    bool ok;
    std::string body;
  };
  // A braced list of key and value pairs becomes a JSON object, while an empty one needs
  // json::object(). An integer outside the range is an invalid value, as 300 is for a byte, while
  // another type is an invalid type; 1.0 counts as floating point and is refused as an index
  // although it is whole.
  const std::vector<Case> cases = {
      {"probe_move", {{"hwnd", "0x1"}, {"monitorIndex", 2}}, true, R"({"hwnd":"0x1","index":2})"},
      {"probe_move",
       {{"hwnd", "0x1"}, {"monitorIndex", 2}, {"extra", true}},
       true,
       R"({"hwnd":"0x1","index":2})"},
      {"probe_move",
       {{"monitorIndex", 0}},
       false,
       "invalid args `hwnd` for command `probe_move`: command probe_move missing required key hwnd"},
      // Both missing: the first declared argument is reported.
      {"probe_move", json::object(), false,
       "invalid args `hwnd` for command `probe_move`: command probe_move missing required key hwnd"},
      {"probe_move",
       {{"hwnd", "0x1"}, {"monitorIndex", -1}},
       false,
       "invalid args `monitorIndex` for command `probe_move`: invalid value: integer `-1`, expected a "
       "non-negative "
       "integer"},
      {"probe_move",
       {{"hwnd", "0x1"}, {"monitorIndex", 1.5}},
       false,
       "invalid args `monitorIndex` for command `probe_move`: invalid type: floating point `1.5`, expected a "
       "non-negative integer"},
      {"probe_move",
       {{"hwnd", "0x1"}, {"monitorIndex", 1.0}},
       false,
       "invalid args `monitorIndex` for command `probe_move`: invalid type: floating point `1.0`, expected a "
       "non-negative integer"},
      {"probe_move",
       {{"hwnd", 5}, {"monitorIndex", 0}},
       false,
       "invalid args `hwnd` for command `probe_move`: invalid type: integer `5`, expected a string"},
      {"probe_level", {{"level", 255}}, true, "255"},
      {"probe_level",
       {{"level", 300}},
       false,
       "invalid args `level` for command `probe_level`: invalid value: integer `300`, expected an unsigned "
       "8-bit "
       "integer"},
      {"probe_level",
       {{"level", -1}},
       false,
       "invalid args `level` for command `probe_level`: invalid value: integer `-1`, expected an unsigned "
       "8-bit "
       "integer"},
      {"probe_hidden",
       {{"hidden", "true"}},
       false,
       "invalid args `hidden` for command `probe_hidden`: invalid type: string \"true\", expected a boolean"},
      {"probe_hidden", {{"hidden", false}}, true, "false"},
      {"probe_name", json::object(), true, "null"},
      {"probe_name", {{"name", nullptr}}, true, "null"},
      {"probe_name", {{"name", "Pad"}}, true, "\"Pad\""},
      {"probe_name",
       {{"name", 5}},
       false,
       "invalid args `name` for command `probe_name`: invalid type: integer `5`, expected a string or null"},
      // A payload that is not an object has no keys.
      {"probe_hidden", json::array({true}), false,
       "invalid args `hidden` for command `probe_hidden`: command probe_hidden missing required key hidden"},
      // The commands that exist read their arguments by the same rules.
      {"set_update_channel", json::object(), false,
       "invalid args `channel` for command `set_update_channel`: command set_update_channel missing required "
       "key "
       "channel"},
      {"set_update_channel",
       {{"channel", true}},
       false,
       "invalid args `channel` for command `set_update_channel`: invalid type: boolean `true`, expected a "
       "string"},
      {"export_settings",
       {{"path", 7}},
       false,
       "invalid args `path` for command `export_settings`: invalid type: integer `7`, expected a string"},
      {"import_settings", json::object(), false,
       "invalid args `path` for command `import_settings`: command import_settings missing required key "
       "path"},
      {"save_settings",
       {{"settings", "x"}},
       false,
       "invalid args `settings` for command `save_settings`: invalid type: string \"x\", expected struct "
       "AppSettings"},
      // Refused by the record's reader, although the stored trigger position replaces it anyway.
      {"save_settings",
       {{"settings", {{"triggerX", "5"}}}},
       false,
       "invalid args `settings` for command `save_settings`: invalid type: string \"5\", expected a signed "
       "32-bit integer"},
      {"save_settings", json::object(), false,
       "invalid args `settings` for command `save_settings`: command save_settings missing required key "
       "settings"},
  };
  for (const auto& c : cases) {
    const int runs_before = probes.runs.load();
    shell::Reply reply = fixture.call(c.command, c.payload);
    EXPECT_EQ(reply.ok, c.ok) << c.command << " " << c.payload.dump();
    EXPECT_EQ(reply.body, c.body) << c.command << " " << c.payload.dump();
    // Nothing runs when an argument fails.
    if (!c.ok) {
      EXPECT_EQ(probes.runs.load(), runs_before) << c.command << " " << c.payload.dump();
    }
  }
}

// Raw bytes have no keys to look up, so the failure has its own wording and differs from that of a
// missing key, which a JSON payload that is not an object gets.
TEST_F(DispatcherTest, ABytesPayloadFailsEveryJsonArgument) {
  shell::Reply reply = fixture.call("probe_hidden", shell::Bytes{1, 2, 3});
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.body,
            "invalid args `hidden` for command `probe_hidden`: command probe_hidden expected a value for key "
            "hidden but "
            "the IPC call used a bytes payload");
  EXPECT_EQ(
      fixture.call("save_settings", shell::Bytes{1}).body,
      "invalid args `settings` for command `save_settings`: command save_settings expected a value for key "
      "settings but the IPC call used a bytes payload");
  // A command without arguments does not look at the payload.
  EXPECT_TRUE(fixture.call("get_updater_status", shell::Bytes{1}).ok);
  EXPECT_EQ(probes.runs.load(), 0);
}

TEST_F(DispatcherTest, NamesMatchExactlyOrNotAtAll) {
  // Covers a change of case, added spaces, a shortened and a lengthened name, a trailing newline
  // and the empty name. The payload would satisfy probe_hidden, so a refusal can only come from
  // the name.
  for (const char* name :
       {"Get_updater_status", "GET_UPDATER_STATUS", "get_updater_status ", " get_updater_status",
        "get_updater", "get_updater_status_", "probe_hidde", "probe_hidden\n", ""}) {
    shell::Reply reply = fixture.call(name, json{{"hidden", true}});
    EXPECT_FALSE(reply.ok) << '"' << name << '"';
    // The name is repeated unchanged, so the empty one leaves two spaces in a row between
    // "Command" and "not found".
    EXPECT_EQ(reply.body, std::string("Command ") + name + " not found");
  }
  EXPECT_EQ(probes.runs.load(), 0);
}

TEST_F(DispatcherTest, AFailingOrThrowingHandlerAnswersOnceWithItsMessage) {
  struct Case {
    const char* command;
    const char* message;
    const char* logged;  // nullptr: an ordinary failure is the page's to show, not logged
  };
  // Throwing 42 carries no message text, so the reply can only name the command.
  for (const auto& [command, message, logged] :
       {Case{"probe_throws", "The handler broke.", "The command probe_throws failed: The handler broke."},
        Case{"probe_throws_other", "The command probe_throws_other failed.",
             "The command probe_throws_other failed."},
        Case{"probe_fails", "The handler said no.", nullptr}}) {
    const auto id = fixture.backend().invoke("main", command);
    fixture.backend().run_pending();
    ASSERT_TRUE(fixture.backend().reply(id).has_value());
    EXPECT_FALSE(fixture.backend().reply(id)->ok);
    EXPECT_EQ(fixture.backend().reply(id)->body, message);
    EXPECT_EQ(fixture.backend().reply_count(id), 1);
    std::ifstream file(fixture.log_file());
    const std::string log{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // With no expected log text the search is for the command's name, which must be absent, so
    // probe_fails may not appear in the log in any wording.
    EXPECT_EQ(log.find(logged ? logged : command) != std::string::npos, logged != nullptr) << command;
  }
  // The program runs on.
  EXPECT_EQ(fixture.call("probe_hidden", json{{"hidden", true}}).body, "true");
}

TEST_F(DispatcherTest, ATaskAnswersFromTheRuntimeWhileMainThreadCommandsKeepBeingAnswered) {
  auto& backend = fixture.backend();
  const auto task = backend.invoke("main", "probe_task", json{{"channel", "test"}});
  // Without this wait the status calls below could be answered before the task had taken a worker,
  // and the test would show nothing.
  ASSERT_TRUE(backend.run_until([&] { return probes.task_started.load(); }));
  // The task holds a worker; the main thread still answers.
  for (int i = 0; i < 3; ++i) {
    shell::Reply status = fixture.call("get_updater_status");
    EXPECT_TRUE(status.ok);
  }
  // The task cannot have replied yet, because only release lets it past its wait.
  EXPECT_FALSE(backend.reply(task).has_value());
  probes.release();
  ASSERT_TRUE(backend.run_until([&] { return backend.reply(task).has_value(); }));
  EXPECT_TRUE(backend.reply(task)->ok);
  EXPECT_EQ(backend.reply(task)->body, R"({"channel":"test","main":false})");
  EXPECT_EQ(backend.reply_count(task), 1);
}

TEST_F(DispatcherTest, ATaskReadsItsArgumentsInsideTheTask) {
  auto& backend = fixture.backend();
  const auto task = backend.invoke("main", "probe_task", json{{"channel", 1}});
  ASSERT_TRUE(backend.run_until([&] { return backend.reply(task).has_value(); }));
  EXPECT_EQ(backend.reply(task)->body,
            "invalid args `channel` for command `probe_task`: invalid type: integer `1`, expected a string "
            "or null");
  // The flag is set just after the read, so false shows that the handler ended there; it never
  // reached the wait and needs no release.
  EXPECT_FALSE(probes.task_started.load());
}

TEST(CommandTable, ANameIsAddedOnce) {
  CommandTable table;
  table.add("get_x", CommandRuns::main_thread,
            [](const CommandCall&) -> CommandResult { return reply_null(); });
  // Adding a taken name throws, so a second handler cannot quietly take the place of the first.
  EXPECT_THROW(table.add("get_x", CommandRuns::main_thread,
                         [](const CommandCall&) -> CommandResult { return reply_null(); }),
               std::logic_error);
  EXPECT_NE(table.find("get_x"), nullptr);
  EXPECT_EQ(table.find("get_"), nullptr);
}

TEST(CommandTable, TheCoreRoutesItsOwnAndTheSettingsCommands) {
  auto made = testing::simulated_desktops()([](const char*) { return std::optional<std::string>(); });
  ASSERT_TRUE(made.ok()) << made.error();
  const CommandTable table = core_command_table(
      std::make_shared<DesktopState>(DesktopState{made.value().owner, made.value().desktop}));
  for (const char* name : {"get_updater_status", "set_update_channel", "get_settings", "save_settings",
                           "export_settings", "import_settings"}) {
    const auto* entry = table.find(name);
    // Stops the test here on a missing command, since the entry is dereferenced next.
    ASSERT_NE(entry, nullptr) << name;
    EXPECT_EQ(entry->runs, CommandRuns::main_thread) << name;
  }
}

}  // namespace
}  // namespace zorvane::lib
