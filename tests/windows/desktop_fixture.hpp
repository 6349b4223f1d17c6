#pragma once

// Small scenarios for the simulated desktop and a PNG reader for icon checks.

#include <png.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/simulated_desktop.hpp"

namespace zorvane::windows::testing {

using platform::Rect;
using platform::sim::Scenario;
using platform::sim::SimIcon;
using platform::sim::SimMonitor;
using platform::sim::SimProcess;
using platform::sim::SimWindow;

inline SimMonitor monitor(platform::MonitorHandle handle, Rect bounds, bool primary, std::u16string device,
                          std::optional<Rect> work = std::nullopt) {
  SimMonitor m;
  m.handle = handle;
  m.info.bounds = bounds;
  m.info.work_area = work.value_or(Rect{bounds.left, bounds.top, bounds.right, bounds.bottom - 40});
  m.info.primary = primary;
  m.info.device_name = std::move(device);
  return m;
}

inline SimWindow app_window(platform::WindowHandle handle, std::uint32_t process, std::u16string title,
                            Rect bounds = Rect{100, 100, 900, 700}) {
  SimWindow w;
  w.handle = handle;
  w.process_id = process;
  w.title = std::move(title);
  w.bounds = bounds;
  return w;
}

// A desktop of one 1920 by 1080 primary monitor, the Tessal, and a process
// table with an editor and a browser.
inline Scenario base_scenario() {
  Scenario s;
  s.current_process_id = 4000;
  s.tessal = app_window(900, 4000, u"Zorvane", Rect{0, 0, 600, 600});
  s.monitors.push_back(monitor(1, Rect{0, 0, 1920, 1080}, true, u"\\\\.\\DISPLAY1"));
  s.processes = {{4000, u"C:\\Program Files\\Zorvane\\zorvane.exe"},
                 {100, u"C:\\Apps\\Editor.exe"},
                 {200, u"C:\\Apps\\browser.exe"},
                 {300, std::nullopt}};
  return s;
}

inline SimIcon solid_icon(std::u16string path, std::int32_t width, std::int32_t height,
                          std::vector<std::uint8_t> pixel = {10, 20, 30, 255}) {
  SimIcon icon;
  icon.path = std::move(path);
  icon.width = width;
  icon.height = height;
  for (std::int64_t i = 0; i < std::int64_t{width} * height; ++i)
    icon.bgra.insert(icon.bgra.end(), pixel.begin(), pixel.end());
  return icon;
}

struct DecodedPng {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

inline std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  if (text.size() % 4 != 0) return std::nullopt;
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    std::uint32_t n = 0;
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + static_cast<std::size_t>(k)];
      if (c == '=') {
        ++pad;
        n <<= 6;
        continue;
      }
      const int v = value(c);
      if (v < 0 || pad > 0) return std::nullopt;
      n = (n << 6) | static_cast<std::uint32_t>(v);
    }
    out.push_back(static_cast<std::uint8_t>(n >> 16));
    if (pad < 2) out.push_back(static_cast<std::uint8_t>(n >> 8));
    if (pad < 1) out.push_back(static_cast<std::uint8_t>(n));
  }
  return out;
}

inline std::optional<DecodedPng> decode_png(const std::vector<std::uint8_t>& bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
  image.format = PNG_FORMAT_RGBA;
  DecodedPng out;
  out.width = image.width;
  out.height = image.height;
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) return std::nullopt;
  return out;
}

inline std::optional<DecodedPng> decode_data_url(const std::string& url) {
  const std::string prefix = "data:image/png;base64,";
  if (url.rfind(prefix, 0) != 0) return std::nullopt;
  auto bytes = base64_decode(std::string_view(url).substr(prefix.size()));
  if (!bytes) return std::nullopt;
  return decode_png(*bytes);
}

}  // namespace zorvane::windows::testing
