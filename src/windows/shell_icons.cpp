/*
 * Turns a file path into a PNG data URL of its shell icon and remembers the outcome, failures
 * included. A request folds the path into a key and asks the cache; on a miss it loads the icon,
 * reads and encodes its pixels, and stores what came of it. The cache sits behind a read/write
 * lock. Once that lock is poisoned, look-ups miss and stores do nothing, so icons are loaded
 * afresh on each request.
 */
#include "windows/shell_icons.hpp"

#include <cstdlib>

#include "model/text_case.hpp"
#include "windows/icon_png.hpp"
#include "windows/utf16_text.hpp"

namespace zorvane::windows {

std::optional<std::optional<std::string>> ShellIconCache::lookup(const std::string& key) const {
  auto guard = entries_.read();
  if (guard.poisoned()) return std::nullopt;
  const auto found = guard->find(key);
  if (found == guard->end()) return std::nullopt;
  return found->second;
}

void ShellIconCache::store(const std::string& key, std::optional<std::string> value) {
  auto guard = entries_.write();
  if (guard.poisoned()) return;
  // Replacing a key that is already present adds no entry, so that case needs no room.
  if (guard->size() >= kShellIconCacheCapacity && guard->find(key) == guard->end()) guard->clear();
  (*guard)[key] = std::move(value);
}

std::size_t ShellIconCache::size() const {
  auto guard = entries_.read();
  return guard->size();
}

ShellIconCache& process_shell_icon_cache() {
  static auto* cache = new ShellIconCache();  // never destroyed: callers may run during exit
  return *cache;
}

std::optional<std::string> load_shell_icon(platform::ShellIcons& icons, std::string_view path) {
  auto loaded = icons.load_file_icon(utf16_from_utf8(path));
  if (!loaded || loaded->icon == 0) return std::nullopt;
  const platform::IconHandle icon = loaded->icon;
  std::optional<std::string> result;
  // Every way out below passes through the one release at the end.
  if (loaded->has_colour) {
    auto size = icons.colour_bitmap_size(icon);
    if (size) {
      // Widened before the sign is dropped: a bitmap's height may be negative for top-down rows,
      // and the magnitude of the lowest 32-bit value does not fit in 32 bits.
      const std::int64_t width = std::llabs(static_cast<std::int64_t>(size->width));
      const std::int64_t height = std::llabs(static_cast<std::int64_t>(size->height));
      if (width > 0 && height > 0 && width <= kLargestIconSide && height <= kLargestIconSide) {
        auto pixels = icons.read_colour_pixels(icon, static_cast<std::int32_t>(width),
                                               static_cast<std::int32_t>(height));
        // Four bytes per pixel, so a 32 by 32 icon must give exactly 4,096; a shorter or longer
        // read leaves the result empty.
        if (pixels && pixels->size() == static_cast<std::size_t>(width * height * 4)) {
          auto png = encode_rgba_png(rgba_from_bgra(pixels.value()), static_cast<std::uint32_t>(width),
                                     static_cast<std::uint32_t>(height));
          if (png) result = png_data_url(*png);
        }
      }
    }
  }
  icons.release_icon(icon);
  return result;
}

std::optional<std::string> shell_icon_data_url(platform::ShellIcons& icons, ShellIconCache& cache,
                                               std::string_view path) {
  if (path.empty() || path.size() > kLongestIconPathBytes) return std::nullopt;
  const std::string key = model::to_lower_full(path);
  if (auto cached = cache.lookup(key)) return *cached;
  // Two threads that miss on the same path may both get here; the later store then replaces the
  // earlier one.
  auto result = load_shell_icon(icons, path);
  cache.store(key, result);
  return result;
}

std::optional<std::string> shell_icon_data_url(platform::ShellIcons& icons, std::string_view path) {
  return shell_icon_data_url(icons, process_shell_icon_cache(), path);
}

}  // namespace zorvane::windows
