// The simulated desktop's four controller pads.

#include "platform/sim/simulated_desktop.hpp"
#include "platform/sim/simulated_internals.hpp"

namespace zorvane::platform::sim {

// Answers a pad's state from the scenario under the mutex; the call is logged first, and a
// scripted fault wins even over an index out of range or an unconnected pad.
WinResult<PadState> SimulatedDesktop::pad_state(std::uint32_t index) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("pad_state", std::int64_t{index})) return *fault;
  if (index >= controller_pad_count) return win_error(win_code::invalid_parameter);
  if (!scenario_.pads[index].connected) return win_error(win_code::device_not_connected);
  return scenario_.pads[index].state;
}

}  // namespace zorvane::platform::sim
