/*
 * Drives the quick access and workspace commands through a full program whose desktop is
 * simulated, and checks both the replies and what the desktop was asked to do. A command goes in
 * by name with JSON arguments, and its effects are read from the desktop's record of starts, shell
 * calls and focus changes, and from the visibility trace. The desktop is made while the program
 * starts, so it exists only after SetUp.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "lib/core/managed_states.hpp"
#include "lib/desktop/window_commands.hpp"
#include "lib/program_fixture.hpp"
#include "platform/sim/scenario.hpp"

namespace zorvane::lib {
namespace {

class QuickAccessCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto options = fixture_.options();
    // The factory is called during the start. It passes the desktop on inside the run and keeps a
    // plain pointer for the tests, which does not own it and is valid only while the program holds
    // the run.
    options.make_desktop = testing::simulated_desktops(
        [this](const EnvironmentLookup&) -> Result<std::shared_ptr<testing::SimulatedRun>> {
          auto run = std::make_shared<testing::SimulatedRun>();
          auto scenario = platform::sim::default_scenario();
          // The Windows shell reports success with a value above 32, so 32 makes this one path
          // fail to open.
          scenario.shell_results = {{u"C:\\Refused.lnk", 32}};
          run->desktop = std::make_shared<platform::sim::SimulatedDesktop>(scenario);
          desktop_ = run->desktop.get();
          return run;
        });
    fixture_.start(std::move(options));
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the pointer
    // without a check.
    ASSERT_NE(desktop_, nullptr);
  }

  shell::Reply call(std::string_view command, nlohmann::json args = nlohmann::json::object()) {
    return fixture_.call(command, std::move(args));
  }

  // Counts how often the Tessal was put away, by either of the two commands that do it, from the
  // start of the trace. The callers rely on nothing having put it away before.
  std::size_t puts_away() {
    auto trace = fixture_.app().state<VisibilityTraceState>().entries.read();
    std::size_t count = 0;
    for (const auto& entry : trace->entries())
      count += entry.command == "collapse_dock_internal" || entry.command == "hide_tessal" ? 1 : 0;
    return count;
  }

  testing::ProgramFixture fixture_;
  platform::sim::SimulatedDesktop* desktop_ = nullptr;
};

TEST_F(QuickAccessCommandsTest, TheBuiltInDesktopsListsSortedWithFiveProfileFolders) {
  const auto reply = call("get_quick_access");
  ASSERT_TRUE(reply.ok) << reply.body;
  const auto listing = nlohmann::json::parse(reply.body);
  std::vector<std::string> titles;
  for (const auto& app : listing.at("apps")) titles.push_back(app.at("title"));
  EXPECT_EQ(titles, (std::vector<std::string>{"Calculator", "Character Map", "Firefox", "Notepad", "Notes",
                                              "Paint", "Settings", "Spotify", "Sync Tool", "Task Manager",
                                              "Visual Studio Code", "Weather", "Windows PowerShell",
                                              "Zorvane", "Zorvane Project Site"}));
  std::vector<std::string> folders;
  for (const auto& folder : listing.at("folders")) folders.push_back(folder.at("title"));
  // The apps are sorted by title, but the folders keep a fixed order: Downloads stands before
  // Documents.
  EXPECT_EQ(folders, (std::vector<std::string>{"Desktop", "Downloads", "Documents", "Pictures", "Videos"}));
}

TEST_F(QuickAccessCommandsTest, AnOpenPutsTheTessalAwayWithoutHandingFocusBack) {
  const std::string spotify =
      "C:\\Users\\Ada\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Spotify.lnk";
  // The window in front is noted and the record cleared before anything is opened, so a later
  // set_foreground call with this handle can only come from the commands under test.
  const auto before = desktop_->foreground_window();
  desktop_->clear_calls();

  const auto refused = call("open_quick_path", {{"path", "C:\\Refused.lnk"}});
  EXPECT_EQ(refused.body, "Windows could not open that app, file, or folder.");
  // A refused open leaves the Tessal where it is, and the focus too, so the user can still see the
  // message.
  EXPECT_EQ(puts_away(), 0u);
  EXPECT_EQ(desktop_->foreground_window(), before);

  const auto opened = call("open_quick_path", {{"path", spotify}});
  ASSERT_TRUE(opened.ok) << opened.body;
  EXPECT_EQ(opened.body, "null");
  EXPECT_EQ(puts_away(), 1u);
  for (const auto& entry : desktop_->calls())
    EXPECT_NE(entry, "set_foreground(" + std::to_string(before) + ")") << "focus went back";
  // The open really reached the desktop: the app's window now appears in the list, under the
  // window's title and not the shortcut's name.
  const auto windows = nlohmann::json::parse(call("list_windows").body).at("windows");
  bool listed = false;
  for (const auto& window : windows) listed = listed || window.at("title") == "Spotify Free";
  EXPECT_TRUE(listed);
}

TEST_F(QuickAccessCommandsTest, LaunchWorkspaceReadsItsAppsOrStartsNothing) {
  // One field of the wrong type refuses the whole command before any app is started.
  const auto wrong = call("launch_workspace", {{"apps", {{{"executable", 5}}}}});
  EXPECT_FALSE(wrong.ok);
  EXPECT_NE(wrong.body.find("invalid args `apps` for command `launch_workspace`"), std::string::npos)
      << wrong.body;
  EXPECT_TRUE(desktop_->starts().empty());
  EXPECT_TRUE(desktop_->shell_calls().empty());

  // The middle app is missing, and the ones around it still start: two starts and one message. The
  // command succeeds, and its reply lists the apps that failed.
  const auto reply =
      call("launch_workspace",
           {{"apps",
             {{{"executable", "C:\\Windows\\System32\\notepad.exe"}, {"arguments", {"a.txt"}}},
              {{"executable", "C:\\Tools\\Gone.exe"}, {"arguments", {"x"}}},
              {{"executable", "C:\\Windows\\System32\\mspaint.exe"}, {"arguments", {"b.png"}}}}}});
  ASSERT_TRUE(reply.ok) << reply.body;
  EXPECT_EQ(reply.body, R"(["Gone.exe is not installed at its saved path."])");
  EXPECT_EQ(desktop_->starts().size(), 2u);
  EXPECT_EQ(call("launch_workspace", {{"apps", nlohmann::json::array()}}).body, "[]");
}

TEST_F(QuickAccessCommandsTest, RevealAnswersNullOrItsMessage) {
  EXPECT_EQ(call("reveal_quick_path", {{"path", "C:\\Users\\Ada\\Documents\\Quarterly report.docx"}}).body,
            "null");
  // The quotes enclose the whole /select argument, because the file name contains a space.
  EXPECT_EQ(desktop_->starts().back().command_line,
            u"C:\\Windows\\explorer.exe \"/select,C:\\Users\\Ada\\Documents\\Quarterly report.docx\"");
  // A web address is refused with a message, as it has no place in the file system to show.
  EXPECT_EQ(call("reveal_quick_path", {{"path", "https://example.test"}}).body,
            "That item does not have a local File Explorer location.");
  EXPECT_FALSE(call("reveal_quick_path").ok);
}

}  // namespace
}  // namespace zorvane::lib
