/*
 * Checks how paths are opened, shown in File Explorer and launched as a group, against a simulated
 * desktop. A test fills in the files and shell answers first, then takes the services, and
 * afterwards reads which shell calls and process starts were recorded. Counting those records
 * shows that refused input never got as far as Windows. Failures come back as the texts a user
 * would read, so they are compared word for word.
 */
#include "quick_access/launching.hpp"

#include <gtest/gtest.h>

#include "platform/unicode_units.hpp"
#include "platform/windows_command_line.hpp"
#include "quick_access/quick_access_fixture.hpp"
#include "windows/utf16_text.hpp"

namespace zorvane::quick_access {
namespace {

using testing::QuickAccessDesk;

TEST(OpenShellTarget, LengthBlanksAndTheShellsAnswer) {
  QuickAccessDesk desk;
  // The shell reports success with a value above 32, so 32 is the highest failure and 33 the
  // lowest success.
  desk.scenario.shell_results = {{u"C:\\refused.txt", 32}, {u"C:\\barely.txt", 33}};
  // The prefix takes three bytes, so the text is exactly as long as allowed, and one more "a" must
  // be refused.
  const std::string at_limit = "C:\\" + std::string(kLongestItemTextBytes - 3, 'a');
  desk.add_file(platform::units_from_utf8(at_limit));
  auto services = desk.services();
  EXPECT_TRUE(open_shell_target(services.shell, at_limit));
  EXPECT_EQ(open_shell_target(services.shell, at_limit + "a").error(), kInvalidPathText);
  EXPECT_EQ(open_shell_target(services.shell, "   ").error(), kInvalidPathText);
  // The length of 13 covers "C:\a.txt", the NUL and ".exe". Without it the string would end at the
  // NUL and look like an ordinary path.
  EXPECT_EQ(open_shell_target(services.shell, std::string("C:\\a.txt\0.exe", 13)).error(), kInvalidPathText);
  EXPECT_EQ(open_shell_target(services.shell, "C:\\refused.txt").error(), kCouldNotOpenText);
  EXPECT_TRUE(open_shell_target(services.shell, "C:\\barely.txt"));
  EXPECT_TRUE(open_shell_target(services.shell, " C:\\x.txt"));
  // The shell cannot open a path that names nothing, and says so.
  EXPECT_EQ(open_shell_target(services.shell, "C:\\Tools\\gone.exe").error(), kCouldNotOpenText);
  const auto calls = desk.desktop->shell_calls();
  ASSERT_EQ(calls.size(), 5u);  // the refused texts never reach the shell
  // Index 3 is the fourth text that reached the shell. The leading blank is still there: blanks
  // are refused when there is nothing else, but not trimmed.
  EXPECT_EQ(calls[3].file, u" C:\\x.txt");
  EXPECT_FALSE(calls[3].parameters);
  EXPECT_EQ(calls[3].operation, u"open");
  EXPECT_EQ(calls[3].show, platform::ShellShow::normal);
}

TEST(OpenShellTarget, AppsFolderTargetsOpenThroughTheWindowsFoldersExplorer) {
  QuickAccessDesk desk;
  desk.add_file(u"C:\\Windows\\explorer.exe");
  auto services = desk.services();
  // The prefix is matched in any letter case, and the target is passed on as explorer.exe's
  // parameter exactly as it was written. Explorer is named by its full path.
  ASSERT_TRUE(open_shell_target(services.shell, "SHELL:appsfolder\\Example.Notes_8x2k!App"));
  const auto calls = desk.desktop->shell_calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].file, u"C:\\Windows\\explorer.exe");
  EXPECT_EQ(calls[0].parameters, u"SHELL:appsfolder\\Example.Notes_8x2k!App");
}

TEST(RevealQuickPath, FoldersOpenFilesAreSelectedAndTheRestHasNoLocation) {
  QuickAccessDesk desk;
  desk.add_folder(u"C:\\Users\\Ada\\My Files");
  desk.add_file(u"C:\\Users\\Ada\\My Files\\report.txt");
  desk.add_file(u"C:\\Windows\\explorer.exe");
  auto services = desk.services();
  // No value means success; otherwise the result is the message to show. A folder is opened
  // itself, while a file is selected in its folder.
  EXPECT_EQ(reveal_quick_path(services, "C:\\Users\\Ada\\My Files"), std::nullopt);
  EXPECT_EQ(reveal_quick_path(services, "C:\\Users\\Ada\\My Files\\report.txt"), std::nullopt);
  EXPECT_EQ(reveal_quick_path(services, "https://example.test"), kNoLocalLocationText);
  EXPECT_EQ(reveal_quick_path(services, "C:\\Users\\Ada\\deleted.txt"), kNoLocalLocationText);
  EXPECT_EQ(reveal_quick_path(services, " "), kInvalidPathText);
  const auto starts = desk.desktop->starts();
  // Just the two existing paths start a process; the web address, the deleted file and the blank
  // text end before that.
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_TRUE(starts[0].no_window);
  EXPECT_EQ(platform::split_windows_command_line(starts[0].command_line),
            (std::vector<std::u16string>{u"C:\\Windows\\explorer.exe", u"C:\\Users\\Ada\\My Files"}));
  // The switch and the path form a single argument, so the quotes go round both because of the
  // space in "My Files".
  EXPECT_EQ(starts[1].command_line,
            u"C:\\Windows\\explorer.exe \"/select,C:\\Users\\Ada\\My Files\\report.txt\"");

  desk.desktop->inject_fault({"spawn", std::nullopt, platform::win_error(platform::win_code::access_denied)});
  EXPECT_EQ(reveal_quick_path(services, "C:\\Users\\Ada\\My Files"),
            "Windows could not show that item in File Explorer: Access is denied. (os error 5)");
}

