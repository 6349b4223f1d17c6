#include "lib/core/managed_states.hpp"

namespace zorvane::lib {

void VisibilityTraceRing::push(VisibilityTraceEntry entry) {
  // Dropping the oldest first keeps the ring inside its reserved room.
  if (entries_.size() >= kVisibilityTraceCapacity) entries_.erase(entries_.begin());
  entries_.push_back(std::move(entry));
}

}  // namespace zorvane::lib
