/*
 * Runs real child processes through Win32ChildProcesses and checks what comes back: exit code and
 * captured outputs, or an error code. Most tests build a request with helper(), which aims at a
 * small program beside the test executable, adjust its limits or environment, and pass it to
 * run_and_wait. The helper's first argument picks its behaviour. The last test also covers spawn,
 * where only the start is checked. Each test makes its own Win32ChildProcesses, so they share no
 * state.
 */
#include "platform/win32/win32_child_processes.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/test_programs.hpp"

namespace zorvane::platform::win32 {
namespace {

RunRequest helper(std::vector<std::u16string> arguments) {
  RunRequest request;
  request.executable = zorvane::testing::beside_this_program(u"zorvane_child_helper.exe");
  request.arguments = std::move(arguments);
  // Turns a blocked child into a failed test after ten seconds; tests of the limit itself set a
  // shorter one.
  request.time_limit = std::chrono::milliseconds(10000);
  return request;
}

// Ended, not waited out: a generous bound, about the child's 30 s, not speed.
constexpr auto kFarBelowTheHang = std::chrono::seconds(20);

TEST(Win32ChildProcesses, ReadsBothOutputsAtOnceSoAFloodOfErrorsCannotBlock) {
  Win32ChildProcesses children;
  // A megabyte on each stream is far more than a pipe holds by default, so reading one to its end
  // before the other would leave the child stuck writing.
  auto run = children.run_and_wait(helper({u"flood", u"1048576", u"1048576", u"3"}));
  ASSERT_TRUE(run) << run.error().message;
  EXPECT_EQ(run->exit_code, 3u);
  EXPECT_EQ(run->standard_error.size(), 1048576u);
  EXPECT_EQ(run->standard_output.size(), 1048576u + 4);
  EXPECT_TRUE(run->standard_output.ends_with("done"));
}

TEST(Win32ChildProcesses, EndsAChildAndWhatItStartedOnceTheTimeLimitPasses) {
  Win32ChildProcesses children;
  // The grandchild holds the outputs open: only ending the whole job lets the readers stop.
  for (const char16_t* mode : {u"hang", u"nest"}) {
    auto request = helper({mode});
    request.time_limit = std::chrono::milliseconds(300);
    const auto started = std::chrono::steady_clock::now();
    auto run = children.run_and_wait(request);
    // Running out of time is an error, not a result with an exit code.
    ASSERT_FALSE(run);
    EXPECT_EQ(run.error().code, win_code::timeout);
    EXPECT_LT(std::chrono::steady_clock::now() - started, kFarBelowTheHang);
  }
}

TEST(Win32ChildProcesses, TheOutputLimitPassesAndOneByteMoreIsRefused) {
  Win32ChildProcesses children;
  struct Case {
    std::vector<std::u16string> arguments;
    bool passes;
  };
  // "done" adds four bytes to standard output.
  const Case cases[] = {
      {{u"flood", u"0", u"996", u"0"}, true},
      {{u"flood", u"1000", u"0", u"0"}, true},
      {{u"flood", u"0", u"997", u"0"}, false},
      {{u"flood", u"1001", u"0", u"0"}, false},
      {{u"endless"}, false},
  };
  for (const auto& c : cases) {
    auto request = helper(c.arguments);
    // Applies to each stream by itself. 996 bytes plus "done" make exactly 1000 and pass, 997 make
    // 1001 and fail; 1000 bytes of errors pass although "done" brings the total to 1004.
    request.output_limit = 1000;
    auto run = children.run_and_wait(request);
    EXPECT_EQ(run.ok(), c.passes) << std::string(c.arguments[1].begin(), c.arguments[1].end());
    if (!c.passes && !run) {
      EXPECT_EQ(run.error().code, win_code::not_enough_memory);
    }
  }
}

TEST(Win32ChildProcesses, InputIsEmptyExtraVariablesArriveAndNoWindowOpens) {
  auto request = helper({u"report"});
  request.extra_environment = {{u"ZORVANE_TEST_VALUE", u"a b \u00e9"}};
  Win32ChildProcesses children;
  auto run = children.run_and_wait(request);
  ASSERT_TRUE(run) << run.error().message;
  // The é goes in as one UTF-16 unit and comes back as the two UTF-8 bytes C3 A9.
  EXPECT_EQ(run->standard_output, "stdin=0 value=a b \xC3\xA9 window=no");
}

TEST(Win32ChildProcesses, AMissingProgramFailsToStart) {
  Win32ChildProcesses children;
  RunRequest request;
  request.executable = u"C:\\nonexistent\\program.exe";
  auto run = children.run_and_wait(request);
  ASSERT_FALSE(run);
  // Either code will do, since the folder is missing as well as the file.
  EXPECT_TRUE(run.error().code == win_code::file_not_found || run.error().code == win_code::path_not_found)
      << run.error().message;
  EXPECT_FALSE(children.spawn(u"C:\\nonexistent\\program.exe", {}, {}));
  // The counterpart: a program that exists does start, so the refusal above is down to the path.
  auto spawned = children.spawn(zorvane::testing::beside_this_program(u"zorvane_child_helper.exe"),
                                {u"flood", u"0", u"0", u"0"}, SpawnOptions{true});
  EXPECT_TRUE(spawned) << spawned.error().message;
}

}  // namespace
}  // namespace zorvane::platform::win32
