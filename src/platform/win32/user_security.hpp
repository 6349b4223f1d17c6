#pragma once

// The user the process runs as and the test of an owner-only security
// descriptor, which the owner-only folder (platform/owner_only_folder.hpp)
// and the single-instance guard's names build on.

#include <string>

#include "common/result.hpp"

namespace zorvane::platform::win32 {

// The SID of the user the process runs as ("S-1-5-21-..."), from its token.
Result<std::wstring> current_user_sid();

// Whether a security descriptor has the user as its owner and a DACL that lets
// in no one but the user, the system and the administrators (who can take any
// folder anyway). A missing (null) DACL lets everyone in.
bool is_owner_only(void* security_descriptor, const std::wstring& user_sid);

}  // namespace zorvane::platform::win32
