#pragma once

// Top-level windows of the desktop: what the window switcher reads about them
// and the few things it does to them. Each function maps onto one desktop call,
// so a native adapter stays a line or two per function.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/win_error.hpp"

namespace zorvane::platform {

// A window's handle value as a signed pointer-sized integer. Any value may
// occur, negative and very large ones included; 0 is "no window".
using WindowHandle = std::int64_t;
inline constexpr WindowHandle no_window = 0;

struct Rect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;

  friend bool operator==(const Rect&, const Rect&) = default;
};

// Extended-style bits, with the desktop's own values.
namespace ex_style {
inline constexpr std::uint64_t topmost = 0x00000008;
inline constexpr std::uint64_t tool_window = 0x00000080;
inline constexpr std::uint64_t app_window = 0x00040000;
inline constexpr std::uint64_t no_activate = 0x08000000;
}  // namespace ex_style

enum class ShowCommand { restore, minimise };

struct PositionFlags {
  bool keep_z_order = false;  // the window keeps its place among the others
  bool no_activate = false;
  bool keep_size = false;
  bool keep_position = false;
};

// The handles collected by a walk of the top-level windows; when the walk
// fails part-way, `failure` says why and `handles` holds what came before.
struct TopLevelWindows {
  std::vector<WindowHandle> handles;
  std::optional<WinError> failure;
};

class Windows {
 public:
  virtual ~Windows() = default;

  // Every top-level window in z-order, topmost first.
  virtual TopLevelWindows top_level_windows() = 0;
  // False for a handle no live window has.
  virtual bool is_window(WindowHandle window) = 0;
  // The owning process id; 0 when there is none or the window is gone.
  virtual std::uint32_t owning_process(WindowHandle window) = 0;
  // The outer rectangle in screen pixels.
  virtual WinResult<Rect> window_rect(WindowHandle window) = 0;
  // The extended-style bits; 0 for a window that is gone.
  virtual std::uint64_t extended_style(WindowHandle window) = 0;
  // The compositor's cloaked value; non-zero when hidden by it for any reason.
  virtual WinResult<std::uint32_t> cloaked(WindowHandle window) = 0;
  virtual bool is_visible(WindowHandle window) = 0;
  virtual bool is_minimised(WindowHandle window) = 0;
  virtual bool is_maximised(WindowHandle window) = 0;
  // Dots per inch of the window's monitor as the window sees it; 0 on failure.
  virtual std::uint32_t dpi(WindowHandle window) = 0;
  // Length of the title in UTF-16 units, as the desktop reports it (it may be
  // 0 or negative for failures).
  virtual std::int64_t title_length(WindowHandle window) = 0;
  // The title as raw UTF-16 into a buffer of `capacity` units: at most
  // capacity - 1 units come back. Empty on failure.
  virtual std::u16string title(WindowHandle window, std::size_t capacity) = 0;
  // The class name, raw UTF-16, into a buffer of `capacity` units.
  virtual std::u16string class_name(WindowHandle window, std::size_t capacity) = 0;

  // Changes the show state; returns whether the window was visible before
  // (the desktop's own answer, not a success flag).
  virtual bool show(WindowHandle window, ShowCommand command) = 0;
  // Raises the window to the top of the z-order.
  virtual WinStatus bring_to_top(WindowHandle window) = 0;
  // Makes it the foreground window; the desktop may refuse.
  virtual WinStatus set_foreground(WindowHandle window) = 0;
  // The foreground window, or no_window.
  virtual WindowHandle foreground_window() = 0;
  // Posts a close request (it does not wait for the application).
  virtual WinStatus post_close(WindowHandle window) = 0;
  // Moves and sizes the window in screen pixels.
  virtual WinStatus set_position(WindowHandle window, std::int32_t x, std::int32_t y, std::int32_t width,
                                 std::int32_t height, PositionFlags flags) = 0;
};

}  // namespace zorvane::platform
