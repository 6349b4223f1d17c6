// The simulated desktop's DWM thumbnails.

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/sim/simulated_desktop.hpp"
#include "platform/sim/simulated_internals.hpp"

namespace zorvane::platform::sim {

// Keeps a list of thumbnails, each tying a destination window to a source window. Registering
// checks both windows and returns the handle that updating and unregistering look up later.
// Successful registrations and removals, but not updates, are also written to a log file when the
// scenario names one.
WinResult<ThumbnailHandle> SimulatedDesktop::register_thumbnail(WindowHandle destination,
                                                                WindowHandle source) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("register_thumbnail", decimal(destination) + "," + decimal(source))) return *fault;
  const SimWindow* dest = find(destination);
  const SimWindow* src = find(source);
  if (dest == nullptr || src == nullptr || destination == source)
    return win_error(win_code::invalid_parameter);
  // Only the source can refuse; the destination's own flags are not consulted.
  if (src->refuses_thumbnail || src->elevated) return win_error(win_code::access_denied);
  // The properties stay empty until the first update.
  SimThumbnail thumbnail{++next_thumbnail_, destination, source, std::nullopt};
  thumbnails_.push_back(thumbnail);
  append_thumbnail_log("register", thumbnail.handle);
  return thumbnail.handle;
}

WinStatus SimulatedDesktop::update_thumbnail(ThumbnailHandle thumbnail,
                                             const ThumbnailProperties& properties) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("update_thumbnail", thumbnail)) return *fault;
  for (auto& candidate : thumbnails_) {
    if (candidate.handle != thumbnail) continue;
    // The source is looked up again because it may have gone since registration.
    if (find(candidate.source) == nullptr) return win_error(win_code::invalid_window_handle);
    candidate.properties = properties;
    return {};
  }
  return win_error(win_code::invalid_handle);
}

WinStatus SimulatedDesktop::unregister_thumbnail(ThumbnailHandle thumbnail) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("unregister_thumbnail", thumbnail)) return *fault;
  const auto removed =
      std::erase_if(thumbnails_, [&](const SimThumbnail& t) { return t.handle == thumbnail; });
  // A second removal of the same handle ends here, before anything is logged.
  if (removed == 0) return win_error(win_code::invalid_handle);
  append_thumbnail_log("unregister", thumbnail);
  return {};
}

void SimulatedDesktop::append_thumbnail_log(const char* operation, ThumbnailHandle thumbnail) const {
  if (!scenario_.thumbnail_log) return;
  const nlohmann::ordered_json line{{"operation", operation}, {"thumbnail", thumbnail}};
  // The stream is a temporary, so the file is closed after each line and a reader can see it at
  // once. Handle 7 gives {"operation":"register","thumbnail":7}.
  std::ofstream(*scenario_.thumbnail_log, std::ios::app) << line.dump() << '\n';
}

}  // namespace zorvane::platform::sim
