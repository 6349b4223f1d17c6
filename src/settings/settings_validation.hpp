#pragma once

#include "common/result.hpp"
#include "settings/app_settings.hpp"

namespace zorvane::settings {

// The one gate every record passes before the program keeps it: checks the fields
// in a fixed order, normalises what can be normalised, and gives back the
// normalised record or the message of the first failing check.
Result<AppSettings> validate_settings(AppSettings settings);

}  // namespace zorvane::settings
