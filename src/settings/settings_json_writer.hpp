#pragma once

// Writes the settings record as JSON straight from its fields, with no value
// tree in between. Two layouts carry the same text: compact (command replies)
// and indented by two spaces per level (the settings file and exports). Every
// key is always written: an absent optional value as null, empty lists as []
// and an empty shortcut map as {}.

#include <string>

#include "common/result.hpp"
#include "settings/app_settings.hpp"

namespace zorvane::settings {

// The reply body of a command that answers with the settings: the record in
// the compact layout, or the command's error passed on unchanged.
Result<std::string> app_settings_to_json(Result<AppSettings> outcome);

// The indented text, exactly the bytes of a settings file: no byte-order mark,
// line feeds only, no line break after the final "}".
Result<std::string> app_settings_to_pretty_json(const AppSettings& settings);

}  // namespace zorvane::settings
