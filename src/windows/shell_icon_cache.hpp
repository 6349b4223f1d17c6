#pragma once

// The shell's large icon of a path as a PNG data URL, through the one
// process-wide cache shared by window enumeration and quick access.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/guarded.hpp"
#include "platform/shell_icons.hpp"

namespace zorvane::windows {

// Enough for every program of a crowded desktop (2,000 windows of as many
// programs stay warm) while still bounding memory.
inline constexpr std::size_t kShellIconCacheCapacity = 4096;
// A full cache drops this many of its least recently used entries at once, so
// that a sweep over new paths costs amortised constant time per path.
inline constexpr std::size_t kShellIconCacheEviction = kShellIconCacheCapacity / 4;
inline constexpr std::size_t kLongestIconPathBytes = 32767;
inline constexpr std::int32_t kLargestIconSide = 512;

// Failures are stored like successes, so a path that failed is not asked for
// again. A full cache makes room by dropping its least recently used quarter:
// the icons a user keeps seeing stay, however many others pass through.
class ShellIconCache {
 public:
  struct Entry {
    std::optional<std::string> data_url;
    // Stamped on every hit, under the shared lock as well.
    mutable std::atomic<std::uint64_t> last_used{0};
  };
  // Looked up by view, so that a hit needs no key of its own.
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
  };
  struct Entries {
    std::unordered_map<std::string, Entry, KeyHash, std::equal_to<>> map;
    mutable std::atomic<std::uint64_t> clock{0};

    void clear() { map.clear(); }
    std::size_t size() const { return map.size(); }
  };

  // Key present: its stored value (a data URL or none). Outer none: not cached,
  // or the lock is poisoned.
  std::optional<std::optional<std::string>> lookup(std::string_view key) const;
  void store(std::string_view key, std::optional<std::string> value);
  std::size_t size() const;

  // The lock itself, for tests that poison it.
  platform::Guarded<Entries>& guarded() { return entries_; }

 private:
  platform::Guarded<Entries> entries_;
};

// The program's one cache; created on first use and never destroyed.
ShellIconCache& process_shell_icon_cache();

// None for every failure (which is cached), and for an empty path or one over
// 32,767 UTF-8 bytes (which is not). The lock is never held across the shell
// and encoding work.
std::optional<std::string> shell_icon_data_url(platform::ShellIcons& icons, ShellIconCache& cache,
                                               std::string_view path);
std::optional<std::string> shell_icon_data_url(platform::ShellIcons& icons, std::string_view path);
// The same, with the cache key folded into `key_buffer`, which a caller asking
// for many paths keeps between calls.
std::optional<std::string> shell_icon_data_url(platform::ShellIcons& icons, ShellIconCache& cache,
                                               std::string_view path, std::string& key_buffer);

// The icon without the cache: the shell, the pixel read and the PNG encoding.
std::optional<std::string> load_shell_icon(platform::ShellIcons& icons, std::string_view path);

}  // namespace zorvane::windows
