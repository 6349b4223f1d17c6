#pragma once

// The controller status that the settings screen, the diagnostics export and
// the visibility trace read: the reported pad, its held buttons and chord,
// the summon latch and the last test step.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace zorvane::controller {

struct ControllerStatus {
  bool connected = false;
  std::string controller_name = "No controller detected";
  std::string backend = "None";
  std::vector<std::string> live_buttons;
  std::optional<std::string> captured_chord;
  std::string saved_chord;
  bool neutral = true;
  bool latched = false;
  std::optional<std::string> last_test_result;
  bool operator==(const ControllerStatus&) const = default;
};

ControllerStatus default_controller_status();

// The reply form, keys in their fixed order.
nlohmann::ordered_json controller_status_to_json(const ControllerStatus& status);

}  // namespace zorvane::controller
