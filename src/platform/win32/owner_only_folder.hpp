#pragma once

// Folders that only this user may enter, on Windows: the log's folder and the
// settings' fallback, where another user could otherwise have made one first.
// A new folder gets a protected DACL that grants the user alone; an existing
// one is accepted only when it is a real folder (not a link) owned by this
// user whose DACL lets in nobody else.

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace zorvane::platform::win32 {

// The SID of the user the process runs as ("S-1-5-21-..."), from its token.
Result<std::wstring> current_user_sid();

// `what` names the folder in the error ("The log folder").
Status ensure_owner_only_folder(const std::filesystem::path& folder, std::string_view what);

// Whether a security descriptor has the user as its owner and a DACL that lets
// in no one but the user, the system and the administrators (who can take any
// folder anyway). A missing (null) DACL lets everyone in.
bool is_owner_only(void* security_descriptor, const std::wstring& user_sid);

}  // namespace zorvane::platform::win32
