/*
 * Checks the query that asks PowerShell for the installed apps, from the command line through the
 * exit code and the output text to the finished entries. read_start_apps_output is tested on bare
 * text, query_start_apps on a simulated desktop whose PowerShell gives a prepared answer, and
 * start_app_entries on records. Failures along the way show up as an empty list, not as an error.
 */
#include "quick_access/start_apps.hpp"

#include <gtest/gtest.h>

#include "platform/windows_command_line.hpp"
#include "quick_access/quick_access_fixture.hpp"

namespace zorvane::quick_access {
namespace {

using testing::QuickAccessDesk;

// The records come back by value, so the desk may go out of scope with this call.
std::vector<StartAppEntry> query_with(std::string output, std::uint32_t exit_code = 0) {
  QuickAccessDesk desk;
  desk.powershell_answers(std::move(output), exit_code);
  return query_start_apps(desk.services());
}

// A single object or a pair of strings counts as a list of one, and both forms may be mixed in an
// array. Member names must match in letter case; further members are ignored. One unusable record,
// such as a null name, a repeated member or an array of three, voids the whole output, the good
// records included. Byte-order marks and blanks before the text are skipped.
TEST(StartApps, ReadsTheOutputFormsPowerShellWrites) {
  using V = std::vector<StartAppEntry>;
  struct Case {
    const char* what;
    std::string output;
    V records;
  };
  // clang-format off
  const Case cases[] = {
      {"empty array", "[]", {}},
      {"no output", "", {}},
      {"one app as an object", R"({"Name":"Mail","AppID":"Example.Mail!App"})", {{"Mail", "Example.Mail!App"}}},
      {"byte-order mark and line break", "\xEF\xBB\xBF[{\"Name\":\"A\",\"AppID\":\"a\"}]\n", {{"A", "a"}}},
      {"several marks after blanks", " \xEF\xBB\xBF\xEF\xBB\xBF{\"Name\":\"A\",\"AppID\":\"a\"}", {{"A", "a"}}},
      {"CR LF line ends", "[{\"Name\":\"A\",\"AppID\":\"a\"},\r\n{\"Name\":\"B\",\"AppID\":\"b\"}]\r\n", {{"A", "a"}, {"B", "b"}}},
      {"further member", R"([{"Name":"A","AppID":"a","Publisher":{"x":[1]}}])", {{"A", "a"}}},
      {"name spelt in lower case", R"([{"name":"A","AppID":"a"}])", {}},
      {"array of two strings", R"([["A","a"],{"Name":"B","AppID":"b"}])", {{"A", "a"}, {"B", "b"}}},
      {"whole output one pair", R"(["A","a"])", {{"A", "a"}}},
      {"member given twice", R"([{"Name":"A","Name":"B","AppID":"a"}])", {}},
      {"one null name leaves none", R"([{"Name":"A","AppID":"a"},{"Name":null,"AppID":"b"}])", {}},
      {"text after the array", R"([{"Name":"A","AppID":"a"}] x)", {}},
      {"array of three", R"([["A","a","x"]])", {}},
      {"a number", "42", {}},
      {"invalid bytes become U+FFFD", "[{\"Name\":\"A\xFF\",\"AppID\":\"a\"}]", {{"A\xEF\xBF\xBD", "a"}}},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(read_start_apps_output(c.output), c.records) << c.what;
}

TEST(StartApps, ExitCodeAndSizeDecideBeforeTheText) {
  const std::string valid = R"([{"Name":"A","AppID":"a"}])";
  // The text is readable, so it is the exit code alone that empties the result.
  EXPECT_TRUE(query_with(valid, 1).empty());
  EXPECT_EQ(query_with(valid).size(), 1u);
  // Padding with blanks keeps the text readable at any length.
  std::string exactly(kStartAppsOutputLimit, ' ');
  // Overwrites the first blanks instead of inserting, so the length stays exactly at the limit.
  exactly.replace(0, valid.size(), valid);
  EXPECT_EQ(query_with(exactly).size(), 1u);
  // One blank more leaves the JSON valid but passes the limit, and the whole output is refused.
  EXPECT_TRUE(query_with(exactly + " ").empty());
}

TEST(StartApps, StartsPowerShellFromTheSystemFolderWithItsFiveArguments) {
  QuickAccessDesk desk;
  desk.powershell_answers("[]");
  auto services = desk.services();
  (void)query_start_apps(services);
  const auto starts = desk.desktop->starts();
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_TRUE(starts[0].no_window);
  // Splitting the command line back into arguments makes the checks independent of how they were
  // quoted.
  const auto argv = platform::split_windows_command_line(starts[0].command_line);
  ASSERT_EQ(argv.size(), 6u);
  EXPECT_EQ(argv[0], testing::kPowerShell);
  EXPECT_EQ(argv[1], u"-NoLogo");
  EXPECT_EQ(argv[2], u"-NoProfile");
  EXPECT_EQ(argv[3], u"-NonInteractive");
  EXPECT_EQ(argv[4], u"-Command");
  // The length and the first 27 characters pin the script without repeating it; a deliberate
  // change to the script has to change these numbers too.
  EXPECT_EQ(argv[5].size(), 137u);
  EXPECT_EQ(argv[5].substr(0, 27), u"[Console]::OutputEncoding=[");
}

TEST(StartApps, AFailedStartOrAHangGivesNoApps) {
  QuickAccessDesk missing;  // no PowerShell at all
  EXPECT_TRUE(query_start_apps(missing.services()).empty());
  QuickAccessDesk hanging;
  hanging.powershell_answers(R"([{"Name":"A","AppID":"a"}])");
  // The prepared answer would give one app, so an empty result can only come from the hang.
  hanging.scenario.programs[0].hangs = true;
  EXPECT_TRUE(query_start_apps(hanging.services()).empty());
}

TEST(StartApps, RecordsBecomeEntries) {
  QuickAccessDesk desk;
  auto services = desk.services();
  // Six records give four entries: a blank name or an empty id drops the record. Ids are trimmed,
  // then lower-cased for the key but not for the path. An id that is already an https or mailto
  // address is used as the path unchanged; the scheme is compared with letter case, so "MAILTO:"
  // is treated as an ordinary app id.
  const auto entries = start_app_entries(services, {{"Notes", " Example.Notes_8x2k!App "},
                                                    {"   ", "blank.name"},
                                                    {"No id", ""},
                                                    {"Site", "https://example.test/app"},
                                                    {"Mail", "mailto:ada@example.test"},
                                                    {"Loud", "MAILTO:ada@example.test"}});
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0],
            (QuickAccessEntry{"startapp:example.notes_8x2k!app", "Notes",
                              "shell:AppsFolder\\Example.Notes_8x2k!App", "application", std::nullopt}));
  EXPECT_EQ(entries[1].path, "https://example.test/app");
  EXPECT_EQ(entries[2].path, "mailto:ada@example.test");
  EXPECT_EQ(entries[3].path, "shell:AppsFolder\\MAILTO:ada@example.test");
}

}  // namespace
}  // namespace zorvane::quick_access
