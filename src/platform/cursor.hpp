#pragma once

#include <cstdint>

#include "platform/win_error.hpp"

namespace zorvane::platform {

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;

  friend bool operator==(const Point&, const Point&) = default;
};

class Cursor {
 public:
  virtual ~Cursor() = default;
  // The pointer's position in virtual-screen pixels.
  virtual WinResult<Point> cursor_position() = 0;
};

}  // namespace zorvane::platform
