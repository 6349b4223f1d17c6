#pragma once

// The Windows file system as the desktop integration reads it. The program's
// own files go through platform::FileSystem; this one can list folders, keeps
// the raw UTF-16 names Windows hands over, and names paths the Windows way.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win_error.hpp"

namespace zorvane::platform {

enum class WindowsFileKind { file, directory, other };

struct WindowsFileInfo {
  WindowsFileKind kind = WindowsFileKind::other;
  std::uint64_t size = 0;
};

class WindowsFiles {
 public:
  virtual ~WindowsFiles() = default;

  // The names of a folder's entries (no "." or ".."), raw UTF-16, in the order
  // the file system lists them.
  virtual WinResult<std::vector<std::u16string>> list_folder(const std::u16string& folder) = 0;
  // What lies at the path, links followed.
  virtual WinResult<WindowsFileInfo> file_info(const std::u16string& path) = 0;
  // At most max_bytes of a file.
  virtual WinResult<std::string> read_file(const std::u16string& path, std::size_t max_bytes) = 0;
  // The final path of the file, links resolved, as the system names it for an
  // open handle ("\\?\C:\...", "\\?\UNC\server\share\...").
  virtual WinResult<std::u16string> canonical_path(const std::u16string& path) = 0;
  // Creates the folder with all missing parents; an existing folder is fine.
  virtual WinStatus create_folders(const std::u16string& path) = 0;
  // Creates the file, or truncates an existing one, and writes the bytes.
  virtual WinStatus write_file(const std::u16string& path, std::string_view bytes) = 0;
};

}  // namespace zorvane::platform
