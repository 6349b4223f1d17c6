/*
 * Turns the platform's monitor handles into a numbered list and that list into JSON. Each handle
 * that can be described becomes an entry with a provisional number; sorting then fixes the order,
 * and numbers and names are written again to match it. No state is kept between calls.
 */
#include "windows/monitor_list.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/unicode_units.hpp"
#include "windows/utf16_text.hpp"

namespace zorvane::windows {

namespace {

// Names count from one while indexes count from zero, so position 0 gives "Display 1". The escaped
// bytes are a middle dot in UTF-8.
std::string display_name(std::size_t position, bool primary) {
  std::string name = "Display " + std::to_string(position + 1);
  if (primary) name += " \xC2\xB7 Primary";
  return name;
}

// Differences are taken in 64 bits and narrowed, as the desktop's signed
// 32-bit arithmetic wraps.
std::int32_t extent(std::int32_t from, std::int32_t to) {
  // Unsigned subtraction wraps by definition, where signed overflow would be undefined. An edge
  // pair of -1920 and 0 gives 1920.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(to) - static_cast<std::uint32_t>(from));
}

}  // namespace

MonitorEntry collect_monitor(const platform::MonitorInfo& info, std::size_t already_listed) {
  MonitorEntry entry;
  // The name is cut at 32 units and then at its first NUL, so a name that fills the array without
  // a terminator is still bounded.
  entry.id = platform::utf8_from_units(up_to_nul(std::u16string_view(info.device_name).substr(0, 32)));
  entry.index = already_listed;
  entry.name = display_name(already_listed, false);
  entry.x = info.bounds.left;
  entry.y = info.bounds.top;
  entry.width = extent(info.bounds.left, info.bounds.right);
  entry.height = extent(info.bounds.top, info.bounds.bottom);
  entry.workX = info.work_area.left;
  entry.workY = info.work_area.top;
  entry.workWidth = extent(info.work_area.left, info.work_area.right);
  entry.workHeight = extent(info.work_area.top, info.work_area.bottom);
  entry.primary = info.primary;
  return entry;
}

void order_monitors(std::vector<MonitorEntry>& entries) {
  // Entries equal in all three keys, such as two screens at the same origin, keep the order of the
  // walk.
  std::stable_sort(entries.begin(), entries.end(), [](const MonitorEntry& a, const MonitorEntry& b) {
    if (a.primary != b.primary) return a.primary;
    if (a.x != b.x) return a.x < b.x;
    return a.y < b.y;
  });
  for (std::size_t p = 0; p < entries.size(); ++p) {
    entries[p].index = p;
    entries[p].name = display_name(p, entries[p].primary);
  }
}

std::vector<MonitorEntry> list_monitors(platform::Monitors& monitors) {
  std::vector<MonitorEntry> entries;
  const auto walk = monitors.monitors();
  for (const auto handle : walk.handles) {
    auto info = monitors.monitor_info(handle);
    if (!info) continue;
    // The current list size serves as the index, so a skipped monitor leaves no gap.
    entries.push_back(collect_monitor(info.value(), entries.size()));
  }
  order_monitors(entries);
  return entries;
}

std::string monitors_to_json(const std::vector<MonitorEntry>& entries) {
  // The ordered variant writes keys as inserted; the plain json type would sort them by name.
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const auto& m : entries) {
    nlohmann::ordered_json o;
    o["id"] = m.id;
    o["name"] = m.name;
    o["index"] = m.index;
    o["x"] = m.x;
    o["y"] = m.y;
    o["width"] = m.width;
    o["height"] = m.height;
    o["workX"] = m.workX;
    o["workY"] = m.workY;
    o["workWidth"] = m.workWidth;
    o["workHeight"] = m.workHeight;
    o["primary"] = m.primary;
    array.push_back(std::move(o));
  }
  return array.dump();
}

}  // namespace zorvane::windows
