/*
 * Keeps a monitor list that other threads can copy, and answers pointer queries by running the
 * reader on the thread that created the object. Other threads reach that reader through the
 * poster, so they get no position until set_poster has supplied one. One mutex guards both list
 * and poster.
 */
#include "app/linux/display_snapshot.hpp"

#include <condition_variable>

namespace zorvane::app {

// The constructing thread counts as the main thread, so create belongs on the thread that runs
// posted tasks.
DisplaySnapshot::DisplaySnapshot(DisplayReaders readers)
    : readers_(std::move(readers)), main_thread_(std::this_thread::get_id()) {}

std::shared_ptr<DisplaySnapshot> DisplaySnapshot::create(DisplayReaders readers) {
  std::shared_ptr<DisplaySnapshot> made(new DisplaySnapshot(std::move(readers)));
  made->refresh();
  return made;
}

void DisplaySnapshot::refresh() {
  // Read before locking, so a slow reader does not hold up monitors().
  auto read = readers_.monitors ? readers_.monitors() : std::vector<platform::sim::SimMonitor>{};
  std::lock_guard lock(mutex_);
  monitors_ = std::move(read);
}

void DisplaySnapshot::set_poster(MainLoopPoster poster) {
  std::lock_guard lock(mutex_);
  poster_ = std::move(poster);
}

std::vector<platform::sim::SimMonitor> DisplaySnapshot::monitors() const {
  std::lock_guard lock(mutex_);
  return monitors_;
}

std::optional<platform::Point> DisplaySnapshot::pointer() {
  if (!readers_.pointer) return std::nullopt;
  // Posting and waiting here would block the loop that must run the task.
  if (std::this_thread::get_id() == main_thread_) return readers_.pointer();
  MainLoopPoster poster;
  {
    std::lock_guard lock(mutex_);
    // Copied so that the poster is called without mutex_ held.
    poster = poster_;
  }
  if (!poster) return std::nullopt;
  // The answer outlives a caller that gave up waiting.
  struct Answer {
    std::mutex mutex;
    std::condition_variable ready;
    bool done = false;
    std::optional<platform::Point> point;
  };
  auto answer = std::make_shared<Answer>();
  auto self = shared_from_this();
  const bool posted = poster([self, answer] {
    auto point = self->readers_.pointer();
    std::lock_guard lock(answer->mutex);
    answer->point = point;
    answer->done = true;
    answer->ready.notify_all();
  });
  if (!posted) return std::nullopt;
  std::unique_lock lock(answer->mutex);
  // The predicate catches an answer that came before the wait began.
  if (!answer->ready.wait_for(lock, kPointerQueryLimit, [&] { return answer->done; })) return std::nullopt;
  return answer->point;
}

void DisplaySnapshot::install(platform::sim::SimulatedDesktop& desktop) {
  // The snapshot holds nothing of the desktop, so the providers may own it.
  auto self = shared_from_this();
  desktop.set_monitor_provider([self] { return self->monitors(); });
  desktop.set_cursor_provider([self] { return self->pointer(); });
}

}  // namespace zorvane::app
