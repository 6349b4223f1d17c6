#pragma once

// Whether this run lets a test drive the page (WebKitWebDriver). Automation is
// on only when the test asked for it (ZORVANE_AUTOMATION=1) and the driver
// gave WebKit its inspector address; otherwise both inspector variables are
// removed, so WebKit opens no port through which a local process could run
// script in the page.

namespace zorvane::shell::gtk {

inline constexpr const char* kAutomationVariable = "ZORVANE_AUTOMATION";

// Call before the first web context exists and before other threads start:
// it may change the environment. The answer is kept; later calls repeat it.
bool prepare_automation_from_environment();

// The decision itself, taken afresh on every call (tests).
bool apply_automation_environment();

}  // namespace zorvane::shell::gtk
