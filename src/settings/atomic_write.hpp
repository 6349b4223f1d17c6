#pragma once

// Replacing a file in one step: the new text goes to a fresh temporary folder
// beside the target, is flushed, and is then moved over the target, so a crash
// or a failure at any point leaves either the old file or the new one, never a
// mixture. It guards against the program dying, not against the disk lying.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "platform/filesystem.hpp"
#include "platform/random_names.hpp"

namespace zorvane::settings {

inline constexpr std::string_view kTemporaryFolderPrefix = ".atomicwrite";
inline constexpr std::size_t kTemporaryFolderRandomLength = 6;
inline constexpr std::string_view kTemporaryFileName = "tmpfile.tmp";
inline constexpr int kTemporaryFolderAttempts = 65'536;

// Receives what went wrong after the file was already replaced.
using WriteWarning = std::function<void(std::string_view)>;

// On failure the message is the error text of the step that failed; the target
// keeps its previous content and the temporary folder is removed. A failed
// flush of the folder after the move is only a warning: the target already
// holds the new bytes, so the write counts as done.
Status write_file_atomically(platform::FileSystem& files, platform::RandomNames& names,
                             const std::filesystem::path& target, std::string_view bytes,
                             const WriteWarning& warn = {});

// Removes the temporary folders that a write killed half-way left in
// `folder`: only names this writer makes, and only folders.
void remove_stale_temporary_folders(platform::FileSystem& files, const std::filesystem::path& folder);

// A path as error texts show it: in double quotes, with backslashes and double
// quotes escaped.
std::string quoted_path(const std::filesystem::path& path);

}  // namespace zorvane::settings
