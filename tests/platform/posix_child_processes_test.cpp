/*
 * Runs real programs through PosixChildProcesses, mostly short /bin/sh scripts, and checks what
 * comes back. A child that ran to its end gives its exit code and both outputs, while a time-out,
 * too much output or a failed start gives an error code instead.
 */
#include "platform/posix/posix_child_processes.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zorvane::platform {
namespace {

// The five second limit keeps a child that hangs from hanging the whole test run; tests that need
// another limit overwrite it in the returned request.
RunRequest shell_script(const char16_t* script) {
  RunRequest request;
  request.executable = u"/bin/sh";
  request.arguments = {u"-c", script};
  request.time_limit = std::chrono::milliseconds(5000);
  return request;
}

TEST(PosixChildProcesses, ReadsBothOutputsAtOnceSoAFloodOfErrorsCannotBlock) {
  // 1 MiB on standard error before a word on standard output: far past a pipe's buffer.
  auto request = shell_script(u"head -c 1048576 /dev/zero >&2; printf done; exit 3");
  PosixChildProcesses children;
  auto run = children.run_and_wait(request);
  ASSERT_TRUE(run) << run.error().message;
  // A non-zero exit code is still a successful run: the result holds a value, and the 3 is
  // reported in it.
  EXPECT_EQ(run->exit_code, 3u);
  EXPECT_EQ(run->standard_output, "done");
  EXPECT_EQ(run->standard_error.size(), 1048576u);
}

TEST(PosixChildProcesses, EndsAChildThatOutlivesItsTimeLimit) {
  auto request = shell_script(u"sleep 30");
  request.time_limit = std::chrono::milliseconds(200);
  PosixChildProcesses children;
  const auto started = std::chrono::steady_clock::now();
  auto run = children.run_and_wait(request);
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error().code, win_code::timeout);
  // Ended, not waited out (a generous bound: it is about the 30 s, not speed).
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

TEST(PosixChildProcesses, TheOutputLimitPassesAndOneByteMoreIsRefused) {
  PosixChildProcesses children;
  auto at_limit = shell_script(u"head -c 1000 /dev/zero");
  at_limit.output_limit = 1000;
  auto run = children.run_and_wait(at_limit);
  ASSERT_TRUE(run) << run.error().message;
  EXPECT_EQ(run->standard_output.size(), 1000u);

  // A child that would write forever is ended once the limit is passed.
  auto endless = shell_script(u"cat /dev/zero");
  endless.output_limit = 1000;
  auto over = children.run_and_wait(endless);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().code, win_code::not_enough_memory);

  // The limit covers standard error too: 1001 bytes there against a limit of 1000 is refused,
  // though standard output stays empty.
  auto one_more = shell_script(u"head -c 1001 /dev/zero >&2");
  one_more.output_limit = 1000;
  auto refused = children.run_and_wait(one_more);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, win_code::not_enough_memory);
}

TEST(PosixChildProcesses, StandardInputIsEmptyAndExtraVariablesArrive) {
  // cat copies its input until that ends, so it finishes at once only if standard input is empty;
  // otherwise its text would stand before "a b" or the time limit would strike.
  auto request = shell_script(u"cat; printf '%s' \"$ZORVANE_TEST_VALUE\"");
  request.extra_environment = {{u"ZORVANE_TEST_VALUE", u"a b"}};
  PosixChildProcesses children;
  auto run = children.run_and_wait(request);
  ASSERT_TRUE(run) << run.error().message;
  EXPECT_EQ(run->standard_output, "a b");
}

TEST(PosixChildProcesses, AMissingProgramFailsToStart) {
  RunRequest request;
  request.executable = u"/nonexistent/program";
  PosixChildProcesses children;
  auto run = children.run_and_wait(request);
  ASSERT_FALSE(run);
  // The missing program is an error of the call itself, not a run with an exit code.
  EXPECT_EQ(run.error().code, win_code::file_not_found);
  EXPECT_FALSE(children.spawn(u"/nonexistent/program", {}, {}));
}

}  // namespace
}  // namespace zorvane::platform
