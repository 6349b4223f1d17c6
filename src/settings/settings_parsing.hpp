#pragma once

// Turns the bytes of a settings document (the settings file, an imported file)
// into a validated record: parse, bring older schema versions up to date, refuse
// newer ones, read the record, validate. Failures are fixed texts; the parser's
// and the reader's own details are not passed on.

#include <string_view>

#include "common/result.hpp"
#include "json/json_value.hpp"
#include "settings/app_settings.hpp"

namespace zorvane::settings {

using json::JsonValue;

inline constexpr std::string_view kSettingsMalformedMessage = "settings JSON is malformed";
inline constexpr std::string_view kSettingsInvalidMessage = "settings fields are invalid";
inline constexpr std::string_view kSettingsTooNewMessage = "settings were created by a newer app version";

// Brings a document of an older schema up to the current one, in place. Only a
// top-level object is touched, and only when its "version" is absent, not a
// non-negative integer, or below 4:
//   - legacy (absent, not a non-negative integer, or 0): "shortcut" is moved to
//     "hotkey", replacing it, then as for older documents;
//   - older (1 to 3): "dockAutoCollapse" becomes false and "version" 4.
// Current (4) and newer (5 or more) documents are left as they are.
void migrate_settings_value(JsonValue& value);

// The record before validation, or one of the three messages above, read
// through the value model: every document takes this path unless the direct
// reader (settings_json_direct_reader.hpp) can read it alone, and that reader
// must give the same record wherever it does.
Result<AppSettings> read_settings_document(std::string_view bytes);

// The validated record, or one of the three messages above, or the message of
// validate_settings.
Result<AppSettings> parse_settings(std::string_view bytes);

}  // namespace zorvane::settings
