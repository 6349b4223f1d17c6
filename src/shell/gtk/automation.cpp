#include "shell/gtk/automation.hpp"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace zorvane::shell::gtk {

bool apply_automation_environment() {
  const char* asked = std::getenv(kAutomationVariable);
  const char* inspector = std::getenv("WEBKIT_INSPECTOR_SERVER");
  const bool automation =
      asked != nullptr && std::strcmp(asked, "1") == 0 && inspector != nullptr && *inspector != '\0';
  if (!automation) unsetenv("WEBKIT_INSPECTOR_SERVER");
  // The HTTP inspector is never wanted: it serves any local process.
  unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
  // Programs the user starts from here must not inherit the request.
  unsetenv(kAutomationVariable);
  return automation;
}

bool prepare_automation_from_environment() {
  static std::once_flag decided;
  static bool automation = false;
  std::call_once(decided, [] { automation = apply_automation_environment(); });
  return automation;
}

}  // namespace zorvane::shell::gtk
