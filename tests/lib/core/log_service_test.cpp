/*
 * Opens logs in temporary folders and checks what ends up in the one file, Zorvane.log. Warnings
 * and errors are kept and info records dropped, and a record that would push the file over its
 * limit starts the file again instead of adding a second one. The size is checked both when a log
 * is opened and as records are written. Several tests close a log by leaving its scope before they
 * read the file or open it again, as a new run of the program would.
 */
#include "lib/core/log_service.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "lib/file_text.hpp"
#include "lib/temp_dir.hpp"
#if !defined(_WIN32)
#include "platform/owner_only_folder.hpp"
#endif

namespace zorvane::lib {
namespace {

using zorvane::lib::testing::read_all;

using testing::TempDir;

// Counts every entry of the folder whatever its name, so an older copy kept under another name
// would be noticed.
std::size_t files_in(const std::filesystem::path& folder) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
  return count;
}

TEST(LogService, KeepsWarningsAndErrorsOnStandardOutputAndInTheFile) {
  TempDir dir;
  ::testing::internal::CaptureStdout();
  {
    // The log lives in this block alone, so it is closed before the captured output and the file
    // are compared.
    auto log = LogService::open(LogOptions{dir.path() / "logs"});
    ASSERT_TRUE(log.ok()) << log.error();
    (*log)->info("an info record");
    (*log)->warn("a warning record");
    (*log)->error("an error record");
    EXPECT_EQ((*log)->file_path(), dir.path() / "logs" / "Zorvane.log");
  }
  const std::string printed = ::testing::internal::GetCapturedStdout();
  const std::string file = read_all(dir.path() / "logs" / "Zorvane.log");
  for (const std::string& text : {printed, file}) {
    EXPECT_EQ(text.find("an info record"), std::string::npos);
    EXPECT_NE(text.find("a warning record"), std::string::npos);
    EXPECT_NE(text.find("an error record"), std::string::npos);
  }
}

TEST(LogService, AtTheLimitTheFileIsDeletedAndStartedAnewWithNoOlderCopy) {
  TempDir dir;
  const auto folder = dir.path() / "logs";
  auto log = LogService::open(LogOptions{folder, kLogMaxBytes, false});
  ASSERT_TRUE(log.ok());
  // Each record is a little over 1,000 bytes, so 1,200 of them write about 1.2 million. If
  // kLogMaxBytes is raised above that, the file will not start again and the check on restarted
  // fails.
  const std::string filler(1000, 'x');
  std::uintmax_t largest = 0;
  bool restarted = false;
  std::uintmax_t previous = 0;
  for (int i = 0; i < 1200; ++i) {
    (*log)->warn("record " + std::to_string(i) + " " + filler);
    // The size is read right after each record with the log still open, so a record has to reach
    // the file before warn returns.
    const auto size = std::filesystem::file_size((*log)->file_path());
    largest = std::max(largest, size);
    // The file can only shrink by being started anew. The comparison below then asks that the
    // first record in it is the one just written.
    if (size < previous) {
      restarted = true;
      // The record that did not fit opens the new file.
      EXPECT_EQ(read_all((*log)->file_path()).find("record " + std::to_string(i) + " "),
                read_all((*log)->file_path()).find("record"));
    }
    previous = size;
  }
  EXPECT_TRUE(restarted);
  EXPECT_LE(largest, kLogMaxBytes);
  // With records of just over 1,000 bytes, a file that is filled as far as it goes ends less than
  // two records below the limit. A smaller maximum would mean it was restarted too early.
  EXPECT_GT(largest, kLogMaxBytes - 2000);
  EXPECT_EQ(files_in(folder), 1u);
}

TEST(LogService, AFileAlreadyAtTheLimitIsDeletedAtOpen) {
  TempDir dir;
  const auto folder = dir.path() / "logs";
  std::filesystem::create_directories(folder);
  // Exactly the limit, not one byte more: a file of that size already counts as full when the log
  // is opened.
  std::ofstream(folder / "Zorvane.log") << std::string(kLogMaxBytes, 'o');
  auto log = LogService::open(LogOptions{folder, kLogMaxBytes, false});
  ASSERT_TRUE(log.ok());
  (*log)->warn("fresh");
  const std::string file = read_all(folder / "Zorvane.log");
  // Looks for eleven o's in a row, because a single one could well appear in an ordinary log line.
  EXPECT_EQ(file.find('o' + std::string(10, 'o')), std::string::npos);
  EXPECT_NE(file.find("fresh"), std::string::npos);
  EXPECT_EQ(files_in(folder), 1u);
}

TEST(LogService, AFileBelowTheLimitIsContinued) {
  TempDir dir;
  const auto folder = dir.path() / "logs";
  {
    // The first log is closed at the end of this block, so the second open finds a file left by an
    // earlier run and must append to it.
    auto log = LogService::open(LogOptions{folder, kLogMaxBytes, false});
    ASSERT_TRUE(log.ok());
    (*log)->warn("from the last run");
  }
  auto log = LogService::open(LogOptions{folder, kLogMaxBytes, false});
  ASSERT_TRUE(log.ok());
  (*log)->warn("from this run");
  const std::string file = read_all(folder / "Zorvane.log");
  EXPECT_NE(file.find("from the last run"), std::string::npos);
  EXPECT_NE(file.find("from this run"), std::string::npos);
}

// Names beyond any ANSI code page: on Windows the log is opened by its wide name.
TEST(LogService, UnderAWideFolderNameTheLimitHoldsAndOneFileIsKept) {
  TempDir dir;
  // The u8 literal makes the path from UTF-8 whatever the system's code page is. The name mixes
  // Cyrillic, Japanese and a character outside the basic plane.
  const auto folder =
      dir.path() / std::filesystem::path(u8"\u0436\u0443\u0440\u043d\u0430\u043b-\u65e5\u8a8c-\U0001F4DD") /
      "logs";
  // A small limit, so that 40 records of over 300 bytes, more than 12,000 in all, pass it more
  // than once. The first record is therefore gone at the end, and the last one is present.
  constexpr std::size_t limit = 4096;
  const std::string filler(300, 'x');
  {
    auto log = LogService::open(LogOptions{folder, limit, false});
    ASSERT_TRUE(log.ok()) << log.error();
    ASSERT_EQ((*log)->file_path(), folder / "Zorvane.log");
    for (int i = 0; i < 40; ++i) {
      (*log)->warn("record " + std::to_string(i) + " " + filler);
      ASSERT_LE(std::filesystem::file_size((*log)->file_path()), limit) << i;
    }
    const std::string file = read_all((*log)->file_path());
    EXPECT_EQ(file.find("record 0 "), std::string::npos);
    EXPECT_NE(file.find("record 39 "), std::string::npos);
  }
  EXPECT_EQ(files_in(folder), 1u);

  // The first log is closed by now, and its file is overwritten to sit exactly at the limit, so
  // the check at opening is made under the wide name as well.
  std::ofstream(folder / "Zorvane.log", std::ios::binary | std::ios::trunc) << std::string(limit, 'o');
  auto log = LogService::open(LogOptions{folder, limit, false});
  ASSERT_TRUE(log.ok()) << log.error();
  (*log)->warn("fresh");
  const std::string file = read_all(folder / "Zorvane.log");
  EXPECT_EQ(file.find('o' + std::string(10, 'o')), std::string::npos);
  EXPECT_NE(file.find("fresh"), std::string::npos);
  EXPECT_EQ(files_in(folder), 1u);
}

TEST(LogService, ARecordLongerThanTheLimitIsCut) {
  TempDir dir;
  auto log = LogService::open(LogOptions{dir.path(), 100, false});
  ASSERT_TRUE(log.ok());
  (*log)->warn(std::string(500, 'y'));
  // The file ends at exactly 100 bytes: the long record is neither dropped nor allowed past the
  // limit.
  EXPECT_EQ(std::filesystem::file_size((*log)->file_path()), 100u);
}

TEST(LogService, AnUnwritableFolderIsAnError) {
  TempDir dir;
  // An ordinary file stands where a parent folder is needed, so the folder cannot be created
  // whatever rights the test runs with.
  std::ofstream(dir.path() / "file") << "not a folder";
  auto log = LogService::open(LogOptions{dir.path() / "file" / "logs"});
  ASSERT_FALSE(log.ok());
  EXPECT_NE(log.error().find("The log could not be opened: "), std::string::npos);
}

#if !defined(_WIN32)
// A link planted where the log goes never gets the log's lines: it is moved
// aside, the log is a file of the user's own, and its folder keeps others out.
TEST(LogService, ALinkInTheLogsPlaceIsMovedAsideAndTheFolderMadeOwnerOnly) {
  TempDir dir;
  const auto folder = dir.path() / "logs";
  std::filesystem::create_directory(folder);
  // Starts with a folder others can read, so that the 0700 at the end is known to come from
  // opening the log.
  std::filesystem::permissions(folder, std::filesystem::perms(0755));
  const auto target = dir.path() / "elsewhere.txt";
  std::ofstream(target) << "someone else's file\n";
  std::filesystem::permissions(target, std::filesystem::perms(0644));
  std::filesystem::create_symlink(target, folder / "Zorvane.log");
  {
    auto log = LogService::open(LogOptions{folder, kLogMaxBytes, false, platform::narrow_file_to_owner});
    ASSERT_TRUE(log.ok()) << log.error();
    (*log)->warn("a warning record");
  }
  // The linked file keeps both its text and its 0644, so neither the record nor the narrowing of
  // rights went through the link.
  EXPECT_EQ(read_all(target), "someone else's file\n");
  EXPECT_EQ(std::filesystem::status(target).permissions(), std::filesystem::perms(0644));
  // symlink_status looks at the entry itself. A plain status would follow a link and report the
  // regular file behind it.
  const auto file = std::filesystem::symlink_status(folder / "Zorvane.log");
  EXPECT_EQ(file.type(), std::filesystem::file_type::regular);
  EXPECT_EQ(file.permissions(), std::filesystem::perms(0600));
  EXPECT_NE(read_all(folder / "Zorvane.log").find("a warning record"), std::string::npos);
  EXPECT_EQ(std::filesystem::symlink_status(folder / "Zorvane.log.moved").type(),
            std::filesystem::file_type::symlink);
  EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms(0700));
}
#endif

TEST(LogService, TheProcessLogReceivesLogWarning) {
  TempDir dir;
  auto log = LogService::open(LogOptions{dir.path(), kLogMaxBytes, false});
  ASSERT_TRUE(log.ok());
  (*log)->install_as_process_log();
  // The free function takes no log, so the line can reach this file only through the installed
  // one.
  log_warning("through the process log");
  EXPECT_NE(read_all((*log)->file_path()).find("through the process log"), std::string::npos);
}

}  // namespace
}  // namespace zorvane::lib
