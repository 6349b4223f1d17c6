#pragma once

// The desktop's monitors as the program numbers them: the primary first, then
// left to right and top to bottom. Built afresh on every call.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/monitors.hpp"

namespace zorvane::windows {

struct MonitorEntry {
  std::string id;  // the device name
  std::string name;
  std::uint64_t index = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t workX = 0;
  std::int32_t workY = 0;
  std::int32_t workWidth = 0;
  std::int32_t workHeight = 0;
  bool primary = false;
  bool operator==(const MonitorEntry&) const = default;
};

// One entry from the desktop's description; index and name are provisional.
MonitorEntry collect_monitor(const platform::MonitorInfo& info, std::size_t already_listed);

// Stable sort (primary, then x, then y) and the final numbering and names.
void order_monitors(std::vector<MonitorEntry>& entries);

// Never fails: a monitor that cannot be described is left out, and a walk that
// stops part-way gives what it found.
std::vector<MonitorEntry> list_monitors(platform::Monitors& monitors);

// The reply of "get_monitors": a compact JSON array, keys in field order.
std::string monitors_to_json(const std::vector<MonitorEntry>& entries);

}  // namespace zorvane::windows
