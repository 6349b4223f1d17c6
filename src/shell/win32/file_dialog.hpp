#pragma once

// The shell's open and save dialogs: the system's common item dialogs.

#include <windows.h>

#include <nlohmann/json.hpp>

#include "common/result.hpp"
#include "shell/backend.hpp"

namespace zorvane::shell::win32 {

// Modal over `owner` (none: a dialog of its own); returns when the user
// closed it. A path, a list of paths (open with several), or null when the
// dialog was cancelled; an error when it could not be shown.
Result<nlohmann::json> run_file_dialog(HWND owner, FileDialogKind kind, const FileDialogOptions& options);

}  // namespace zorvane::shell::win32
