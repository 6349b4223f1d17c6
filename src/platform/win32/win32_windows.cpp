/*
 * Lists the top-level windows, reads their state and acts on them, passing each handle straight to
 * Win32. Nothing is cached, so a window may vanish between two calls. Results that carry an error
 * tell such a failure apart; the plain ones fold it into false, zero or an empty text.
 */
#include <dwmapi.h>
#include <windows.h>

#include <climits>

#include "platform/win32/win32_desktop.hpp"
#include "platform/win32/win32_handles.hpp"

namespace zorvane::platform::win32 {

namespace {

// The list parameter carries the address of the caller's vector. Returning FALSE would end the
// enumeration early and make EnumWindows report failure.
BOOL CALLBACK collect_window(HWND window, LPARAM list) {
  reinterpret_cast<std::vector<WindowHandle>*>(list)->push_back(handle_value(window));
  return TRUE;
}

// A text the window hands out into a buffer of `capacity` units.
template <typename Read>
std::u16string read_units(std::size_t capacity, Read read) {
  if (capacity == 0) return {};
  // The Win32 calls take an int, and a larger capacity would turn negative in the cast.
  const int size = capacity > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(capacity);
  std::u16string buffer(static_cast<std::size_t>(size), u'\0');
  const int copied = read(reinterpret_cast<wchar_t*>(buffer.data()), size);
  // Capacity includes the terminator but the returned count does not: with capacity 6, "Settings"
  // comes back as the five units "Setti". Zero, for a failure or no text, gives an empty string.
  buffer.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
  return buffer;
}

}  // namespace

TopLevelWindows Win32Windows::top_level_windows() {
  TopLevelWindows out;
  out.handles.reserve(256);
  // Handles collected before a failure stay in the result beside it.
  if (!::EnumWindows(collect_window, reinterpret_cast<LPARAM>(&out.handles))) out.failure = last_win_error();
  return out;
}

bool Win32Windows::is_window(WindowHandle window) { return ::IsWindow(as_hwnd(window)) != FALSE; }

std::uint32_t Win32Windows::owning_process(WindowHandle window) {
  // Preset: the call leaves the id untouched for a window that has gone.
  DWORD process = 0;
  ::GetWindowThreadProcessId(as_hwnd(window), &process);
  return process;
}

WinResult<Rect> Win32Windows::window_rect(WindowHandle window) {
  RECT rect{};
  if (!::GetWindowRect(as_hwnd(window), &rect)) return last_win_error();
  return Rect{rect.left, rect.top, rect.right, rect.bottom};
}

std::uint64_t Win32Windows::extended_style(WindowHandle window) {
  // Narrowing first keeps a sign-extended style out of the upper half: 0xFFFFFFFF80000000 becomes
  // 0x80000000.
  return static_cast<std::uint32_t>(::GetWindowLongPtrW(as_hwnd(window), GWL_EXSTYLE));
}

// Nonzero means the window is cloaked: not on screen, though is_visible may still say true.
WinResult<std::uint32_t> Win32Windows::cloaked(WindowHandle window) {
  DWORD value = 0;
  const HRESULT result = ::DwmGetWindowAttribute(as_hwnd(window), DWMWA_CLOAKED, &value, sizeof(value));
  if (FAILED(result)) return hresult_error(result);
  return static_cast<std::uint32_t>(value);
}

bool Win32Windows::is_visible(WindowHandle window) { return ::IsWindowVisible(as_hwnd(window)) != FALSE; }

bool Win32Windows::is_minimised(WindowHandle window) { return ::IsIconic(as_hwnd(window)) != FALSE; }

bool Win32Windows::is_maximised(WindowHandle window) { return ::IsZoomed(as_hwnd(window)) != FALSE; }

std::uint32_t Win32Windows::dpi(WindowHandle window) { return ::GetDpiForWindow(as_hwnd(window)); }

// Leaves out the terminator, so title needs a capacity of at least this plus one.
std::int64_t Win32Windows::title_length(WindowHandle window) {
  return ::GetWindowTextLengthW(as_hwnd(window));
}

std::u16string Win32Windows::title(WindowHandle window, std::size_t capacity) {
  return read_units(
      capacity, [&](wchar_t* buffer, int size) { return ::GetWindowTextW(as_hwnd(window), buffer, size); });
}

std::u16string Win32Windows::class_name(WindowHandle window, std::size_t capacity) {
  return read_units(
      capacity, [&](wchar_t* buffer, int size) { return ::GetClassNameW(as_hwnd(window), buffer, size); });
}

bool Win32Windows::show(WindowHandle window, ShowCommand command) {
  // ShowWindow returns whether the window was visible before, not whether the command worked.
  return ::ShowWindow(as_hwnd(window), command == ShowCommand::restore ? SW_RESTORE : SW_MINIMIZE) != FALSE;
}

WinStatus Win32Windows::bring_to_top(WindowHandle window) {
  if (!::BringWindowToTop(as_hwnd(window))) return last_win_error();
  return {};
}

WinStatus Win32Windows::set_foreground(WindowHandle window) {
  // The foreground lock refuses without a last error: that is a denial.
  ::SetLastError(0);
  if (!::SetForegroundWindow(as_hwnd(window))) return last_error_or(win_code::access_denied);
  return {};
}

WindowHandle Win32Windows::foreground_window() { return handle_value(::GetForegroundWindow()); }

WinStatus Win32Windows::post_close(WindowHandle window) {
  // Success means only that the message was queued; the window may still ask its user or stay
  // open.
  if (!::PostMessageW(as_hwnd(window), WM_CLOSE, 0, 0)) return last_win_error();
  return {};
}

WinStatus Win32Windows::set_position(WindowHandle window, std::int32_t x, std::int32_t y, std::int32_t width,
                                     std::int32_t height, PositionFlags flags) {
  UINT how = 0;
  if (flags.keep_z_order) how |= SWP_NOZORDER;
  if (flags.no_activate) how |= SWP_NOACTIVATE;
  if (flags.keep_size) how |= SWP_NOSIZE;
  if (flags.keep_position) how |= SWP_NOMOVE;
  // The null handle equals HWND_TOP, so without keep_z_order the window moves to the top.
  if (!::SetWindowPos(as_hwnd(window), nullptr, x, y, width, height, how)) return last_win_error();
  return {};
}

}  // namespace zorvane::platform::win32
