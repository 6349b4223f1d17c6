/*
 * Checks the wrapper that passes file-system calls on to a real one, makes chosen calls fail and
 * records what was called. Faults are injected first, then calls go through the wrapper, and the
 * results, the log and the real disk are compared.
 */
#include "platform/testing/faulty_filesystem.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/posix/posix_filesystem.hpp"
#include "platform/temp_folder.hpp"

namespace zorvane::platform::testing {
namespace {

TEST(FaultyFileSystem, FaultsStrikeTheMatchingCallsOnly) {
  zorvane::testing::TempFolder folder;
  posix::PosixFileSystem real;
  FaultyFileSystem files(real);
  // Skips one match, then fails two. "second" uses up the skip, "third" does not count, "second-b"
  // and "second-c" fail because their paths contain the text, and "second-d" passes again.
  files.inject({FileOperation::create_directory, EACCES, "second", 1, 2});

  EXPECT_TRUE(files.create_directory(folder / "first"));
  EXPECT_TRUE(files.create_directory(folder / "second"));  // skipped once
  EXPECT_TRUE(files.create_directory(folder / "third"));   // other path
  auto failed = files.create_directory(folder / "second-b");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "Permission denied (os error 13)");
  EXPECT_FALSE(files.create_directory(folder / "second-c"));
  EXPECT_TRUE(files.create_directory(folder / "second-d"));  // both failures used
  // A failed call never reached the real file system.
  EXPECT_TRUE(real.attributes(folder / "second-b").error().not_found());
}

TEST(FaultyFileSystem, LogsFileHandleCallsAndRunsTheHook) {
  zorvane::testing::TempFolder folder;
  posix::PosixFileSystem real;
  FaultyFileSystem files(real);
  // A count of zero does not mean no failures: both sync calls below fail.
  files.inject({FileOperation::sync, EIO, {}, 0, 0});
  std::vector<std::string> hooked;
  // The hook captures the vector by reference, so the vector must still exist whenever a call is
  // made.
  files.on_call([&](const FileCall& call) { hooked.push_back(operation_name(call.operation)); });

  auto file = files.create_file(folder / "f");
  ASSERT_TRUE(file);
  EXPECT_TRUE(file.value()->write("x"));
  EXPECT_EQ(file.value()->sync().error().code, EIO);
  EXPECT_EQ(file.value()->sync().error().code, EIO);
  EXPECT_TRUE(file.value()->close());
  EXPECT_TRUE(files.rename(folder / "f", folder / "g"));

  const std::vector<FileOperation> expected = {FileOperation::create_file, FileOperation::write,
                                               FileOperation::sync,        FileOperation::sync,
                                               FileOperation::close,       FileOperation::rename};
  // Calls on the file handle share one log with calls on the file system, in order, and the failed
  // syncs are logged too.
  EXPECT_EQ(files.operations(), expected);
  EXPECT_EQ(files.calls().back().target, folder / "g");
  EXPECT_EQ(hooked.size(), expected.size());
}

}  // namespace
}  // namespace zorvane::platform::testing
