#pragma once

// The floor for the settings codec: a settings document parsed by RapidJSON's
// DOM, read into the settings record by field name with the same JSON kinds
// checked, and written again with RapidJSON's pretty writer (two spaces).
// Nothing is migrated or validated; it is the cost of the JSON work alone.

#include <string>
#include <string_view>

namespace zorvane::peers {

// False when the text is not JSON or a field has the wrong kind.
bool rapidjson_settings_round_trip(std::string_view document, std::string& out);

}  // namespace zorvane::peers
