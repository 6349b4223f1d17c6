#pragma once

// What the commands that replace the whole settings record and move it to and
// from files do with the store, once the page's arguments have been read into
// a record or a path.

#include <filesystem>
#include <string_view>

#include "common/result.hpp"
#include "settings/app_settings.hpp"
#include "settings/settings_store.hpp"

namespace zorvane::settings {

inline constexpr std::string_view kImportUnavailable = "The selected settings file is unavailable.";
inline constexpr std::string_view kImportTooLarge = "The selected settings file is too large.";
inline constexpr std::string_view kImportUnreadable = "The selected settings file could not be read.";
inline constexpr std::string_view kExportNeedsJson = "Settings exports must use a .json file.";

// "save_settings": stores the record the page sent, keeping the stored trigger
// position and primary shortcut.
Result<AppSettings> save_settings(SettingsStore& store, AppSettings record);
// "import_settings": stores the document at `path`.
Result<AppSettings> import_settings(SettingsStore& store, const std::filesystem::path& path);
// "export_settings": writes the stored record to `path`.
Status export_settings(SettingsStore& store, const std::filesystem::path& path);

// Whether the text after the last dot of the final name is exactly "json". A
// name whose only dot leads it (".json") has no extension.
bool has_json_extension(const std::filesystem::path& path);

}  // namespace zorvane::settings
