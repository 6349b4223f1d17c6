#include "settings/settings_validation.hpp"

namespace zorvane::settings {

// Checks are added field by field.
Result<AppSettings> validate_settings(AppSettings settings) { return settings; }

}  // namespace zorvane::settings
