#pragma once

// Opening items through the shell, showing them in File Explorer, and starting
// a workspace's applications one after another.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "quick_access/quick_access_entry.hpp"
#include "settings/app_settings.hpp"

namespace zorvane::quick_access {

inline constexpr std::size_t kLongestItemTextBytes = 32767;
inline constexpr std::string_view kInvalidPathText = "That quick-access path is invalid.";
inline constexpr std::string_view kCouldNotOpenText = "Windows could not open that app, file, or folder.";
inline constexpr std::string_view kNoLocalLocationText =
    "That item does not have a local File Explorer location.";
inline constexpr std::string_view kCouldNotRevealPrefix =
    "Windows could not show that item in File Explorer: ";
inline constexpr std::string_view kUnsafeBatchArgumentsText =
    "Batch files can't receive these arguments safely.";

// Hands the item to the shell's "open": "shell:AppsFolder\..." targets through
// File Explorer, everything else as the file itself.
Result<void> open_shell_target(platform::ShellExecute& shell, std::string_view target);

// Shows the item in File Explorer (a folder opened, a file selected in its
// folder); none on success, else the message for the user.
std::optional<std::string> reveal_quick_path(const QuickAccessServices& services, std::string_view path);

// The name a launch message starts with: the executable's last component, or
// "An application" when it has none.
std::string launch_name(std::string_view executable);

// Starts each application in order, without waiting; one message per failure.
std::vector<std::string> launch_workspace_apps(const QuickAccessServices& services,
                                               const std::vector<settings::WorkspaceApp>& apps);

}  // namespace zorvane::quick_access
