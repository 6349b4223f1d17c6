// The program started the way a Linux run starts it: the simulated desktop
// from the environment, its windows listed through the page's command, and
// the control channel driving the running simulation.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lib/program_fixture.hpp"

namespace zorvane::lib {
namespace {

// Runs the whole program against the simulated desktop and checks it from outside. ProgramFixture
// supplies a folder and an environment for each run; listed_titles asks through the list_windows
// command, while exchange sends one line of JSON to the control socket and returns the one-line
// reply. Changes sent through the socket have to show in the next listing. Settings must be in the
// environment before the start. When connecting or sending fails, exchange returns an empty text,
// which then fails the caller's comparison.
std::string exchange(const std::filesystem::path& socket, const std::string& request) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copies at most one byte less than the field holds; the zeroed address supplies the terminator.
  std::strncpy(address.sun_path, socket.c_str(), sizeof(address.sun_path) - 1);
  std::string reply;
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
    const std::string line = request + "\n";
    // MSG_NOSIGNAL turns a closed peer into an error result; without it, SIGPIPE could end the
    // whole test process.
    if (::send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size())) {
      // Reads byte by byte up to the newline that ends the reply, so the call returns without
      // waiting for the other side to close.
      char c = 0;
      while (::recv(fd, &c, 1, 0) == 1 && c != '\n') reply.push_back(c);
    }
  }
  if (fd >= 0) ::close(fd);
  return reply;
}

// Titles keep the order of the reply, which the tests compare as well. A failed command records a
// failure and gives an empty list; ASSERT_TRUE cannot be used in a function that returns a value.
std::vector<std::string> listed_titles(testing::ProgramFixture& fixture) {
  const auto reply = fixture.call("list_windows");
  EXPECT_TRUE(reply.ok) << reply.body;
  std::vector<std::string> titles;
  if (!reply.ok) return titles;
  const auto list = nlohmann::json::parse(reply.body);
  for (const auto& entry : list.at("windows")) titles.push_back(entry.at("title"));
  return titles;
}

// Opens, retitles and closes windows while the program runs, then lists again, so the page must
// see the live desktop and not a copy from the start.
TEST(SimulatedRunProgram, ListsTheDefaultDesktopAndFollowsTheControlChannel) {
  testing::ProgramFixture fixture;
  fixture.start();

  // Tool, cloaked and shell windows stay out; minimised ones are listed.
  EXPECT_EQ(listed_titles(fixture),
            (std::vector<std::string>{"Zorvane release notes \u2014 Mozilla Firefox",
                                      "startup.cpp - zorvane - Visual Studio Code", "Windows PowerShell",
                                      "notes.txt - Notepad", "Spotify Premium", "Task Manager"}));

  const auto socket = fixture.root() / "sim" / "control.sock";
  ASSERT_TRUE(std::filesystem::exists(socket));
  // Replies are compared as whole text, so even the order of the keys counts.
  EXPECT_EQ(
      exchange(
          socket,
          R"({"verb":"open","window":{"handle":-99,"process":7012,"title":"todo.txt - Notepad","bounds":[100,100,900,700]}})"),
      R"({"handle":-99,"ok":true})");
  EXPECT_EQ(
      exchange(socket, R"({"verb":"retitle","handle":172212,"title":"Downloads \u2014 Mozilla Firefox"})"),
      R"({"ok":true})");
  EXPECT_EQ(exchange(socket, R"({"verb":"close","handle":123004})"), R"({"ok":true})");  // the terminal
  // The opened window comes first, the retitled one keeps its place, and Windows PowerShell is
  // gone.
  EXPECT_EQ(listed_titles(fixture),
            (std::vector<std::string>{"todo.txt - Notepad", "Downloads \u2014 Mozilla Firefox",
                                      "startup.cpp - zorvane - Visual Studio Code", "notes.txt - Notepad",
                                      "Spotify Premium", "Task Manager"}));
}

TEST(SimulatedRunProgram, WithoutAControlFolderTheChannelOpensInTheRunsOwnTemporaryFolder) {
  // The folders come from the environment the program is given, never the
  // process's own, so runs side by side never share a socket.
  testing::ProgramFixture fixture;
  // Has to happen before the start. Without the variable the folder name is built from the user
  // id, under the run's own tmp folder.
  fixture.environment().erase("ZORVANE_SIM_CONTROL_DIR");
  fixture.start();
  const auto socket = fixture.root() / "tmp" / ("zorvane-sim-" + std::to_string(::getuid())) / "control.sock";
  ASSERT_TRUE(std::filesystem::exists(socket));
  EXPECT_EQ(exchange(socket, R"({"verb":"focus","handle":172212})"), R"({"ok":true})");
}