TEST(LaunchWorkspaceApps, OneMessagePerFailureAndTheOthersStillStart) {
  QuickAccessDesk desk;
  desk.add_file(u"C:\\Tools\\Editor.exe");
  desk.add_file(u"C:\\Tools\\Viewer.exe");
  desk.add_file(u"C:\\Tools\\build.CMD");
  desk.add_file(u"C:\\Tools\\run.bat");
  desk.add_folder(u"C:\\Projects");
  // The value 2 is below 33, so the shell's answer counts as a failure.
  desk.scenario.shell_results = {{u"C:\\Broken.lnk", 2}};
  auto services = desk.services();
  // The arguments decide the route. Entries with arguments start a process and need an existing
  // file, so a folder with arguments is reported as not installed. Entries without arguments go to
  // the shell, which also opens folders.
  const std::vector<settings::WorkspaceApp> apps = {
      {"C:\\Tools\\Editor.exe", {"--new window", "a\\\"b"}},
      {"C:\\Tools\\Deleted.exe", {"x"}},
      {"C:\\Tools\\Viewer.exe", {"C:\\My Docs\\"}},
      {"C:\\Tools\\build.CMD", {"release", "a&b"}},
      {"C:\\Tools\\run.bat", {"safe"}},
      {"C:\\Projects", {}},
      {"C:\\Projects\\", {"x"}},
      {"C:\\", {"x"}},
      {"C:\\Broken.lnk", {}},
  };
  const auto messages = launch_workspace_apps(services, apps);
  // Messages follow the order of the list. Five of the nine entries fail, three start a process
  // and one folder opens through the shell. build.CMD is refused for "a&b", while run.bat with a
  // plain argument starts.
  EXPECT_EQ(messages,
            (std::vector<std::string>{
                "Deleted.exe is not installed at its saved path.",
                "build.CMD Batch files can't receive these arguments safely.",
                "Projects is not installed at its saved path.",
                "An application is not installed at its saved path.",
                "Broken.lnk could not be launched: Windows could not open that app, file, or folder.",
            }));
  const auto starts = desk.desktop->starts();
  ASSERT_EQ(starts.size(), 3u);
  EXPECT_EQ(platform::split_windows_command_line(starts[0].command_line),
            (std::vector<std::u16string>{u"C:\\Tools\\Editor.exe", u"--new window", u"a\\\"b"}));
  EXPECT_EQ(platform::split_windows_command_line(starts[1].command_line),
            (std::vector<std::u16string>{u"C:\\Tools\\Viewer.exe", u"C:\\My Docs\\"}));
  EXPECT_EQ(starts[2].executable, u"C:\\Tools\\run.bat");
  EXPECT_TRUE(starts[0].no_window);
  // The folder without arguments opened through the shell.
  EXPECT_EQ(desk.desktop->shell_calls().front().file, u"C:\\Projects");
}

TEST(LaunchWorkspaceApps, NamesAndFailedStarts) {
  EXPECT_EQ(launch_name("C:\\Tools\\Editor.exe"), "Editor.exe");
  // A trailing backslash is ignored, so the last folder gives the name. A bare drive or an empty
  // path has no name to show and gets the general wording.
  EXPECT_EQ(launch_name("C:\\Tools\\"), "Tools");
  EXPECT_EQ(launch_name("C:\\"), "An application");
  EXPECT_EQ(launch_name(""), "An application");
  QuickAccessDesk desk;
  desk.add_file(u"C:\\Tools\\Editor.exe");
  auto services = desk.services();
  desk.desktop->inject_fault({"spawn", std::nullopt, platform::win_error(platform::win_code::access_denied)});
  // Unlike reveal_quick_path, this message leaves out the system's reason for the failed start.
  EXPECT_EQ(launch_workspace_apps(services, {{"C:\\Tools\\Editor.exe", {"x"}}}),
            std::vector<std::string>{"Editor.exe could not be launched."});
  EXPECT_TRUE(launch_workspace_apps(services, {}).empty());
}

}  // namespace
}  // namespace zorvane::quick_access
