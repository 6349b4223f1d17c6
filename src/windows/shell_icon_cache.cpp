/*
 * Answers a path's shell icon as a PNG data URL, through a bounded cache keyed by the lower-cased
 * path. A miss loads the icon, reads its pixels, encodes them and stores the outcome, and a failed
 * load is stored too, so it is not tried again while its entry lasts. Recency is a counter that
 * lookups and stores both advance, and eviction drops the entries with the lowest stamps.
 */
#include "windows/shell_icon_cache.hpp"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/unicode_units.hpp"
#include "windows/icon_png.hpp"
#include "windows/utf16_text.hpp"

namespace zorvane::windows {

// The outer optional tells whether the key is cached, the inner one whether that path has an icon.
// A poisoned lock counts as a miss.
std::optional<std::optional<std::string>> ShellIconCache::lookup(std::string_view key) const {
  auto guard = entries_.read();
  if (guard.poisoned()) return std::nullopt;
  const auto found = guard->map.find(key);
  if (found == guard->map.end()) return std::nullopt;
  // The stamp is atomic, so it can be renewed under the shared read lock. fetch_add gives the old
  // value, hence the added one: a clock at 41 stamps 42.
  found->second.last_used.store(guard->clock.fetch_add(1, std::memory_order_relaxed) + 1,
                                std::memory_order_relaxed);
  return found->second.data_url;
}

namespace {

void drop_least_recently_used(ShellIconCache::Entries& entries, std::size_t count) {
  using Iterator = decltype(entries.map)::iterator;
  std::vector<std::pair<std::uint64_t, Iterator>> by_use;
  by_use.reserve(entries.map.size());
  for (auto it = entries.map.begin(); it != entries.map.end(); ++it) {
    by_use.emplace_back(it->second.last_used.load(std::memory_order_relaxed), it);
  }
  count = std::min(count, by_use.size());
  // Only the split matters, not a full sort: the count oldest entries end up in front, in no
  // particular order. A count equal to the size passes the end iterator, which nth_element
  // accepts.
  std::nth_element(by_use.begin(), by_use.begin() + static_cast<std::ptrdiff_t>(count), by_use.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < count; ++i) entries.map.erase(by_use[i].second);
}

}  // namespace

void ShellIconCache::store(std::string_view key, std::optional<std::string> value) {
  auto guard = entries_.write();
  if (guard.poisoned()) return;
  auto found = guard->map.find(key);
  if (found == guard->map.end()) {
    // Eviction runs only for a new key, before it is inserted, so the newcomer cannot be among
    // those dropped; replacing a value never evicts.
    if (guard->map.size() >= kShellIconCacheCapacity)
      drop_least_recently_used(*guard, kShellIconCacheEviction);
    found = guard->map.try_emplace(std::string(key)).first;
  }
  found->second.data_url = std::move(value);
  found->second.last_used.store(guard->clock.fetch_add(1, std::memory_order_relaxed) + 1,
                                std::memory_order_relaxed);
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
  auto loaded = icons.load_file_icon(platform::units_from_utf8(path));
  if (!loaded || loaded->icon == 0) return std::nullopt;
  const platform::IconHandle icon = loaded->icon;
  std::optional<std::string> result;
  // Every way out below passes through the one release at the end.
  if (loaded->has_colour) {
    auto size = icons.colour_bitmap_size(icon);
    if (size) {
      // Widening to 64 bits before taking the absolute value lets even the lowest 32-bit number be
      // negated. A negative height is thus treated as its magnitude.
      const std::int64_t width = std::llabs(static_cast<std::int64_t>(size->width));
      const std::int64_t height = std::llabs(static_cast<std::int64_t>(size->height));
      if (width > 0 && height > 0 && width <= kLargestIconSide && height <= kLargestIconSide) {
        auto pixels = icons.read_colour_pixels(icon, static_cast<std::int32_t>(width),
                                               static_cast<std::int32_t>(height));
        // Four bytes per pixel are expected, so a 32 by 32 icon must give exactly 4096; any other
        // size yields no icon.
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
                                               std::string_view path, std::string& key_buffer) {
  if (path.empty() || path.size() > kLongestIconPathBytes) return std::nullopt;
  key_buffer.clear();
  append_lower_full(key_buffer, path);
  // A cached "no icon" also enters this branch, and returns nullopt without asking the shell.
  if (auto cached = cache.lookup(key_buffer)) return std::move(*cached);
  // No cache lock is held while loading, so two threads that miss the same key may both load it,
  // and the later store replaces the earlier.
  auto result = load_shell_icon(icons, path);
  cache.store(key_buffer, result);
  return result;
}

std::optional<std::string> shell_icon_data_url(platform::ShellIcons& icons, ShellIconCache& cache,
                                               std::string_view path) {
  std::string key;
  return shell_icon_data_url(icons, cache, path, key);
}

std::optional<std::string> shell_icon_data_url(platform::ShellIcons& icons, std::string_view path) {
  return shell_icon_data_url(icons, process_shell_icon_cache(), path);
}

}  // namespace zorvane::windows
