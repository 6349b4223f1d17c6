#pragma once

// The program's files on Windows, through the wide calls, so a folder or file
// name outside the ANSI code page is reached as it is.
//
// A save writes a sibling file, flushes it (FlushFileBuffers) and moves it over
// the target with MoveFileExW(MOVEFILE_REPLACE_EXISTING |
// MOVEFILE_WRITE_THROUGH). Windows cannot flush a folder, so sync_directory()
// only confirms the folder is there: the save then promises that the target
// holds the old or the new complete file after the program or the system
// stops at any moment (NTFS journals the rename and the data was flushed
// before it), but not that the new one survives a power cut in the instant
// after the save returned.

#include "platform/filesystem.hpp"
#include "platform/windows_files.hpp"

namespace zorvane::platform::win32 {

// Files are created with the folder's inherited permissions: the program's own
// folders are owner-only (see platform/owner_only_folder.hpp), so are their files.
class Win32FileSystem final : public FileSystem {
 public:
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
};

class Win32WindowsFiles final : public WindowsFiles {
 public:
  WinResult<std::vector<std::u16string>> list_folder(const std::u16string& folder) override;
  WinResult<WindowsFileInfo> file_info(const std::u16string& path) override;
  WinResult<std::string> read_file(const std::u16string& path, std::size_t max_bytes) override;
  WinResult<std::u16string> canonical_path(const std::u16string& path) override;
  WinStatus create_folders(const std::u16string& path) override;
  WinStatus write_file(const std::u16string& path, std::string_view bytes) override;
};

}  // namespace zorvane::platform::win32
