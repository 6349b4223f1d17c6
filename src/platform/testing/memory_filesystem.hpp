#pragma once

// A file system held in memory, for fuzzers and tests that run a path through
// thousands of saves: every call behaves as on a POSIX disk (the same errno
// values for a missing parent, an existing entry or a folder read as a file),
// but nothing touches the disk, so a run costs microseconds.

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/filesystem.hpp"

namespace zorvane::platform::testing {

class MemoryFileSystem final : public FileSystem {
 public:
  // Starts with an empty root folder "/" as the current directory.
  MemoryFileSystem();

  IoResult<FileAttributes> attributes(const std::filesystem::path& path) override;
  IoResult<std::string> read_file(const std::filesystem::path& path, std::size_t max_bytes) override;
  IoStatus create_directory(const std::filesystem::path& path) override;
  IoStatus create_directories(const std::filesystem::path& path) override;
  IoResult<std::unique_ptr<WritableFile>> create_file(const std::filesystem::path& path) override;
  IoStatus rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  IoStatus sync_directory(const std::filesystem::path& path) override;
  IoStatus remove_all(const std::filesystem::path& path) override;
  IoResult<std::filesystem::path> current_directory() override;
  IoResult<std::vector<std::string>> list_directory(const std::filesystem::path& path) override;

 private:
  struct Node {
    FileKind kind = FileKind::regular;
    // Shared with the open handles, so that writing through a handle of a file
    // that was since renamed lands where the file now is.
    std::shared_ptr<std::string> content;
  };

  std::filesystem::path absolute(const std::filesystem::path& path) const;
  const Node* find(const std::filesystem::path& key) const;
  // 0 when the parent of `key` is an existing folder, else the errno of the failure.
  int parent_error(const std::filesystem::path& key) const;

  std::mutex mutex_;
  std::map<std::filesystem::path, Node> nodes_;
};

}  // namespace zorvane::platform::testing
