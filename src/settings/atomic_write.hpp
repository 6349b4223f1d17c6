#pragma once

// Replacing a file in one step: the new text goes to a fresh temporary folder
// beside the target, is flushed, and is then moved over the target, so a crash
// or a failure at any point leaves either the old file or the new one, never a
// mixture. It guards against the program dying, not against the disk lying.

#include <filesystem>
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

// On failure the message is the error text of the step that failed; the target
// keeps its previous content and the temporary folder is removed.
Status write_file_atomically(platform::FileSystem& files, platform::RandomNames& names,
                             const std::filesystem::path& target, std::string_view bytes);

// A path as error texts show it: in double quotes, with backslashes and double
// quotes escaped.
std::string quoted_path(const std::filesystem::path& path);

}  // namespace zorvane::settings
