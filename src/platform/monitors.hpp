#pragma once

// The displays of the desktop, as the desktop enumerates and describes them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/win_error.hpp"
#include "platform/windows.hpp"

namespace zorvane::platform {

using MonitorHandle = std::int64_t;

struct MonitorInfo {
  Rect bounds;
  Rect work_area;  // the bounds less the taskbar and docked bars
  bool primary = false;
  // The device name as raw UTF-16 (at most 32 units, possibly without a NUL).
  std::u16string device_name;
};

// The handles of one walk over the monitors; a walk that fails part-way keeps
// what it found before.
struct MonitorWalk {
  std::vector<MonitorHandle> handles;
  std::optional<WinError> failure;
};

class Monitors {
 public:
  virtual ~Monitors() = default;

  // Every monitor, in the desktop's own order.
  virtual MonitorWalk monitors() = 0;
  virtual WinResult<MonitorInfo> monitor_info(MonitorHandle monitor) = 0;
};

}  // namespace zorvane::platform