TEST(SimulatedRunProgram, ScenarioFileSeedsTheDesktopAndABadOneStopsTheStart) {
  testing::ProgramFixture fixture;
  const auto file = fixture.root() / "scenario.json";
  // The stream is a temporary, so the file is written and closed before the program reads it.
  std::ofstream(file) << R"({"currentProcessId": 1,
    "monitors": [{"handle": 1, "device": "M", "bounds": [0, 0, 800, 600], "primary": true}],
    "processes": [{"id": 2, "image": "C:\\a.exe"}],
    "windows": [{"handle": 10, "process": 2, "title": "Only one", "bounds": [0, 0, 400, 300]}]})";
  fixture.environment()["ZORVANE_SCENARIO"] = file.string();
  fixture.start();
  EXPECT_EQ(listed_titles(fixture), (std::vector<std::string>{"Only one"}));

  struct Case {
    const char* content;  // none: the file does not exist
    const char* message;
  };
  const Case cases[] = {
      {nullptr, "could not be opened: No such file or directory"},
      {"", "is not a regular file."},  // the folder below stands for a pipe or a device
      {"big", "is larger than 1 MiB."},
      {R"({"windows": [{"handle": 0}]})", "Scenario windows[0].handle: 0 is not a window handle."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // The content doubles as the file's name: null becomes missing.json, the empty text a folder
    // called .json, and the last case a file named after its own JSON.
    const std::string kind = c.content == nullptr ? "missing" : c.content;
    const auto bad = fixture.root() / (kind + ".json");
    if (kind.empty()) {
      std::filesystem::create_directory(bad);
    } else if (kind == "big") {
      // 1,048,577 is one byte more than 1024 * 1024, the smallest size that is over the limit.
      std::ofstream(bad) << std::string(1'048'577, ' ');
    } else if (c.content != nullptr) {
      std::ofstream(bad) << c.content;
    }
    // The lookup knows a single variable and reports the others as unset, so nothing from the test
    // process's environment gets in.
    auto made = app::simulated_desktop_from_environment([&](const char* name) -> std::optional<std::string> {
      if (std::string(name) == "ZORVANE_SCENARIO") return bad.string();
      return std::nullopt;
    });
    ASSERT_FALSE(made.ok());
    // Looks for a part of the message only, because the full text can also carry the file's path.
    EXPECT_NE(made.error().find(c.message), std::string::npos) << made.error();
  }

  // Started with a bad file, the program reports it and ends with the fatal code.
  testing::ProgramFixture second;
  // A single brace is a readable file of allowed size, so the failure comes from parsing it.
  std::ofstream(second.root() / "broken.json") << "{";
  second.environment()["ZORVANE_SCENARIO"] = (second.root() / "broken.json").string();
  auto broken = second.options();
  ::testing::internal::CaptureStderr();
  // Called directly instead of through the fixture, because the failed outcome and its exit code
  // are what is checked.
  const StartOutcome outcome = start_program(std::move(broken));
  const std::string report = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(outcome.program.has_value());
  EXPECT_EQ(outcome.exit_code, kFatalExitCode);
  EXPECT_NE(report.find("Zorvane failed to start: " + (second.root() / "broken.json").string() +
                        ": Scenario: not valid JSON"),
            std::string::npos)
      << report;
}

// Checks that stopping the program cleans up after itself. Thumbnails and sockets are first shown
// to exist, since finding none afterwards would otherwise prove nothing.
TEST(SimulatedRunProgram, ReleasingTheProgramUnregistersItsPreviewsAndClosesItsSockets) {
  testing::ProgramFixture fixture;
  // Two windows that take live thumbnails (the built-in desktop's refuse them).
  const auto scenario = fixture.root() / "thumbnails.json";
  {
    // The enclosing block closes the file before the program starts and reads it.
    std::ofstream file(scenario);
    file
        << R"({"monitors": [{"handle": 1, "device": "DISPLAY1", "bounds": [0, 0, 1920, 1080], "primary": true}],
               "processes": [{"id": 100, "image": "a.exe"}, {"id": 101, "image": "b.exe"}],
               "windows": [{"handle": 172212, "process": 100, "title": "A", "bounds": [0, 0, 800, 600]},
                           {"handle": 123004, "process": 101, "title": "B", "bounds": [0, 0, 800, 600]}]})";
  }
  fixture.environment()["ZORVANE_SCENARIO"] = scenario.string();
  // Shares ownership of the simulation, so it can still be asked for its thumbnails after the
  // program has stopped.
  std::shared_ptr<platform::sim::SimulatedDesktop> desktop;
  auto options = fixture.options();
  // Builds the desktop from the environment and keeps a pointer to it on the way. A failure is
  // passed on unchanged and leaves the pointer empty.
  options.make_desktop = app::simulated_desktops([&desktop](const EnvironmentLookup& environment) {
    auto made = app::simulated_desktop_from_environment(environment);
    if (made) desktop = made.value()->desktop;
    return made;
  });
  fixture.start(std::move(options));
  // Window handles travel as decimal text in this command, unlike the plain numbers on the control
  // channel.
  const auto rect = [](const char* hwnd) {
    return nlohmann::json{{"hwnd", hwnd}, {"x", 0},       {"y", 0},
                          {"width", 10},  {"height", 10}, {"opacity", 255}};
  };
  const auto synced = fixture.call(
      "sync_previews", nlohmann::json{{"rects", nlohmann::json::array({rect("172212"), rect("123004")})}});
  ASSERT_TRUE(synced.ok) << synced.body;
  ASSERT_EQ(desktop->live_thumbnails().size(), 2u);
  const auto control = fixture.root() / "sim" / "control.sock";
  const auto instance = fixture.root() / "instance" / "instance.sock";
  ASSERT_TRUE(std::filesystem::exists(control));
  ASSERT_TRUE(std::filesystem::exists(instance));

  fixture.stop();
  EXPECT_TRUE(desktop->live_thumbnails().empty());
  EXPECT_FALSE(std::filesystem::exists(control));
  EXPECT_FALSE(std::filesystem::exists(instance));
}

}  // namespace
}  // namespace zorvane::lib
