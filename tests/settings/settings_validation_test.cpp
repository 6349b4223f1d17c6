/*
 * Fixes what settings validation refuses, what it changes and what it leaves alone. Tests start
 * from the default record, alter a few fields and look either at the exact error text or at the
 * returned record. Refusals come in a fixed order, and only the first is reported. Changes cover
 * the version, shortcut spelling, sorting and merging of lists, overlong entries and workspace
 * names. The last test runs validation on its own output, which must not change again.
 */
#include "settings/settings_validation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "settings/app_settings.hpp"

namespace zorvane::settings {
namespace {

using Mutation = std::function<void(AppSettings&)>;

// Messages shared by several rows below. They are compared in full, so a change of wording in the
// validation has to be repeated here.
const std::string kCollectionLimits = "Imported settings exceed safe collection limits.";
const std::string kWorkspaceMessage = "Each workspace needs a safe id, name, and at most 64 apps.";
const std::string kAppEntryMessage = "A workspace contains an invalid application entry.";
const std::string kRangeMessage = "A volume, animation, or controller range is invalid.";
const std::string kChooseShortcut = "Choose a shortcut containing modifiers and one key.";

// Builds a workspace with one valid app and no shortcut, so that the id, the name or a later edit
// is the only thing a test can trip over.
Workspace workspace(std::string id, std::string name) {
  return Workspace{std::move(id), std::move(name), {WorkspaceApp{"C:\\Tools\\app.exe", {}}}, std::nullopt};
}

std::vector<std::string> copies(std::size_t n, const std::string& text) {
  return std::vector<std::string>(n, text);
}

// For tests that expect success. A refusal is recorded with its message and an empty record is
// returned, because a function with a return value cannot use the ASSERT macros.
AppSettings validated(const Mutation& mutate) {
  AppSettings s = default_settings();
  mutate(s);
  Result<AppSettings> result = validate_settings(std::move(s));
  EXPECT_TRUE(result.ok()) << result.error();
  return result.ok() ? std::move(result).value() : AppSettings{};
}

struct FailureCase {
  const char* what;
  Mutation mutate;
  std::string message;
};

TEST(ValidateSettings, EveryCheckReportsItsMessage) {
  // Comparisons with NaN are false, so a check written as "below 0 or above 1" would let it
  // through. The range checks must refuse it for all three float fields.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Rows up to the favourite shortcut keys break one rule each; those after them break two and pin
  // which is reported. Sizes are counted on the list as given: 513 equal names are too many
  // although they would merge into one, and so are 513 overlong ones that would be dropped. The
  // deadzone row with nextafter uses the first float above 0.9f, which itself still passes.
  const FailureCase cases[] = {
      {"empty hotkey", [](AppSettings& s) { s.hotkey = ""; }, kChooseShortcut},
      {"reserved hotkey while disabled",
       [](AppSettings& s) {
         // The shortcut is checked even when it is switched off, so a reserved one cannot wait in
         // the record until it is enabled.
         s.hotkey = "alt+tab";
         s.hotkey_enabled = false;
       },
       "That shortcut is reserved by Windows or unsafe for the Tessal."},
      {"theme in other case", [](AppSettings& s) { s.theme = "Neon"; }, "Unknown theme."},
      {"particle density", [](AppSettings& s) { s.particle_density = "none"; }, "Invalid particle density."},
      {"animation quality", [](AppSettings& s) { s.animation_quality = "ultra"; },
       "Invalid animation quality."},
      {"default filter", [](AppSettings& s) { s.default_filter = "recent"; }, "Invalid default filter."},
      {"sort order", [](AppSettings& s) { s.sort_by = "name"; }, "Invalid window sort order."},
      {"dock edge", [](AppSettings& s) { s.dock_edge = "Bottom"; }, "Invalid dock edge."},
      {"dock size", [](AppSettings& s) { s.dock_size = "huge"; }, "Invalid dock size."},
      {"dock ring", [](AppSettings& s) { s.default_dock_ring = "apps"; }, "Invalid default orbital ring."},
      {"volume above 1", [](AppSettings& s) { s.sound_volume = 1.01f; }, kRangeMessage},
      {"volume below 0", [](AppSettings& s) { s.sound_volume = -0.01f; }, kRangeMessage},
      {"volume NaN", [nan](AppSettings& s) { s.sound_volume = nan; }, kRangeMessage},
      {"intensity above 1", [](AppSettings& s) { s.animation_intensity = 1.5f; }, kRangeMessage},
      {"intensity NaN", [nan](AppSettings& s) { s.animation_intensity = nan; }, kRangeMessage},
      {"deadzone 0.19", [](AppSettings& s) { s.controller_deadzone = 0.19f; }, kRangeMessage},
      {"deadzone 0.91", [](AppSettings& s) { s.controller_deadzone = 0.91f; }, kRangeMessage},
      {"deadzone NaN", [nan](AppSettings& s) { s.controller_deadzone = nan; }, kRangeMessage},
      {"deadzone just above 0.9", [](AppSettings& s) { s.controller_deadzone = std::nextafter(0.9f, 1.0f); },
       kRangeMessage},
      {"repeat 119", [](AppSettings& s) { s.controller_repeat_ms = 119; },
       "Controller repeat speed is outside the safe range."},
      {"repeat 801", [](AppSettings& s) { s.controller_repeat_ms = 801; },
       "Controller repeat speed is outside the safe range."},
      {"chord in other case", [](AppSettings& s) { s.controller_summon_binding = "Menu+view"; },
       "Controller shortcut is not a supported Options/Menu chord."},
      {"update channel", [](AppSettings& s) { s.update_channel = "beta"; }, "Invalid update channel."},
      {"513 identical favourite apps", [](AppSettings& s) { s.favorite_apps = copies(513, "a.exe"); },
       kCollectionLimits},
      {"513 files", [](AppSettings& s) { s.favorite_files = copies(513, "C:\\f"); }, kCollectionLimits},
      {"513 folders", [](AppSettings& s) { s.favorite_folders = copies(513, "C:\\d"); }, kCollectionLimits},
      {"513 hidden apps", [](AppSettings& s) { s.hidden_apps = copies(513, "x.exe"); }, kCollectionLimits},
      {"513 over-long hidden apps, counted before they are dropped",
       [](AppSettings& s) { s.hidden_apps = copies(513, std::string(2000, 'x')); }, kCollectionLimits},
      {"513 favourite shortcuts",
       [](AppSettings& s) {
         // The keys must differ, as equal keys would share one map entry; target0 to target512
         // makes 513.
         for (int i = 0; i < 513; ++i) s.favorite_shortcuts["target" + std::to_string(i)] = "Ctrl+Alt+K";
       },
       kCollectionLimits},
      {"65 workspaces",
       [](AppSettings& s) { s.workspaces = std::vector<Workspace>(65, workspace("id", "Work")); },
       kCollectionLimits},
      {"empty workspace id", [](AppSettings& s) { s.workspaces = {workspace("", "Work")}; },
       kWorkspaceMessage},
      {"blank workspace name", [](AppSettings& s) { s.workspaces = {workspace("id", " \t\xE3\x80\x80 ")}; },
       kWorkspaceMessage},
      {"65 apps",
       [](AppSettings& s) {
         Workspace w = workspace("id", "Work");
         w.apps = std::vector<WorkspaceApp>(65, WorkspaceApp{"a.exe", {}});
         s.workspaces = {w};
       },
       kWorkspaceMessage},
      {"empty executable",
       [](AppSettings& s) {
         s.workspaces = {workspace("id", "Work")};
         // The bad entry comes second, behind a valid one, so looking at the first app alone would
         // not be enough.
         s.workspaces[0].apps.push_back(WorkspaceApp{"", {}});
       },
       kAppEntryMessage},
      {"executable of 1025 bytes",
       [](AppSettings& s) {
         // One byte above the longest executable allowed. Here the whole record is refused, while
         // an overlong favourite is merely dropped.
         s.workspaces = {workspace("id", "Work")};
         s.workspaces[0].apps[0].executable = std::string(1025, 'e');
       },
       kAppEntryMessage},
      {"33 arguments",
       [](AppSettings& s) {
         s.workspaces = {workspace("id", "Work")};
         s.workspaces[0].apps[0].arguments = copies(33, "-x");
       },
       kAppEntryMessage},
      {"argument of 513 bytes",
       [](AppSettings& s) {
         // The fault is in the second argument, so the length check has to go past the first.
         s.workspaces = {workspace("id", "Work")};
         s.workspaces[0].apps[0].arguments = {"-a", std::string(513, 'a')};
       },
       kAppEntryMessage},
      {"empty workspace shortcut",
       [](AppSettings& s) {
         s.workspaces = {workspace("id", "Work")};
         // An empty text is a shortcut that is present, unlike nullopt, and so it is checked and
         // refused.
         s.workspaces[0].shortcut = "";
       },
       kChooseShortcut},
      {"empty favourite shortcut", [](AppSettings& s) { s.favorite_shortcuts["C:\\a.exe"] = ""; },
       kChooseShortcut},
      {"unknown key in favourite shortcut",
       [](AppSettings& s) { s.favorite_shortcuts["C:\\a.exe"] = "ctrl+home"; },
       "Unsupported shortcut key: home"},

      // The first failing check decides.
      {"hotkey before theme",
       [](AppSettings& s) {
         s.theme = "x";
         // A modifier without a key has its own message, different from the one for an empty
         // shortcut.
         s.hotkey = "ctrl";
       },
       "Use at least one modifier and one key."},
      {"theme before dock edge",
       [](AppSettings& s) {
         s.theme = "Neon";
         s.dock_edge = "middle";
       },
       "Unknown theme."},
      {"dock ring before ranges",
       [](AppSettings& s) {
         s.default_dock_ring = "x";
         s.sound_volume = 2.0f;
       },
       "Invalid default orbital ring."},
      {"ranges before repeat",
       [](AppSettings& s) {
         s.controller_repeat_ms = 0;
         s.controller_deadzone = 0.0f;
       },
       kRangeMessage},
      {"repeat before chord",
       [](AppSettings& s) {
         s.controller_repeat_ms = 0;
         s.controller_summon_binding = "x";
       },
       "Controller repeat speed is outside the safe range."},
      {"chord before channel",
       [](AppSettings& s) {
         s.controller_summon_binding = "x";
         s.update_channel = "x";
       },
       "Controller shortcut is not a supported Options/Menu chord."},
      {"channel before limits",
       [](AppSettings& s) {
         // 600 entries are above the limit of 512, yet the channel is reported because it is
         // checked earlier.
         s.update_channel = "x";
         s.favorite_apps = copies(600, "a");
       },
       "Invalid update channel."},
      {"limits before workspaces",
       [](AppSettings& s) {
         s.hidden_apps = copies(513, "a");
         s.workspaces = {workspace("", "")};
       },
       kCollectionLimits},
      {"favourite shortcuts before workspaces",
       [](AppSettings& s) {
         // The message names the unknown key, which proves that the shortcut map was read before
         // the workspace with the empty id and name.
         s.favorite_shortcuts["t"] = "ctrl+foo";
         s.workspaces = {workspace("", "")};
       },
       "Unsupported shortcut key: foo"},
      {"workspaces in list order, each checked whole",
       [](AppSettings& s) {
         // The first workspace fails on its shortcut and the second on its id. Getting the
         // shortcut message shows that a workspace is finished, shortcut included, before the next
         // one begins.
         s.workspaces = {workspace("one", "One"), workspace("", "Two")};
         s.workspaces[0].shortcut = "alt+f4";
       },
       "That shortcut is reserved by Windows or unsafe for the Tessal."},
      {"workspace fields before its apps",
       [](AppSettings& s) {
         // The id and the executable are both empty; the id wins, since a workspace's own fields
         // come before its apps.
         s.workspaces = {workspace("", "Work")};
         s.workspaces[0].apps[0].executable = "";
       },
       kWorkspaceMessage},
  };
  for (const FailureCase& c : cases) {
    AppSettings s = default_settings();
    c.mutate(s);
    const Result<AppSettings> result = validate_settings(std::move(s));
    // Ends the test at the first record that is wrongly accepted, because such a result has no
    // error to compare.
    ASSERT_FALSE(result.ok()) << c.what;
    EXPECT_EQ(result.error(), c.message) << c.what;
  }
}

// The counterpart of the refusals above: the last accepted value on each side, such as 120 and 800
// against 119 and 801. A limit that moves by one step fails in one of the two tests.
TEST(ValidateSettings, LimitsPassAtTheirBoundaries) {
  const Mutation cases[] = {
      [](AppSettings& s) { s.sound_volume = 0.0f; },
      [](AppSettings& s) { s.sound_volume = 1.0f; },
      [](AppSettings& s) { s.animation_intensity = 0.0f; },
      [](AppSettings& s) { s.animation_intensity = 1.0f; },
      [](AppSettings& s) { s.controller_deadzone = 0.2f; },
      [](AppSettings& s) { s.controller_deadzone = 0.9f; },
      [](AppSettings& s) { s.controller_repeat_ms = 120; },
      [](AppSettings& s) { s.controller_repeat_ms = 800; },
      [](AppSettings& s) {
        for (int i = 0; i < 512; ++i) s.favorite_shortcuts["t" + std::to_string(i)] = "ctrl+k";
      },
      [](AppSettings& s) {
        // All four lists are full at once, which shows that the limit of 512 applies to each list
        // and not to their sum.
        s.favorite_apps = copies(512, "a");
        s.favorite_files = copies(512, "b");
        s.favorite_folders = copies(512, "c");
        s.hidden_apps = copies(512, "d");
      },
      [](AppSettings& s) { s.workspaces = std::vector<Workspace>(64, workspace("id", "Work")); },
      [](AppSettings& s) {
        Workspace w = workspace(" ", "Work");  // a blank id is still an id
        // Every limit inside a workspace is reached together: 64 apps, 1024 bytes of executable,
        // 32 arguments and 512 bytes for each.
        w.apps = std::vector<WorkspaceApp>(
            64, WorkspaceApp{std::string(1024, 'e'), copies(32, std::string(512, 'a'))});
        // An empty argument is accepted, whereas an empty executable is refused.
        w.apps[0].arguments[0] = "";
        s.workspaces = {w};
      },
  };
  int index = 0;
  for (const Mutation& mutate : cases) {
    AppSettings s = default_settings();
    mutate(s);
    const Result<AppSettings> result = validate_settings(std::move(s));
    // The rows have no names, so the index tells which one failed. EXPECT lets the remaining rows
    // run.
    EXPECT_TRUE(result.ok()) << "case " << index << ": " << result.error();
    ++index;
  }
}

// The parsing tests depend on this: they compare validated documents with the plain defaults,
// which works only if validation leaves the defaults as they are.
TEST(ValidateSettings, DefaultRecordPassesUnchanged) {
  const Result<AppSettings> result = validate_settings(default_settings());
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result.value(), default_settings());
}

TEST(ValidateSettings, NormalisesVersionAndShortcuts) {
  const AppSettings s = validated([](AppSettings& r) {
    r.version = 7;
    // Blanks around the text go, control and spacebar become Ctrl and Space, and the modifiers are
    // put in a fixed order with Ctrl before Alt.
    r.hotkey = " alt+control+spacebar ";
    // win becomes Super, and the key keeps its leading zero: f05 turns into F05, not F5.
    r.favorite_shortcuts["C:\\Apps\\Tool.exe"] = "shift+win+f05";
    // Only the shortcut is normalised. The key is left as it is, blanks included.
    r.favorite_shortcuts[" key kept as is "] = "CTRL+K";
    r.workspaces = {workspace("a", "A"), workspace("b", "B")};
    r.workspaces[0].shortcut = "alt+ctrl+1";
  });
  EXPECT_EQ(s.version, 4u);
  EXPECT_EQ(s.hotkey, "Ctrl+Alt+Space");
  EXPECT_EQ(s.favorite_shortcuts,
            (ShortcutMap{{"C:\\Apps\\Tool.exe", "Shift+Super+F05"}, {" key kept as is ", "Ctrl+K"}}));
  EXPECT_EQ(s.workspaces[0].shortcut, "Ctrl+Alt+1");
  // An absent shortcut stays absent and is not replaced by an empty text.
  EXPECT_EQ(s.workspaces[1].shortcut, std::nullopt);
}

TEST(ValidateSettings, SortsListsStablyByFullLowerCase) {
  struct Case {
    std::vector<std::string> input;
    std::vector<std::string> expected;
  };
  // Two different comparisons are at work. Sorting uses the full lower-case form and is stable;
  // merging then compares each entry with the last one kept and ignores case for ASCII letters
  // only. So "b", "B", "a" sorts to "a", "b", "B", and "B" is dropped because it matches "b". The
  // first spelling in the input wins: "B", "b" leaves "B".
  const Case cases[] = {
      {{"b", "B", "a"}, {"a", "b"}},
      {{"B", "b"}, {"B"}},
      {{"\xC3\xA9", "\xC3\x89"}, {"\xC3\xA9", "\xC3\x89"}},  // é, É: only ASCII letters merge
      {{"\xC3\x84rger", "zebra", "Apple"}, {"Apple", "zebra", "\xC3\x84rger"}},  // ASCII sorts first
      {{"ab", "A"}, {"A", "ab"}},                                                // a prefix sorts first
      // A capital sigma at the end lower-cases to the final form, which sorts
      // before the plain small sigma; without the rule the two keys would tie.
      {{"\xCE\xB1\xCF\x83", "\xCE\x91\xCE\xA3"}, {"\xCE\x91\xCE\xA3", "\xCE\xB1\xCF\x83"}},
      // Equal keys keep their order; the Kelvin sign between aK and ak means
      // neither neighbour matches the last entry kept, so all three stay.
      {{"aK", "a\xE2\x84\xAA", "ak"}, {"aK", "a\xE2\x84\xAA", "ak"}},
      {{"x", "X", "x", "Y", "y"}, {"x", "Y"}},
      // In byte order but not in lower-case order: "[" sorts between "Z" and "a".
      {{"Ab", "[x"}, {"[x", "Ab"}},
      {{"B", "a"}, {"a", "B"}},
      {{"[x", "Ab", "b", "C:\\x"}, {"[x", "Ab", "b", "C:\\x"}},  // already in order: kept as it is
  };
  for (const Case& c : cases) {
    // The same input goes into all four lists, as they must follow the same rules. It is also
    // short enough that no length limit interferes.
    const AppSettings s = validated([&](AppSettings& r) {
      r.favorite_apps = c.input;
      r.favorite_files = c.input;
      r.favorite_folders = c.input;
      r.hidden_apps = c.input;
    });
    EXPECT_EQ(s.favorite_apps, c.expected) << c.input.front();
    EXPECT_EQ(s.favorite_files, c.expected) << c.input.front();
    EXPECT_EQ(s.favorite_folders, c.expected) << c.input.front();
    EXPECT_EQ(s.hidden_apps, c.expected) << c.input.front();
  }
}

TEST(ValidateSettings, DropsOverlongEntriesSilently) {
  // App names may have 1024 bytes and paths 32767. Each pair holds the longest text that is kept
  // and one a byte longer.
  const std::string app_ok(1024, 'a'), app_long(1025, 'b');
  const std::string path_ok(32767, 'c'), path_long(32768, 'd');
  const AppSettings s = validated([&](AppSettings& r) {
    // The overlong name comes first, so dropping it must not disturb the entries behind it. What
    // remains is sorted, and the run of "a" moves ahead of "z.exe".
    r.favorite_apps = {app_long, "z.exe", app_ok};
    r.hidden_apps = {app_ok, app_long};
    r.favorite_files = {path_long, path_ok};
    r.favorite_folders = {path_ok, path_long, "C:\\Users"};
  });
  EXPECT_EQ(s.favorite_apps, (std::vector<std::string>{app_ok, "z.exe"}));
  EXPECT_EQ(s.hidden_apps, (std::vector<std::string>{app_ok}));
  EXPECT_EQ(s.favorite_files, (std::vector<std::string>{path_ok}));
  // "C:\Users" comes first because the colon sorts before the letter c, the second character of
  // the other path.
  EXPECT_EQ(s.favorite_folders, (std::vector<std::string>{"C:\\Users", path_ok}));

  // 512 copies are just within the limit and then merge into a single entry, so the count is taken
  // before merging.
  const AppSettings merged = validated([](AppSettings& r) { r.favorite_apps = copies(512, "Same.exe"); });
  EXPECT_EQ(merged.favorite_apps, (std::vector<std::string>{"Same.exe"}));
}

TEST(ValidateSettings, TrimsAndCutsWorkspaceNames) {
  struct Case {
    std::string name;
    std::string expected;
  };
  const std::string e_acute = "\xC3\xA9";
  std::string seventy_e;
  // 70 characters of two bytes each are 140 bytes. The cut at 64 characters leaves 128 bytes and
  // does not split a character.
  for (int i = 0; i < 70; ++i) seventy_e += e_acute;
  // Names are trimmed, then cut, then trimmed at the end again. With two blanks before 70 letters,
  // cutting first would leave 62 letters instead of the expected 64. For 63 letters and " tail",
  // the cut at 64 characters ends on the blank, and the second trim brings the name to 63.
  const Case cases[] = {
      {"  Work  ", "Work"},
      {"\xE3\x80\x80\xC2\xA0Work\t\n\xE2\x80\xA8", "Work"},  // ideographic, no-break, line separator
      {"\xE2\x80\x8BWork", "\xE2\x80\x8BWork"},              // zero-width space is no White_Space
      {"  " + std::string(70, 'n') + "  ", std::string(64, 'n')},
      {seventy_e, seventy_e.substr(0, 128)},  // 64 characters, not 64 bytes
      {"In between", "In between"},
      // A cut that ends just after a blank leaves no trailing blank behind.
      {std::string(63, 'n') + " tail", std::string(63, 'n')},
  };
  for (const Case& c : cases) {
    const AppSettings s = validated([&](AppSettings& r) { r.workspaces = {workspace(" id ", c.name)}; });
    EXPECT_EQ(s.workspaces[0].name, c.expected) << c.name;
    // The id is compared with its blanks, since trimming applies to the name only.
    EXPECT_EQ(s.workspaces[0].id, " id ");
  }
}

// A record touching every normalisation, plus fields that must pass untouched.
AppSettings messy_record() {
  AppSettings r = default_settings();
  r.version = 1;
  r.hotkey = "shift+ctrl+k";
  // Ends as "a.exe", "b.exe": the entry of 1100 bytes is dropped, and "B.EXE" merges into "b.exe",
  // which came before it.
  r.favorite_apps = {"b.exe", "B.EXE", "a.exe", std::string(1100, 'x')};
  // In lower case the last two are equal, so they sort ahead of Z.txt and merge; "c:\a.txt" stays
  // because it was listed first.
  r.favorite_files = {"C:\\Z.txt", "c:\\a.txt", "C:\\A.TXT"};
  r.favorite_folders = {"D:\\", "d:\\"};
  // The two accented names tie in the sort order but do not merge, as only ASCII case is ignored
  // for that. Both stay, in input order, after "e.exe".
  r.hidden_apps = {"\xC3\x89.exe", "\xC3\xA9.exe", "e.exe"};
  r.favorite_shortcuts = {{"C:\\b.exe", "alt+ctrl+b"}, {"C:\\a.exe", "ctrl+alt+a"}};
  r.workspaces = {workspace("w2", "  Second  "), workspace("w1", std::string(63, 'n') + " tail")};
  // The apps are out of order and have blanks around their texts, which must still be there
  // afterwards.
  r.workspaces[0].apps = {WorkspaceApp{" z.exe ", {" arg ", ""}}, WorkspaceApp{"a.exe", {}}};
  r.workspaces[0].shortcut = "win+1";
  r.tessal_monitor = "\\\\.\\DISPLAY2";
  r.trigger_x = -40;
  r.trigger_y = 9000;
  // Unsorted and with a duplicate in other case, yet expected back unchanged: the list rules do
  // not extend to the companion apps.
  r.fortnite.companion_apps = {"z.exe", "Z.EXE", "a.exe"};
  return r;
}

TEST(ValidateSettings, IsIdempotentAndLeavesOtherFieldsAlone) {
  // Kept as a separate copy, so that the fields which must pass through can be compared with what
  // went in.
  const AppSettings input = messy_record();
  Result<AppSettings> first = validate_settings(input);
  ASSERT_TRUE(first.ok()) << first.error();
  // Records are validated when they are stored and again when they are parsed, so a second pass
  // must find nothing to do. The name of 63 letters and " tail" tests this: if the first pass left
  // the blank at the cut, the second would remove it and the two records would differ.
  Result<AppSettings> second = validate_settings(first.value());
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_EQ(second.value(), first.value());

  // Refers to the record inside first, which is why the second call above was given a copy and did
  // not move it out.
  const AppSettings& s = first.value();
  EXPECT_EQ(s.favorite_apps, (std::vector<std::string>{"a.exe", "b.exe"}));
  EXPECT_EQ(s.favorite_files, (std::vector<std::string>{"c:\\a.txt", "C:\\Z.txt"}));
  EXPECT_EQ(s.favorite_folders, (std::vector<std::string>{"D:\\"}));
  EXPECT_EQ(s.hidden_apps, (std::vector<std::string>{"e.exe", "\xC3\x89.exe", "\xC3\xA9.exe"}));
  // Workspaces and their apps keep their order; executables and arguments are not trimmed.
  EXPECT_EQ(s.workspaces[0].id, "w2");
  EXPECT_EQ(s.workspaces[0].name, "Second");
  // Compared with the input as a whole, which covers the order of the apps as well as the blanks
  // in their texts.
  EXPECT_EQ(s.workspaces[0].apps, input.workspaces[0].apps);
  EXPECT_EQ(s.workspaces[1].name, std::string(63, 'n'));
  EXPECT_EQ(s.tessal_monitor, input.tessal_monitor);
  EXPECT_EQ(s.trigger_x, input.trigger_x);
  EXPECT_EQ(s.trigger_y, input.trigger_y);
  // Compares the nested record as a whole, so a change to one of its other fields would show as
  // well.
  EXPECT_EQ(s.fortnite, input.fortnite);
}

}  // namespace
}  // namespace zorvane::settings
