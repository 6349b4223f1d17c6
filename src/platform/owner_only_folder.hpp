#pragma once

// Folders that only this user may enter: the single-instance guard's, the
// log's, the simulation's control channel's and the settings' fallback in the
// temporary folder, where another user could otherwise have made one first.
// One source per system: posix/ with modes 0700 and 0600, win32/ with a
// protected access list that grants the user alone.

#include <filesystem>
#include <string_view>

#include "common/result.hpp"

namespace zorvane::platform {

// Creates the folder owner-only, or accepts an existing one only when it is a
// real folder (not a link) of this user that nobody else can enter. `what`
// names the folder in the error ("The control folder").
Status ensure_owner_only_folder(const std::filesystem::path& folder, std::string_view what);

#if !defined(_WIN32)
// Creates the file owner-only (0600) when missing and narrows one that is
// there; a link or other entry that is no regular file is moved aside to
// "{name}.moved" (then ".moved-1", ...), and the user's own folder holding it
// is made owner-only. A failure is left to the file's next opener. Windows
// needs none: a file takes its access from the owner-only folder around it.
void narrow_file_to_owner(const std::filesystem::path& file);
#endif

}  // namespace zorvane::platform
