/*
 * Holds the in-memory file system to the behaviour of the real disk: one shared list of steps runs
 * against both, and each outcome must equal the same expected text. A second test tries several
 * spellings of one path on the memory version alone.
 */
#include "platform/testing/memory_filesystem.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/filesystem_steps.hpp"
#include "platform/posix/posix_filesystem.hpp"
#include "platform/temp_folder.hpp"

namespace zorvane::platform::testing {
namespace {

TEST(MemoryFileSystem, AnswersEveryCallAsTheDiskDoes) {
  MemoryFileSystem memory;
  zorvane::testing::TempFolder folder;
  posix::PosixFileSystem disk;
  for (const auto& step : script()) {
    EXPECT_EQ(step.run(memory, "/"), step.expected) << "memory: " << step.what;
    EXPECT_EQ(step.run(disk, folder.path()), step.expected) << "disk: " << step.what;
  }
}

TEST(MemoryFileSystem, RelativeAndTrailingSeparatorPathsNameOneEntry) {
  MemoryFileSystem memory;
  ASSERT_TRUE(memory.create_directories("/s/t/"));
  // A relative path starts at the current directory, here the root, so this creates /s/t/f.
  ASSERT_TRUE(write_file(memory, "s/t/f", "x") == "ok");
  EXPECT_EQ(outcome(memory.list_directory("/s/t/")), "ok:[f]");
  EXPECT_EQ(outcome(memory.read_file("/s/./t/../t/f", 10)), "ok:x");
  EXPECT_EQ(memory.current_directory().value(), "/");
  // Errno 16 is EBUSY on Linux: the root itself cannot be removed.
  EXPECT_EQ(outcome(memory.remove_all("/")), "errno 16");
}

}  // namespace
}  // namespace zorvane::platform::testing
