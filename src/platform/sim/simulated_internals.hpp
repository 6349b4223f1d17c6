#pragma once

// What the simulated desktop's facility sources share: the call log's text of a
// value, the system's case-blind comparison of paths and names, and the state
// of shortcut presses being delivered.

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/sim/simulated_desktop.hpp"

namespace zorvane::platform::sim {

inline std::string decimal(std::int64_t value) { return std::to_string(value); }

// The log only needs a readable form; anything beyond ASCII becomes '?'.
inline std::string log_text(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t unit : text) out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
  return out;
}

inline char16_t fold_ascii(char16_t unit) {
  return (unit >= u'A' && unit <= u'Z') ? static_cast<char16_t>(unit + 32) : unit;
}

inline std::u16string folded(std::u16string_view text) {
  std::u16string out(text);
  for (auto& unit : out) unit = fold_ascii(unit);
  return out;
}

inline bool same_path(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (fold_ascii(a[i]) != fold_ascii(b[i])) return false;
  return true;
}

struct SimulatedDesktop::ShortcutDeliveries {
  struct Delivery {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::map<std::string, std::shared_ptr<HeldShortcut>> held;  // by combination key
  std::vector<Delivery> threads;
  std::size_t releasing = 0;  // releases asked for and not yet delivered
  bool stopping = false;
};

}  // namespace zorvane::platform::sim
