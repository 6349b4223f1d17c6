#pragma once

// The file-system calls the program makes, one function each, so that tests
// can make any single call fail with a chosen error.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io_error.hpp"

namespace zorvane::platform {

enum class FileKind { regular, directory, other };

struct FileAttributes {
  FileKind kind = FileKind::other;
  std::uint64_t size = 0;
};

// A file opened for writing. Dropping it without close() closes it too, but
// only close() reports a failure.
class WritableFile {
 public:
  virtual ~WritableFile() = default;
  // Writes every byte, repeating interrupted writes.
  virtual IoStatus write(std::string_view bytes) = 0;
  // Returns once the file's content is on stable storage.
  virtual IoStatus sync() = 0;
  virtual IoStatus close() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Follows symbolic links.
  virtual IoResult<FileAttributes> attributes(const std::filesystem::path& path) = 0;
  // Reads at most max_bytes of a regular file. Anything else (a folder, a pipe,
  // a device) is refused without blocking, so a caller can bound what it reads.
  virtual IoResult<std::string> read_file(const std::filesystem::path& path, std::size_t max_bytes) = 0;
  // Fails with "already exists" (EEXIST, or 183 on Windows) when anything exists at the path.
  virtual IoStatus create_directory(const std::filesystem::path& path) = 0;
  // Creates the folder and every missing folder above it.
  virtual IoStatus create_directories(const std::filesystem::path& path) = 0;
  // Creates the file, or empties an existing one. Anything but a regular file
  // at the path (a folder, a pipe, a device) is refused without blocking.
  virtual IoResult<std::unique_ptr<WritableFile>> create_file(const std::filesystem::path& path) = 0;
  // Replaces whatever file lies at `to`.
  virtual IoStatus rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  // Makes the folder's entries (a rename into it, for one) durable.
  virtual IoStatus sync_directory(const std::filesystem::path& path) = 0;
  virtual IoStatus remove_all(const std::filesystem::path& path) = 0;
  virtual IoResult<std::filesystem::path> current_directory() = 0;
  // The names in a folder, without "." and "..", in no particular order.
  virtual IoResult<std::vector<std::string>> list_directory(const std::filesystem::path& path) = 0;
};

// Refuses a path that exists and is not a regular file, looking only at its
// attributes, so that a pipe nobody reads is never opened. A missing path, or
// one whose attributes cannot be read, is left to the call that uses it.
inline IoStatus regular_file_or_absent(FileSystem& files, const std::filesystem::path& path) {
  auto found = files.attributes(path);
  if (found && found->kind != FileKind::regular)
    return not_regular_file_error(found->kind == FileKind::directory);
  return {};
}

// A path the user chose in a dialog, which always gives an absolute one: a
// NUL would cut the path short where the system reads it, and a relative one
// would be resolved against whatever the working folder happens to be.
inline std::optional<std::string> chosen_path_refusal(const std::filesystem::path& path) {
  if (path.native().find(std::filesystem::path::value_type{}) != std::filesystem::path::string_type::npos)
    return "That path holds a NUL character.";
  if (!path.is_absolute()) return "That path is not absolute.";
  return std::nullopt;
}

}  // namespace zorvane::platform
