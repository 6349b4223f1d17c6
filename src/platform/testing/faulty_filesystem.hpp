#pragma once

// A file system for tests: every call goes to a real file system underneath,
// is logged, and can be made to fail with a chosen errno, so a test can check
// the order of calls and what a failure at any step leaves behind.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/filesystem.hpp"

namespace zorvane::platform::testing {

enum class FileOperation {
  attributes,
  read_file,
  create_directory,
  create_directories,
  create_file,
  write,
  sync,
  close,
  rename,
  sync_directory,
  remove_all,
  current_directory,
  list_directory,
};

const char* operation_name(FileOperation operation);

struct FileCall {
  FileOperation operation;
  std::filesystem::path path;
  // The destination of a rename; empty otherwise.
  std::filesystem::path target;
};

struct Fault {
  FileOperation operation;
  int error_code;
  // Matches only calls whose path (or rename destination) contains this text.
  std::string path_contains = {};
  // Matching calls that pass before the fault strikes.
  int skip = 0;
  // How many matching calls fail after the skipped ones; 0 means every one.
  int times = 1;
};

class FaultyFileSystem final : public FileSystem {
 public:
  explicit FaultyFileSystem(FileSystem& real) : real_(real) {}

  void inject(Fault fault);
  void clear_faults();
  // Runs before every call is carried out (and before its fault, if any).
  void on_call(std::function<void(const FileCall&)> hook);

  std::vector<FileCall> calls() const;
  std::vector<FileOperation> operations() const;
  void clear_calls();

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

  // Logs the call and returns the error of the fault that strikes it, if any.
  // Public for the file handles it hands out.
  std::optional<IoError> enter(FileCall call);

 private:
  struct ActiveFault {
    Fault fault;
    int seen = 0;
  };

  FileSystem& real_;
  mutable std::mutex mutex_;
  std::vector<ActiveFault> faults_;
  std::vector<FileCall> calls_;
  std::function<void(const FileCall&)> hook_;
};

}  // namespace zorvane::platform::testing
