/*
 * Checks how the Start menu and desktop folders become a list of apps, and the profile folders a
 * list of folders. Tests seed a desk, ask it for services and then call either
 * scan_start_menu_folder, with one root, a starting depth and an output vector, or
 * get_quick_access, which also brings in the apps that PowerShell reports. The first shows the
 * depth bound and the reading order, the second the count bound, the merging, the sorting and the
 * dropping of repeats. Naming rules and the JSON reply are checked without a desktop.
 */
#include "quick_access/quick_access_scan.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/sim/scenario.hpp"
#include "platform/unicode_units.hpp"
#include "quick_access/quick_access_fixture.hpp"

namespace zorvane::quick_access {
namespace {

using testing::QuickAccessDesk;

constexpr const char16_t* kUserMenu =
    u"C:\\Users\\Ada\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs";
constexpr const char16_t* kCommonMenu = u"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs";

// The roots are derived from these variables: APPDATA leads to kUserMenu, PROGRAMDATA to
// kCommonMenu, USERPROFILE and PUBLIC to the two Desktop folders.
void set_user(QuickAccessDesk& desk) {
  desk.scenario.environment = {{u"APPDATA", u"C:\\Users\\Ada\\AppData\\Roaming"},
                               {u"PROGRAMDATA", u"C:\\ProgramData"},
                               {u"USERPROFILE", u"C:\\Users\\Ada"},
                               {u"PUBLIC", u"C:\\Users\\Public"}};
}

std::vector<std::string> titles(const std::vector<QuickAccessEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& entry : entries) out.push_back(entry.title);
  return out;
}

TEST(QuickAccessScan, TitlesAndTheItemsThatAreLeftOut) {
  struct Case {
    std::u16string name;
    std::optional<std::string> title;
  };
  // Extensions match in any letter case, but " - Shortcut" is cut only in that exact spelling, and
  // repeatedly: "Mail - Shortcut - Shortcut.lnk" ends as "Mail". Blanks around the title go too,
  // the ideographic space U+3000 included, and a name with nothing left is dropped. "uninstall"
  // and "readme" drop an item wherever they stand in the name, while "Install Tool" stays. A lone
  // surrogate in the stem gives the fallback title "Application"; in the extension it means that
  // the extension does not match.
  const Case cases[] = {
      {u"Mail - Shortcut.lnk", "Mail"},
      {u"Mail - Shortcut - Shortcut.lnk", "Mail"},
      {u"Mail - shortcut.lnk", "Mail - shortcut"},
      {u"  Spaced Out\u3000.lnk", "Spaced Out"},
      {u" - Shortcut.lnk", std::nullopt},
      {u"Report.LNK", "Report"},
      {u"Tool.Exe", "Tool"},
      {u"Site.url", "Site"},
      {u"Notes.txt", std::nullopt},
      {u"Tool.exe.bak", std::nullopt},
      {u"lnk", std::nullopt},
      {u".lnk", std::nullopt},
      {u"Uninstall Tool.lnk", std::nullopt},
      {u"Uninstalled Games.lnk", std::nullopt},
      {u"Tool Uninstaller.exe", std::nullopt},
      {u"README.url", std::nullopt},
      {u"Viewer Readme Notes.lnk", std::nullopt},
      {u"Install Tool.lnk", "Install Tool"},
      {std::u16string(u"Bad\xD800Stem.lnk"), "Application"},
      {std::u16string(u"Tool.ln\xDC00"), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(scanned_item_title(c.name), c.title);
}

TEST(QuickAccessScan, FindsShortcutsEightFoldersDownButNotNine) {
  QuickAccessDesk desk;
  std::u16string deep = kUserMenu;
  // Level 1 adds L1 with "At 1.lnk", level 2 adds L1\L2 with "At 2.lnk", and so on. Levels are
  // written as one character, which works up to 9.
  for (int level = 1; level <= 9; ++level) {
    deep += u"\\L" + std::u16string(1, static_cast<char16_t>(u'0' + level));
    desk.add_file(deep + u"\\At " + std::u16string(1, static_cast<char16_t>(u'0' + level)) + u".lnk");
  }
  auto services = desk.services();
  std::vector<QuickAccessEntry> entries;
  scan_start_menu_folder(services, kUserMenu, 0, entries);
  // The root is depth 0 and holds no shortcut of its own, so L1 to L8 give eight entries and "At
  // 9" stays out of reach.
  ASSERT_EQ(entries.size(), 8u);
  EXPECT_EQ(entries.back().title, "At 8");
}

TEST(QuickAccessScan, StopsAtFifteenHundredEntriesAndReadsNoFurtherRoot) {
  QuickAccessDesk desk;
  set_user(desk);
  for (int i = 0; i < 2000; ++i)
    desk.add_file(std::u16string(kUserMenu) + u"\\App " + platform::units_from_utf8(std::to_string(i)) +
                  u".lnk");
  desk.add_file(std::u16string(kCommonMenu) + u"\\Shared.lnk");
  desk.powershell_answers(R"([{"Name":"Calculator","AppID":"Example.Calc_1!App"}])");
  auto services = desk.services();
  const auto result = get_quick_access(services);
  // 1500 entries from the scan plus Calculator: the bound stops the scan but does not keep the
  // start apps out.
  EXPECT_EQ(result.apps.size(), 1501u);
  EXPECT_EQ(std::count_if(result.apps.begin(), result.apps.end(),
                          [](const QuickAccessEntry& e) { return e.title == "Calculator"; }),
            1);
  // The bound is reached inside the user's menu, so the three roots that follow must not even be
  // listed.
  for (const auto& call : desk.desktop->calls()) {
    EXPECT_EQ(call.find("list_folder(C:\\ProgramData"), std::string::npos) << call;
    EXPECT_EQ(call.find("list_folder(C:\\Users\\Ada\\Desktop"), std::string::npos) << call;
    EXPECT_EQ(call.find("list_folder(C:\\Users\\Public"), std::string::npos) << call;
  }
}

TEST(QuickAccessScan, MergesStartAppsSortsAndDropsRepeatedPaths) {
  QuickAccessDesk desk;
  set_user(desk);
  // The all-users root names the user's folder too, in other letter case.
  desk.scenario.environment[u"PROGRAMDATA"] = u"c:\\users\\ada\\appdata\\roaming";
  const std::u16string menu = kUserMenu;
  desk.add_file(menu + u"\\cherry.lnk");
  desk.add_file(menu + u"\\A\\Notepad.lnk");
  desk.add_file(menu + u"\\Banana.lnk");
  desk.add_file(menu + u"\\\u00C4rger.lnk");
  desk.add_file(menu + u"\\B\\Notepad.lnk");
  desk.add_file(menu + u"\\Zebra.lnk");
  desk.add_file(menu + u"\\apple.exe");
  // "  notepad " equals the scanned "Notepad" once trimmed and compared without letter case, so it
  // adds nothing. "clock" repeats "Clock" in the same way, and the first of the two stays.
  desk.powershell_answers(
      R"([{"Name":"  notepad ","AppID":"Example.Notepad_1!App"},{"Name":"Clock","AppID":"Example.Clock_1!App"},)"
      R"({"Name":"clock","AppID":"Example.Other_1!App"}])");
  auto services = desk.services();
  const auto result = get_quick_access(services);
  // Seven files and Clock make eight entries. Titles sort without regard to letter case, and the
  // one with an umlaut comes after "Zebra", not next to "apple". Two files with the same title
  // both stay, because their paths differ.
  EXPECT_EQ(titles(result.apps), (std::vector<std::string>{"apple", "Banana", "cherry", "Clock", "Notepad",
                                                           "Notepad", "Zebra", "\u00C4rger"}));
  EXPECT_NE(result.apps[4].path.find("\\A\\"), std::string::npos);
  EXPECT_NE(result.apps[5].path.find("\\B\\"), std::string::npos);
  EXPECT_EQ(result.apps[3].path, "shell:AppsFolder\\Example.Clock_1!App");
  // The key is the path in lower case, so the same file reached through the other spelling of the
  // root counts as a repeat.
  EXPECT_EQ(result.apps[0].key,
            "c:\\users\\ada\\appdata\\roaming\\microsoft\\windows\\start menu\\programs\\apple.exe");
}

TEST(QuickAccessScan, ProfileFoldersInTheirOrderWithoutGaps) {
  QuickAccessDesk desk;
  set_user(desk);
  for (const char16_t* name : {u"Desktop", u"Downloads", u"Documents", u"Pictures"})
    desk.add_folder(std::u16string(u"C:\\Users\\Ada\\") + name);
  desk.add_file(u"C:\\Users\\Ada\\Videos");  // a file, not a folder
  auto services = desk.services();
  const auto result = get_quick_access(services);
  // "Downloads" stands before "Documents": this list has a fixed order and is not sorted by title
  // as the apps are. Videos leaves no gap or placeholder.
  EXPECT_EQ(titles(result.folders),
            (std::vector<std::string>{"Desktop", "Downloads", "Documents", "Pictures"}));
  EXPECT_EQ(result.folders[1].path, "C:\\Users\\Ada\\Downloads");
  EXPECT_EQ(result.folders[1].key, "c:\\users\\ada\\downloads");
  EXPECT_EQ(result.folders[1].kind, "folder");
}

TEST(QuickAccessScan, WithoutAProfileThereAreNoDesktopItemsAndNoFolders) {
  QuickAccessDesk desk;
  set_user(desk);
  desk.scenario.environment.erase(u"USERPROFILE");
  desk.add_file(u"C:\\Users\\Ada\\Desktop\\Mine.lnk");
  desk.add_file(u"C:\\Users\\Public\\Desktop\\Shared.lnk");
  auto services = desk.services();
  const auto result = get_quick_access(services);
  // "Mine" exists on the simulated disk, but without USERPROFILE nothing leads to its folder; the
  // public desktop hangs on PUBLIC alone.
  EXPECT_EQ(titles(result.apps), std::vector<std::string>{"Shared"});
  EXPECT_TRUE(result.folders.empty());
}

TEST(QuickAccessScan, LoopingLinksEndAtTheDepthBoundAndUnreadableItemsAreSkipped) {
  QuickAccessDesk desk;
  const std::u16string menu = kUserMenu;
  desk.add_file(menu + u"\\Top.lnk");
  // The link points back to the folder that holds it, so following it never runs out of subfolders
  // and the depth bound has to end the walk.
  auto loop = testing::sim_file(menu + u"\\Loop");
  loop.kind = platform::sim::SimFileKind::link;
  loop.link_target = menu;
  desk.scenario.files.push_back(loop);
  auto locked = testing::sim_file(menu + u"\\Locked");
  locked.kind = platform::sim::SimFileKind::folder;
  locked.unlistable = true;
  desk.scenario.files.push_back(locked);
  desk.add_file(menu + u"\\Locked\\Hidden.lnk");
  auto odd = testing::sim_file(menu + u"\\Odd.lnk");
  odd.unexaminable = true;  // listed, but examining it fails: not a folder, so taken by its name
  desk.scenario.files.push_back(odd);
  auto bad_units = testing::sim_file(std::u16string(menu + u"\\Bad\xDC01.lnk"));
  desk.scenario.files.push_back(bad_units);
  auto services = desk.services();
  std::vector<QuickAccessEntry> entries;
  scan_start_menu_folder(services, menu, 0, entries);
  // The top folder and eight more levels through the loop, each with Top, Odd and the bad name.
  EXPECT_EQ(entries.size(), 27u);
  EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                          [](const QuickAccessEntry& e) { return e.title == "Hidden"; }),
            0);
  // Its subfolder is read whole before the next item: the top folder's last item comes last.
  EXPECT_EQ(entries.back().title, "Application");
  // The lone surrogate becomes U+FFFD in the path, the three bytes EF BF BD, while the title falls
  // back to "Application".
  EXPECT_EQ(
      entries.back().path,
      "C:\\Users\\Ada\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Bad\xEF\xBF\xBD.lnk");
  // The path keeps the way it was reached, through Loop, and is not resolved to the link's target.
  EXPECT_EQ(entries[1].path,
            "C:\\Users\\Ada\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Loop\\Top.lnk");
}

TEST(QuickAccessScan, TheReplyIsCompactJsonWithItsKeysInOrder) {
  QuickAccessResult result;
  // The two entries cover both icon states: a missing icon is written as null, not left out. The
  // quotes and backslashes show the escaping.
  result.apps.push_back({"c:\\a \"q\".lnk", "A \"q\"", "C:\\a \"q\".lnk", "application", std::nullopt});
  result.folders.push_back(
      {"c:\\d", "Desktop", "C:\\D", "folder", std::string("data:image/png;base64,AA==")});
  EXPECT_EQ(
      quick_access_result_to_json(result),
      R"({"apps":[{"key":"c:\\a \"q\".lnk","title":"A \"q\"","path":"C:\\a \"q\".lnk","kind":"application",)"
      R"("iconDataUrl":null}],"folders":[{"key":"c:\\d","title":"Desktop","path":"C:\\D","kind":"folder",)"
      R"("iconDataUrl":"data:image/png;base64,AA=="}]})");
  // An empty result still carries both arrays, so a reader of the reply need not test for missing
  // members.
  EXPECT_EQ(quick_access_result_to_json({}), R"({"apps":[],"folders":[]})");
}

}  // namespace
}  // namespace zorvane::quick_access
