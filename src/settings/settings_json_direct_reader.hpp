#pragma once

// Reads a settings document of the current schema straight from its bytes into
// the record, in one pass and without a value tree: the common case of loading
// the settings file the program wrote itself. It decides only what it fully
// understands and leaves everything else to the value-model reader
// (settings_json_reader.hpp), so that every refusal and every migration keeps
// coming from that one place.

#include <optional>
#include <string_view>

#include "settings/app_settings.hpp"

namespace zorvane::settings {

// The record the value-model reader makes of `bytes` (before validation), or
// nullopt when the document must go that way instead: anything malformed or of
// the wrong kind, a record given as an array, a key given twice in one object,
// a "version" other than the integer 4 (or none), a byte-order mark, a number
// beyond the forms read here, nesting deeper than the value model allows.
std::optional<AppSettings> read_current_settings_directly(std::string_view bytes);

}  // namespace zorvane::settings
