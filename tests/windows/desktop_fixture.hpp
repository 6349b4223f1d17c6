/*
 * Builds the pieces of a simulated desktop that the window, monitor and icon tests start from, and
 * turns icon data URLs back into pixels. The builders return plain values, so a test changes the
 * fields it cares about before it constructs the desktop. On the reading side a URL passes through
 * the prefix check, base64 and libpng, and a failure at one of these steps gives an empty
 * optional.
 */
#pragma once

// Small scenarios for the simulated desktop and a PNG reader for icon checks.

#include <png.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/base64.hpp"
#include "platform/sim/simulated_desktop.hpp"

namespace zorvane::windows::testing {

using platform::Rect;
using platform::sim::Scenario;
using platform::sim::SimIcon;
using platform::sim::SimMonitor;
using platform::sim::SimProcess;
using platform::sim::SimWindow;

// Without a work area, the bottom 40 rows are kept back as for a taskbar: bounds of 1920 by 1080
// leave a work area of 1920 by 1040.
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
  // The same id is given to the Tessal window below, so that window belongs to the current
  // process.
  s.current_process_id = 4000;
  s.tessal = app_window(900, 4000, u"Zorvane", Rect{0, 0, 600, 600});
  s.monitors.push_back(monitor(1, Rect{0, 0, 1920, 1080}, true, u"\\\\.\\DISPLAY1"));
  // Process 300 has no image path; tests use it for a program whose image cannot be read.
  s.processes = {{4000, u"C:\\Program Files\\Zorvane\\zorvane.exe"},
                 {100, u"C:\\Apps\\Editor.exe"},
                 {200, u"C:\\Apps\\browser.exe"},
                 {300, std::nullopt}};
  return s;
}

// `pixel` is in blue, green, red, alpha order and is repeated for each pixel. The product is taken
// in 64 bits and may come from two negative sizes: -8 by -8 still gives 64 pixels, while a zero
// side gives none.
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
  auto bytes = platform::base64_decode(text);
  if (!bytes) return std::nullopt;
  return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

// Follows libpng's simplified interface, where the order matters: the version is set before the
// read begins, and the format before the buffer is sized, because `PNG_IMAGE_SIZE` depends on it.
// With RGBA the result has 4 bytes per pixel, so 2 by 2 gives 16, whatever format the file was
// stored in.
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
  // Searching backwards from position 0 can match only at the very start, so this tests for a
  // prefix without scanning the rest of the URL.
  if (url.rfind(prefix, 0) != 0) return std::nullopt;
  auto bytes = base64_decode(std::string_view(url).substr(prefix.size()));
  if (!bytes) return std::nullopt;
  return decode_png(*bytes);
}

}  // namespace zorvane::windows::testing
