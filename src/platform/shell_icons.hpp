#pragma once

// The shell's large icon of a file, read stage by stage so a caller can tell
// where it failed and release what it holds in order.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win_error.hpp"

namespace zorvane::platform {

using IconHandle = std::int64_t;

struct LoadedIcon {
  IconHandle icon = 0;
  // False for a monochrome icon, which has a mask but no colour bitmap.
  bool has_colour = false;
  bool has_mask = false;
};

struct IconBitmapSize {
  // As the bitmap description reports them; either may be negative.
  std::int32_t width = 0;
  std::int32_t height = 0;
};

class ShellIcons {
 public:
  virtual ~ShellIcons() = default;

  // The shell's large icon for the path (UTF-16, no terminating NUL needed).
  virtual WinResult<LoadedIcon> load_file_icon(const std::u16string& path) = 0;
  // The size of the icon's colour bitmap.
  virtual WinResult<IconBitmapSize> colour_bitmap_size(IconHandle icon) = 0;
  // The colour bitmap as top-down rows of 32-bit pixels, bytes B, G, R, A.
  // Fails when fewer than `height` rows could be read.
  virtual WinResult<std::vector<std::uint8_t>> read_colour_pixels(IconHandle icon, std::int32_t width,
                                                                  std::int32_t height) = 0;
  // Frees the icon with its bitmaps.
  virtual void release_icon(IconHandle icon) = 0;
};

}  // namespace zorvane::platform
