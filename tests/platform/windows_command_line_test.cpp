/*
 * Checks how a program and its arguments become one Windows command line, and which inputs are
 * refused. The main check is a round trip: a line is built, split again and compared with the
 * input. Exact texts then pin down the quoting, and the last tests cover input that no quoting can
 * carry, with stricter rules for batch files.
 */
#include "platform/windows_command_line.hpp"

#include <gtest/gtest.h>

#include "platform/unicode_units.hpp"

namespace zorvane::platform {
namespace {

TEST(WindowsCommandLine, EveryArgumentListSplitsBackUnchanged) {
  const std::vector<std::vector<std::u16string>> cases = {
      {},
      {u"plain"},
      {u"two words", u"tab\there"},
      {u""},
      {u"", u"a", u""},
      {u"say \"hi\""},
      {u"\""},
      {u"C:\\Program Files\\"},
      {u"trailing\\\\"},
      {u"a\\\"b"},
      {u"\\\\server\\share\\a b\\"},
      {u"no\\backslash\\quote"},
      {u"line\nbreak", u"v\vtab"},
      {u"\"\"", u"\\\"\\"},
      {u"/select,C:\\Users\\Ada\\My Files\\report.txt"},
  };
  // The program path comes back as the first element, so argument i is found at i + 1 and the list
  // is one longer than the input.
  for (const auto& arguments : cases) {
    auto line = windows_command_line(u"C:\\Program Files\\Tool\\tool.exe", arguments);
    ASSERT_TRUE(line);
    const auto split = split_windows_command_line(line.value());
    ASSERT_EQ(split.size(), arguments.size() + 1);
    EXPECT_EQ(split[0], u"C:\\Program Files\\Tool\\tool.exe");
    for (std::size_t i = 0; i < arguments.size(); ++i)
      EXPECT_EQ(split[i + 1], arguments[i]) << "argument " << i;
  }
}

TEST(WindowsCommandLine, QuotesOnlyWhatNeedsIt) {
  EXPECT_EQ(quote_windows_argument(u"-NoLogo"), u"-NoLogo");
  EXPECT_EQ(quote_windows_argument(u"a\\b"), u"a\\b");
  EXPECT_EQ(quote_windows_argument(u""), u"\"\"");
  // A backslash matters just before a quote. The last one in `a b\` is doubled so that it does not
  // escape the closing quote, while the one in `a\b` above stays single.
  EXPECT_EQ(quote_windows_argument(u"a b\\"), u"\"a b\\\\\"");
  // The backslash before the inner quote is doubled and the quote gets one of its own, so `x\"y`
  // carries three backslashes before that quote.
  EXPECT_EQ(quote_windows_argument(u"x\\\"y"), u"\"x\\\\\\\"y\"");
  EXPECT_EQ(windows_command_line(u"C:\\Windows\\explorer.exe", {u"/select,C:\\a b"}).value(),
            u"C:\\Windows\\explorer.exe \"/select,C:\\a b\"");
}

TEST(WindowsCommandLine, RefusesWhatCannotBePassed) {
  EXPECT_FALSE(windows_command_line(u"C:\\a\"b.exe", {}));
  EXPECT_FALSE(windows_command_line(u"", {}));
  // The explicit length keeps the NUL inside the string. A command line ends at its first NUL, so
  // the "y" would be lost without a refusal.
  EXPECT_FALSE(windows_command_line(u"C:\\a.exe", {std::u16string(u"x\0y", 3)}));
  EXPECT_EQ(windows_command_line(u"C:\\a.exe", {std::u16string(u"x\0y", 3)}).error().code,
            win_code::invalid_parameter);
}

// cmd.exe splits a batch file's line by its own rules: "&other.exe" would run
// other.exe however it is quoted.
TEST(WindowsCommandLine, BatchFilesTakeNoArgumentCmdWouldReadItself) {
  // A batch file is recognised in any letter case, without a folder, and with dots or spaces after
  // its extension, which Windows drops from file names.
  for (const char16_t* program :
       {u"C:\\Tools\\run.bat", u"C:\\Tools\\RUN.CMD", u"C:\\Tools\\run.Bat. ", u"run.cmd"}) {
    for (const char16_t* argument :
         {u"%PATH%", u"^", u"\"&other.exe", u"a|b", u"<in", u">out", u"say \"hi\""}) {
      auto line = windows_command_line(program, {u"safe", argument});
      ASSERT_FALSE(line) << platform::utf8_from_units(program) << " " << platform::utf8_from_units(argument);
      EXPECT_EQ(line.error().code, win_code::invalid_parameter);
      EXPECT_TRUE(batch_file_refuses_arguments(program, {argument}));
    }
    // Spaces and a trailing backslash are still allowed for a batch file, as is an empty argument
    // list.
    EXPECT_TRUE(windows_command_line(program, {u"plain", u"two words", u"C:\\a b\\"}));
    EXPECT_TRUE(windows_command_line(program, {}));
  }
  // What counts is the last extension: "run.bat.exe" is an ordinary program, and "C:\bat" has no
  // extension at all.
  for (const char16_t* program : {u"C:\\Tools\\tool.exe", u"C:\\Tools\\run.bat.exe", u"C:\\bat"}) {
    EXPECT_TRUE(windows_command_line(program, {u"&other.exe", u"100%", u"a|b"}))
        << platform::utf8_from_units(program);
  }
}

}  // namespace
}  // namespace zorvane::platform
