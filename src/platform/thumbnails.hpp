#pragma once

// Compositor thumbnails: a live image of a source window drawn by the
// compositor into a rectangle of a destination window.

#include <cstdint>

#include "platform/win_error.hpp"
#include "platform/windows.hpp"

namespace zorvane::platform {

using ThumbnailHandle = std::int64_t;

struct ThumbnailProperties {
  Rect destination;  // in the destination window's client pixels
  std::uint8_t opacity = 255;
  bool visible = true;
  bool source_client_area_only = false;

  friend bool operator==(const ThumbnailProperties&, const ThumbnailProperties&) = default;
};

class Thumbnails {
 public:
  virtual ~Thumbnails() = default;

  virtual WinResult<ThumbnailHandle> register_thumbnail(WindowHandle destination, WindowHandle source) = 0;
  virtual WinStatus update_thumbnail(ThumbnailHandle thumbnail, const ThumbnailProperties& properties) = 0;
  virtual WinStatus unregister_thumbnail(ThumbnailHandle thumbnail) = 0;
};

}  // namespace zorvane::platform
