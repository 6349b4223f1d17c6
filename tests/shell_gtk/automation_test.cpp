/*
 * Checks that automation is switched on only by a request of "1" together with a non-empty
 * inspector address, and what is left in the process environment either way. Each row sets or
 * clears all the variables involved before the call, so nothing carries over from the row before.
 */
#include "shell/gtk/automation.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace zorvane::shell::gtk {
namespace {

// Copies the value, since a later setenv or unsetenv may invalidate getenv's pointer, and keeps
// unset (nullopt) apart from set but empty.
std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

void set(const char* name, const char* value) {
  if (value != nullptr)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

TEST(Automation, OnlyTheTestsRequestWithTheDriversAddressSwitchesItOn) {
  struct Case {
    const char* request;
    const char* inspector;
    bool on;
  };
  const Case cases[] = {
      {"1", "127.0.0.1:4444", true},
      {nullptr, "127.0.0.1:4444", false},  // the driver alone is not enough
      {"1", nullptr, false},
      {"1", "", false},
      {"yes", "127.0.0.1:4444", false},
      {"0", "127.0.0.1:4444", false},
  };
  for (const Case& c : cases) {
    set(kAutomationVariable, c.request);
    set("WEBKIT_INSPECTOR_SERVER", c.inspector);
    set("WEBKIT_INSPECTOR_HTTP_SERVER", "127.0.0.1:5555");
    EXPECT_EQ(apply_automation_environment(), c.on) << (c.request ? c.request : "-");
    // Off, WebKit must find no inspector address; on, only the driver's.
    const std::optional<std::string> expected = c.on ? std::optional<std::string>(c.inspector) : std::nullopt;
    EXPECT_EQ(env("WEBKIT_INSPECTOR_SERVER"), expected);
    EXPECT_FALSE(env("WEBKIT_INSPECTOR_HTTP_SERVER"));
    EXPECT_FALSE(env(kAutomationVariable)) << "programs started from here do not inherit the request";
  }
}

}  // namespace
}  // namespace zorvane::shell::gtk
