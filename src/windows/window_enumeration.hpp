#pragma once

// The list of other applications' windows that a user would switch to, in the
// desktop's z-order, and the process queries it relies on.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/monitors.hpp"
#include "platform/processes.hpp"
#include "platform/shell_icons.hpp"
#include "platform/windows.hpp"
#include "windows/shell_icon_cache.hpp"
#include "windows/window_handle.hpp"

namespace zorvane::windows {

struct WindowEntry {
  std::string hwnd;
  std::string title;
  std::string executable;
  std::string processPath;
  std::uint32_t processId = 0;
  std::string monitorId;
  std::string monitorName;
  std::uint64_t monitorIndex = 0;
  bool minimized = false;
  bool maximized = false;
  std::optional<std::string> iconDataUrl;
  std::uint64_t zOrder = 0;
  bool operator==(const WindowEntry&) const = default;
};

struct WindowList {
  std::vector<WindowEntry> windows;
  bool fortniteRunning = false;
  double enumerationMs = 0;
};

// The services enumeration reads; all of them belong to one desktop.
struct EnumerationServices {
  platform::Windows& windows;
  platform::Monitors& monitors;
  platform::Processes& processes;
  platform::ShellIcons& icons;
  ShellIconCache& icon_cache;
};

inline constexpr std::int64_t kLongestTitleUnits = 32768;
inline constexpr std::string_view kGameClientFileName = "FortniteClient-Win64-Shipping.exe";

// The Win32 image path of the process, decoded; none when it cannot be read.
std::optional<std::string> process_image_path(platform::Processes& processes, std::uint32_t process_id);

// The last component under Windows path rules (either separator).
std::string path_file_name(std::string_view path);

bool is_fortnite_running(platform::Processes& processes);

// Never fails; the window `excluded` (which may be no_window) is left out,
// and so is every other window of this program's own process.
std::vector<WindowEntry> enumerate_windows(const EnumerationServices& services, WindowHandle excluded);

// The reply of "list_windows", keys in field order.
std::string window_list_to_json(const WindowList& list);

}  // namespace zorvane::windows
