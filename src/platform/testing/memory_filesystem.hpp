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

  // The absolute, normal form of `path` ("/a/b"), as the entries are keyed.
  static std::string key_of(const std::filesystem::path& path);
  const Node* find(const std::string& key) const;
  // 0 when the parent of `key` is an existing folder, else the errno of the failure.
  int parent_error(const std::string& key) const;
  bool has_children(const std::string& key) const;

  std::mutex mutex_;
  // Keyed by plain strings: every entry below a folder starts with the
  // folder's key and "/", so a subtree is one range of the map.
  std::map<std::string, Node, std::less<>> nodes_;
};

}  // namespace zorvane::platform::testing
