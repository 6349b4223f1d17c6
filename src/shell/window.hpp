#pragma once

// Window types and the operations the shell offers on a window.

#include <cstdint>
#include <string>

#include "common/result.hpp"

namespace zorvane::shell {

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PhysicalSize&, const PhysicalSize&) = default;
};

struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const PhysicalPosition&, const PhysicalPosition&) = default;
};

// The platform's handle of a window (a pointer-sized integer: a Win32 HWND,
// an X11 window id, or the simulated desktop's handle).
using NativeHandle = std::intptr_t;

// What a backend does to one real window. Every call is made on the main
// loop; each may fail with a message, which the core passes on unchanged.
class NativeWindow {
 public:
  virtual ~NativeWindow() = default;

  virtual Status show() = 0;
  virtual Status unminimize() = 0;
  virtual Status minimize() = 0;
  virtual Status set_size(PhysicalSize size) = 0;
  virtual Status set_position(PhysicalPosition position) = 0;
  virtual Status set_focus() = 0;
  // Begins a user move drag with the pointer (the page's drag regions).
  virtual Status start_dragging() = 0;
  virtual Status internal_toggle_maximize() = 0;

  virtual Result<bool> is_visible() = 0;
  virtual Result<bool> is_minimized() = 0;
  virtual Result<bool> is_focused() = 0;
  virtual Result<double> scale_factor() = 0;
  virtual Result<NativeHandle> native_handle() = 0;
};

// A close request of a window; the close goes ahead unless the handler
// prevents it.
class CloseRequest {
 public:
  void prevent_close() { prevented_ = true; }
  bool prevented() const { return prevented_; }

 private:
  bool prevented_ = false;
};

enum class WindowEventKind { moved, close_requested };

struct WindowEvent {
  WindowEventKind kind = WindowEventKind::moved;
  PhysicalPosition position;      // moved: the new top-left corner
  CloseRequest* close = nullptr;  // close_requested only
};

}  // namespace zorvane::shell
