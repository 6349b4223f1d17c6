// The simulated desktop's shell icons, one per path.

#include <string>

#include "platform/sim/simulated_desktop.hpp"
#include "platform/sim/simulated_internals.hpp"

namespace zorvane::platform::sim {

// Hands out handles to the scenario's icons and answers size and pixel reads through them. Each
// load makes a new handle, even for a path already loaded, and open_icons_ ties it to an icon
// until release_icon drops it. The pixel read accepts only the absolute values of the size that
// colour_bitmap_size reports.
WinResult<LoadedIcon> SimulatedDesktop::load_file_icon(const std::u16string& path) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("load_file_icon", log_text(path))) return *fault;
  for (std::size_t i = 0; i < scenario_.icons.size(); ++i) {
    const SimIcon& icon = scenario_.icons[i];
    if (!same_path(icon.path, path)) continue;
    const IconHandle handle = ++next_icon_;
    // Stores an index, so the scenario's icons must not be reordered or removed while handles are
    // open.
    open_icons_[handle] = OpenIcon{i};
    return LoadedIcon{handle, icon.has_colour, icon.has_mask};
  }
  return win_error(win_code::file_not_found);
}

WinResult<IconBitmapSize> SimulatedDesktop::colour_bitmap_size(IconHandle icon) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("colour_bitmap_size", icon)) return *fault;
  auto it = open_icons_.find(icon);
  if (it == open_icons_.end()) return win_error(win_code::invalid_handle);
  const SimIcon& data = scenario_.icons[it->second.icon_index];
  if (!data.has_colour) return win_error(win_code::invalid_handle);
  // The sizes keep their sign: a height of -16 is reported as -16, but the pixel read expects 16.
  return IconBitmapSize{data.width, data.height};
}

WinResult<std::vector<std::uint8_t>> SimulatedDesktop::read_colour_pixels(IconHandle icon, std::int32_t width,
                                                                          std::int32_t height) {
  std::lock_guard lock(mutex_);
  if (auto fault = enter("read_colour_pixels", icon)) return *fault;
  auto it = open_icons_.find(icon);
  if (it == open_icons_.end()) return win_error(win_code::invalid_handle);
  const SimIcon& data = scenario_.icons[it->second.icon_index];
  if (!data.has_colour || width <= 0 || height <= 0 || width != std::abs(data.width) ||
      height != std::abs(data.height))
    return win_error(win_code::invalid_parameter);
  // Four bytes per pixel, so 16 by 16 needs 1024. Widening before the multiplication keeps it out
  // of 32-bit arithmetic.
  const std::size_t wanted = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  // Rows the icon does not have make the read come up short.
  if (data.bgra.size() < wanted) return win_error(win_code::invalid_parameter);
  return std::vector<std::uint8_t>(data.bgra.begin(),
                                   data.bgra.begin() + static_cast<std::ptrdiff_t>(wanted));
}

void SimulatedDesktop::release_icon(IconHandle icon) {
  std::lock_guard lock(mutex_);
  (void)enter("release_icon", icon);
  // Runs whatever enter() answered; an unknown handle changes nothing.
  open_icons_.erase(icon);
}

}  // namespace zorvane::platform::sim
