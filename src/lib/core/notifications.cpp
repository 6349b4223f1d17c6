/*
 * Sends a notice to the page as a JSON string event.
 */
#include "lib/core/notifications.hpp"

namespace zorvane::lib {

Status emit_notification(const shell::App& app, std::string notice) {
  return app.emit(kNotificationEvent, nlohmann::json(std::move(notice)));
}

}  // namespace zorvane::lib
