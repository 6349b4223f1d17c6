#pragma once

// Free-text notices to the user, shown by the front end as a warning toast.

#include <string>
#include <string_view>

#include "common/result.hpp"
#include "shell/app.hpp"

namespace zorvane::lib {

inline constexpr std::string_view kNotificationEvent = "zorvane-notification";
inline constexpr std::string_view kNavigateEvent = "navigate";
inline constexpr std::string_view kTrayCheckUpdateEvent = "tray-check-update";
inline constexpr std::string_view kUpdateProgressEvent = "update-progress";

// Emits the notice as the event's string payload. A notice emitted before the
// page listens reaches nobody; callers ignore the result.
Status emit_notification(const shell::App& app, std::string notice);

}  // namespace zorvane::lib
