// The simulated desktop's process table.

#include <string>
#include <vector>

#include "platform/sim/simulated_desktop.hpp"
#include "platform/sim/simulated_internals.hpp"

namespace zorvane::platform::sim {

// Answers process queries from the scenario's process list while holding the desktop's lock,
// passing on a fault from enter() where the return type can carry one.
std::uint32_t SimulatedDesktop::current_process_id() {
  std::lock_guard lock(mutex_);
  (void)enter("current_process_id", "");
  return scenario_.current_process_id;
}

WinResult<std::vector<std::uint32_t>> SimulatedDesktop::process_ids(std::size_t capacity) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("process_ids", std::to_string(capacity))) return *fault;
  std::vector<std::uint32_t> ids;
  for (const auto& process : scenario_.processes) {
    // A full buffer ends the list without an error: capacity 2 with three processes gives the
    // first two ids.
    if (ids.size() >= capacity) break;
    ids.push_back(process.id);
  }
  return ids;
}

WinResult<std::u16string> SimulatedDesktop::image_path(std::uint32_t process_id) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("image_path", std::int64_t{process_id})) return *fault;
  const SimProcess* process = find_process(process_id);
  if (process == nullptr) return win_error(win_code::invalid_parameter);
  // A listed process without a path is refused, which callers can tell apart from an unknown id.
  if (!process->image_path) return win_error(win_code::access_denied);
  return *process->image_path;
}

}  // namespace zorvane::platform::sim
