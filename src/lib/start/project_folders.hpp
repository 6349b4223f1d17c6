#pragma once

// Where the program keeps its files. The folder names follow the Windows layout
// (roaming and local application data, the temporary folder); on Linux those
// known folders are the XDG folders: roaming -> $XDG_CONFIG_HOME, local ->
// $XDG_DATA_HOME, temporary -> $TMPDIR.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace zorvane::lib {

inline constexpr const char* kMakerName = "Halvorn";
inline constexpr const char* kProductName = "Zorvane";
inline constexpr const char* kAppIdentifier = "com.halvorn.zorvane";

struct KnownFolders {
  std::optional<std::filesystem::path> roaming_app_data;
  std::optional<std::filesystem::path> local_app_data;
  std::filesystem::path temp;
};

// Reads one environment variable; none when it is unset.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

EnvironmentLookup process_environment();

// An XDG folder counts only when its variable (or the $HOME default) is a
// non-empty absolute path; a folder that cannot be found stays empty.
KnownFolders known_folders_from_environment(const EnvironmentLookup& environment);

// Halvorn/Zorvane/config under the roaming folder when both the roaming and the
// local folders are known, otherwise Zorvane directly under the temporary folder.
std::filesystem::path settings_folder(const KnownFolders& folders);

// Whether the settings live in the fallback folder in the temporary folder,
// which has to be checked as private before anything in it is read.
bool uses_fallback_folder(const KnownFolders& folders);

// logs under the identifier's folder in the local folder; without it, logs in
// the settings' fallback folder.
std::filesystem::path log_folder(const KnownFolders& folders);

}  // namespace zorvane::lib
