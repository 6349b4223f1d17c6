/*
 * Pins down which command-line arguments ask for a hidden start, first one argument at a time and
 * then for a whole argument list. Both tests walk a table of inputs and expected answers, so a new
 * rule becomes a new row.
 */
#include "lib/start/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorvane::lib {
namespace {

TEST(HiddenSwitch, OnlyTheExactSwitchInAnyLetterCaseCounts) {
  struct Case {
    const char* argument;
    bool matches;
  };
  // The last row splits its literal because a hex escape takes in the hex digits after it: written
  // in one piece, \xaf would swallow the "dde" of "dden".
  const Case cases[] = {
      {"--hidden", true},
      {"--HIDDEN", true},
      {"--HiDdEn", true},
      {"--hidden=1", false},
      {"--hidden=", false},
      {"-hidden", false},
      {"/hidden", false},
      {"hidden", false},
      {"--hidden ", false},
      {" --hidden", false},
      {"---hidden", false},
      {"--hidde", false},
      {"", false},
      {"--h\xc3\xaf"
       "dden",
       false},
  };
  // The quotes in the message make a leading or trailing space visible.
  for (const auto& c : cases) EXPECT_EQ(is_hidden_switch(c.argument), c.matches) << '"' << c.argument << '"';
}

TEST(HiddenSwitch, ScanLooksAtEveryArgumentIncludingTheProgramPath) {
  struct Case {
    std::vector<const char*> arguments;
    bool hidden;
  };
  const std::vector<Case> cases = {
      {{"zorvane"}, false},
      {{"zorvane", "--hidden"}, true},
      {{"zorvane", "--other", "x", "--Hidden"}, true},
      {{"zorvane", "--hidden", "--hidden"}, true},
      {{"--hidden"}, true},  // the program path itself is examined
      {{"zorvane", "--hidden=true", "-hidden"}, false},
      {{}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(scan_start_hidden(c.arguments), c.hidden);
}

}  // namespace
}  // namespace zorvane::lib
