#pragma once

// Reads the settings record and its nested records from a parsed JSON value.
// An object is read by keys (in ascending byte order of the keys, unknown keys
// skipped), an array by position. The reader judges only JSON kinds and integer
// ranges; allowed words, ranges and limits are left to validate_settings.
//
// Every reader comes in two variants that accept and refuse the same input with
// the same message: *_from_json_value takes the value over and moves its
// strings and lists into the record, *_from_json_ref copies them and leaves the
// value with its owner.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "json/json_value.hpp"
#include "settings/app_settings.hpp"

namespace zorvane::settings {

using json::JsonValue;

Result<AppSettings> app_settings_from_json_value(JsonValue value);
Result<AppSettings> app_settings_from_json_ref(const JsonValue& value);

Result<Workspace> workspace_from_json_value(JsonValue value);
Result<Workspace> workspace_from_json_ref(const JsonValue& value);

Result<WorkspaceApp> workspace_app_from_json_value(JsonValue value);
Result<WorkspaceApp> workspace_app_from_json_ref(const JsonValue& value);

Result<FortniteSettings> fortnite_settings_from_json_value(JsonValue value);
Result<FortniteSettings> fortnite_settings_from_json_ref(const JsonValue& value);

// A list of applications, as the "apps" argument of launching a workspace gives
// it: an array whose elements are read in order, the first failure ending it.
Result<std::vector<WorkspaceApp>> workspace_app_list_from_json_ref(const JsonValue& value);

// The position (0 to 42) of the settings field whose key equals `key` exactly.
std::optional<std::size_t> app_settings_field_from_key(std::string_view key);

}  // namespace zorvane::settings
