#pragma once

// The simulated Windows file system: folders, files, links (loops included)
// and items that cannot be listed or examined, named by raw UTF-16 paths that
// are looked up ignoring letter case and keep the case they were given in.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/windows_files.hpp"

namespace zorvane::platform::sim {

enum class SimFileKind { file, folder, link };

struct SimFile {
  std::u16string path;  // a full Windows path ("C:\..."), raw units
  SimFileKind kind = SimFileKind::file;
  std::uint64_t size = 0;              // ignored when content is given
  std::optional<std::string> content;  // the bytes a read answers
  std::u16string link_target;          // for a link: the full path it points at
  bool unlistable = false;             // a folder whose entries cannot be read
  bool unexaminable = false;           // listed by its folder, but nothing more
};

// Whether the text names a Windows path ("C:\..." or "\\server\...").
bool is_windows_path(std::u16string_view path);

class SimFileTree {
 public:
  // Folders above each item exist without being listed; a later item with the
  // same path replaces the earlier one. Entries list in the order given.
  explicit SimFileTree(const std::vector<SimFile>& files = {});

  WinResult<std::vector<std::u16string>> list(std::u16string_view folder) const;
  WinResult<WindowsFileInfo> info(std::u16string_view path) const;
  WinResult<std::string> read(std::u16string_view path, std::size_t max_bytes) const;
  // The final path as the system names an open file: "\\?\C:\..." or
  // "\\?\UNC\server\share\...".
  WinResult<std::u16string> canonical(std::u16string_view path) const;
  // A file (not a folder) is at the path, links followed.
  bool is_file(std::u16string_view path) const;
  // Creates the folder and its missing parents; an existing folder is fine.
  WinStatus make_folders(std::u16string_view path);
  // Creates or replaces the file; its folder must exist.
  WinStatus put_file(std::u16string_view path, std::string_view bytes);

 private:
  struct Node {
    std::u16string name;
    SimFileKind kind = SimFileKind::folder;
    std::uint64_t size = 0;
    std::string content;
    std::u16string link_target;
    bool unlistable = false;
    bool unexaminable = false;
    std::size_t parent = 0;
    std::vector<std::size_t> children;
  };

  std::size_t child(std::size_t folder, std::u16string_view name) const;  // npos when absent
  std::size_t add_child(std::size_t folder, std::u16string_view name);
  // The node at the path with links followed, or the error Windows gives.
  WinResult<std::size_t> resolve(std::u16string_view path, int hops) const;
  WinResult<std::size_t> follow(std::size_t node, int hops) const;
  std::u16string full_path(std::size_t node) const;

  std::vector<Node> nodes_;  // nodes_[0]: the computer, holding the drives
};

}  // namespace zorvane::platform::sim
