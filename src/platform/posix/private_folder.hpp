#pragma once

// Folders that only this user may enter: the single-instance guard's, the
// simulation's control channel's and the settings' fallback in the temporary
// folder, where another user could otherwise have planted one first.

#include <filesystem>
#include <string_view>

#include "common/result.hpp"

namespace zorvane::platform::posix {

// Creates the folder owner-only (0700), or accepts an existing one only when
// it is a real folder (not a link) of this user that nobody else can enter.
// `what` names the folder in the error ("The control folder").
Status ensure_private_folder(const std::filesystem::path& folder, std::string_view what);

// Creates the file owner-only (0600) when missing and narrows one that is
// there; a link or other entry that is no regular file is moved aside to
// "{name}.moved" (then ".moved-1", ...), and the user's own folder holding it
// is made owner-only. A failure is left to the file's next opener.
void narrow_file_to_owner(const std::filesystem::path& file);

}  // namespace zorvane::platform::posix
