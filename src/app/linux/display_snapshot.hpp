#pragma once

// The real display's monitors and pointer for a simulated desktop whose
// windows and placement may be asked for on any thread, while the display
// itself may only be read on the main loop's thread. The monitors are kept as
// a snapshot that the main loop refreshes when the display reports a change;
// a pointer reading from another thread is posted to the main loop and waited
// for, with a bound so that a loop that has ended cannot hang the caller.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/sim/simulated_desktop.hpp"

namespace zorvane::app {

struct DisplayReaders {
  // Both run on the main thread only.
  std::function<std::vector<platform::sim::SimMonitor>()> monitors;
  std::function<std::optional<platform::Point>()> pointer;
};

// Queues a task for the main loop; false when the loop has ended.
using MainLoopPoster = std::function<bool(std::function<void()>)>;

inline constexpr std::chrono::milliseconds kPointerQueryLimit{1000};

class DisplaySnapshot : public std::enable_shared_from_this<DisplaySnapshot> {
 public:
  // Must be made on the main thread; it reads the monitors once at once.
  static std::shared_ptr<DisplaySnapshot> create(DisplayReaders readers);

  // Main thread: reads the monitors again (the display reported a change).
  void refresh();
  // Once the main loop can take tasks; until then other threads get no pointer.
  void set_poster(MainLoopPoster poster);

  // Any thread; the monitors never call the display.
  std::vector<platform::sim::SimMonitor> monitors() const;
  std::optional<platform::Point> pointer();

  // The snapshot as the simulated desktop's providers.
  void install(platform::sim::SimulatedDesktop& desktop);

 private:
  explicit DisplaySnapshot(DisplayReaders readers);

  DisplayReaders readers_;
  std::thread::id main_thread_;
  mutable std::mutex mutex_;
  std::vector<platform::sim::SimMonitor> monitors_;
  MainLoopPoster poster_;
};

}  // namespace zorvane::app
