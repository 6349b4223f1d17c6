/*
 * Exercises PosixFileSystem on real files in a temporary folder, together with the error texts and
 * the random names of the same platform layer. Much of it is about what must be refused quickly:
 * directories, pipes, devices and paths with a zero byte inside. The rest follows a file through
 * the usual replacement: write, sync, close, rename over the target, then sync the folder.
 */
#include "platform/posix/posix_filesystem.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "platform/posix/posix_random_names.hpp"
#include "platform/random_names.hpp"
#include "platform/temp_folder.hpp"

namespace zorvane::platform::posix {
namespace {

// The stream is a temporary, so it is flushed and closed at the end of the statement and the text
// can be read back by the next line.
void write_text(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(OsErrorText, IsTheSystemTextAndTheCode) {
  EXPECT_EQ(describe_os_error(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(io_error(EACCES).message, "Permission denied (os error 13)");
  EXPECT_TRUE(io_error(ENOENT).not_found());
  // Only ENOENT of these three counts as not found; a path that runs through a regular file
  // (ENOTDIR) stays an ordinary error.
  EXPECT_FALSE(io_error(ENOTDIR).not_found());
  EXPECT_FALSE(io_error(EACCES).not_found());
}

TEST(PosixFileSystem, AttributesTellKindSizeAndNotFound) {
  zorvane::testing::TempFolder folder;
  PosixFileSystem files;
  write_text(folder / "a.json", "12345");
  auto file = files.attributes(folder / "a.json");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->kind, FileKind::regular);
  EXPECT_EQ(file->size, 5u);
  EXPECT_EQ(files.attributes(folder.path())->kind, FileKind::directory);
  auto missing = files.attributes(folder / "missing.json");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().not_found());
  EXPECT_EQ(missing.error().message, "No such file or directory (os error 2)");
}

TEST(PosixFileSystem, ReadStopsAtTheBoundAndRefusesWhatIsNotARegularFile) {
  zorvane::testing::TempFolder folder;
  PosixFileSystem files;
  write_text(folder / "big", std::string(10'000, 'x'));
  EXPECT_EQ(files.read_file(folder / "big", 10'001)->size(), 10'000u);
  // A file longer than the bound is cut, not refused: 4,097 of the 10,000 bytes come back as a
  // success. The bound of 10,001 above returns the whole file.
  EXPECT_EQ(files.read_file(folder / "big", 4'097)->size(), 4'097u);
  write_text(folder / "empty", "");
  EXPECT_EQ(files.read_file(folder / "empty", 10).value(), "");

  auto directory = files.read_file(folder.path(), 10);
  ASSERT_FALSE(directory);
  EXPECT_EQ(directory.error().code, EISDIR);

  // A pipe without a writer would block an ordinary open for ever.
  ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
  auto pipe = files.read_file(folder / "pipe", 10);
  ASSERT_FALSE(pipe);
  EXPECT_EQ(pipe.error().code, EINVAL);

  auto device = files.read_file("/dev/zero", 10);
  EXPECT_FALSE(device);
}

// Opening a pipe for writing waits until someone reads it: a chosen export
// path must never hold the caller there.
TEST(PosixFileSystem, CreateRefusesWhatIsNotARegularFileWithoutWaiting) {
  zorvane::testing::TempFolder folder;
  PosixFileSystem files;
  ASSERT_EQ(::mkfifo((folder / "read pipe").c_str(), 0600), 0);
  // With a reader present, opening the pipe for writing would succeed, so the refusal below has to
  // come from the check of the file's kind. O_NONBLOCK lets this open return although there is no
  // writer yet.
  const int reader = ::open((folder / "read pipe").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  auto read_pipe = files.create_file(folder / "read pipe");
  ::close(reader);
  ASSERT_FALSE(read_pipe);
  EXPECT_EQ(read_pipe.error().message, "That path is not a regular file.");
  auto device = files.create_file("/dev/null");
  ASSERT_FALSE(device);
  EXPECT_EQ(device.error().message, "That path is not a regular file.");
  auto directory = files.create_file(folder.path());
  ASSERT_FALSE(directory);
  EXPECT_EQ(directory.error().code, EISDIR);
  // With nobody reading, a plain open would never return.
  ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
  EXPECT_FALSE(files.create_file(folder / "pipe"));

  // A regular file is still emptied and written, and the write blocks as usual.
  write_text(folder / "file", "old content");
  // The new text is shorter than the old on purpose: without emptying the file first, "new" over
  // "old content" would read back as "new content".
  auto file = files.create_file(folder / "file");
  ASSERT_TRUE(file);
  ASSERT_TRUE(file.value()->write("new"));
  ASSERT_TRUE(file.value()->close());
  EXPECT_EQ(files.read_file(folder / "file", 100).value(), "new");
}

TEST(PosixFileSystem, PathsWithAnEmbeddedNulAreRefused) {
  zorvane::testing::TempFolder folder;
  PosixFileSystem files;
  write_text(folder / "a", "x");
  // System calls take paths that end at the first zero byte, so this one would silently act on
  // "a", which exists. EINVAL shows that it was refused before that.
  const std::filesystem::path cut = (folder / "a").string() + std::string(1, '\0') + "b";
  EXPECT_EQ(files.attributes(cut).error().code, EINVAL);
  EXPECT_EQ(files.read_file(cut, 10).error().code, EINVAL);
  EXPECT_EQ(files.create_file(cut).error().code, EINVAL);
}

TEST(PosixFileSystem, WriteRenameAndRemove) {
  zorvane::testing::TempFolder folder;
  PosixFileSystem files;
  ASSERT_TRUE(files.create_directory(folder / "tmp"));
  EXPECT_EQ(files.create_directory(folder / "tmp").error().code, EEXIST);
  ASSERT_TRUE(files.create_directories(folder / "x" / "y" / "z"));
  // Unlike create_directory, which gives EEXIST for a folder that is there, create_directories
  // accepts it.
  EXPECT_TRUE(files.create_directories(folder / "x" / "y"));

  write_text(folder / "target", "old");
  {
    auto file = files.create_file(folder / "tmp" / "f");
    ASSERT_TRUE(file);
    ASSERT_TRUE(file.value()->write("new text"));
    ASSERT_TRUE(file.value()->sync());
    ASSERT_TRUE(file.value()->close());
  }
  struct stat info {};
  ASSERT_EQ(::stat((folder / "tmp" / "f").c_str(), &info), 0);
  // A newly created file can be read and written by its owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // The rename replaces the existing "target" in one step, so its old text gives way to the
  // complete new one.
  ASSERT_TRUE(files.rename(folder / "tmp" / "f", folder / "target"));
  EXPECT_EQ(files.read_file(folder / "target", 100).value(), "new text");
  EXPECT_TRUE(files.sync_directory(folder.path()));
  EXPECT_TRUE(files.remove_all(folder / "x"));
  EXPECT_TRUE(files.attributes(folder / "x").error().not_found());
  EXPECT_TRUE(files.rename(folder / "none", folder / "target").error().not_found());
}

TEST(PosixRandomNames, DrawsOnlyLettersAndDigits) {
  PosixRandomNames names;
  std::string seen;
  for (int i = 0; i < 200; ++i) {
    const std::string name = names.alphanumeric(6);
    ASSERT_EQ(name.size(), 6u);
    seen += name;
  }
  EXPECT_EQ(seen.find_first_not_of(kAlphanumerics), std::string::npos);
  // Two draws in a row must differ; a repeat by pure chance is possible but very unlikely.
  EXPECT_NE(names.alphanumeric(6), names.alphanumeric(6));
}

}  // namespace
}  // namespace zorvane::platform::posix
