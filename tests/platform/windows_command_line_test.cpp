#include "platform/windows_command_line.hpp"

#include <gtest/gtest.h>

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
  for (const auto& arguments : cases) {
    auto line = windows_command_line(u"C:\\Program Files\\Tool\\tool.exe", arguments);
    ASSERT_TRUE(line);
    const auto split = split_windows_command_line(line.value());
    ASSERT_EQ(split.size(), arguments.size() + 1);
    EXPECT_EQ(split[0], u"C:\\Program Files\\Tool\\tool.exe");
    for (std::size_t i = 0; i < arguments.size(); ++i) EXPECT_EQ(split[i + 1], arguments[i]) << "argument " << i;
  }
}

TEST(WindowsCommandLine, QuotesOnlyWhatNeedsIt) {
  EXPECT_EQ(quote_windows_argument(u"-NoLogo"), u"-NoLogo");
  EXPECT_EQ(quote_windows_argument(u"a\\b"), u"a\\b");
  EXPECT_EQ(quote_windows_argument(u""), u"\"\"");
  EXPECT_EQ(quote_windows_argument(u"a b\\"), u"\"a b\\\\\"");
  EXPECT_EQ(quote_windows_argument(u"x\\\"y"), u"\"x\\\\\\\"y\"");
  EXPECT_EQ(windows_command_line(u"C:\\Windows\\explorer.exe", {u"/select,C:\\a b"}).value(),
            u"C:\\Windows\\explorer.exe \"/select,C:\\a b\"");
}

TEST(WindowsCommandLine, RefusesWhatCannotBePassed) {
  EXPECT_FALSE(windows_command_line(u"C:\\a\"b.exe", {}));
  EXPECT_FALSE(windows_command_line(u"", {}));
  EXPECT_FALSE(windows_command_line(u"C:\\a.exe", {std::u16string(u"x\0y", 3)}));
  EXPECT_EQ(windows_command_line(u"C:\\a.exe", {std::u16string(u"x\0y", 3)}).error().code, win_code::invalid_parameter);
}

}  // namespace
}  // namespace zorvane::platform
