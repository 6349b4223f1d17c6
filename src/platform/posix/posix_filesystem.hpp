/*
 * Declares the POSIX file system, whose methods take paths and hand failures back as IoStatus or
 * IoResult values. It adds no fields, so its calls share no state here; create_file returns a
 * WritableFile that the caller owns, writes and closes.
 */
#pragma once

#include "platform/filesystem.hpp"

namespace zorvane::platform::posix {

// Files are created owner-only: the settings file becomes whatever file its
// temporary copy was.
class PosixFileSystem final : public FileSystem {
 public:
  IoResult<FileAttributes> attributes(const std::filesystem::path& path) override;
  // The result may be a cut file: max_bytes limits it silently.
  IoResult<std::string> read_file(const std::filesystem::path& path, std::size_t max_bytes) override;
  IoStatus create_directory(const std::filesystem::path& path) override;
  IoStatus create_directories(const std::filesystem::path& path) override;
  IoResult<std::unique_ptr<WritableFile>> create_file(const std::filesystem::path& path) override;
  IoStatus rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  IoStatus sync_directory(const std::filesystem::path& path) override;
  IoStatus remove_all(const std::filesystem::path& path) override;
  IoResult<std::filesystem::path> current_directory() override;
  IoResult<std::vector<std::string>> list_directory(const std::filesystem::path& path) override;
};

}  // namespace zorvane::platform::posix
