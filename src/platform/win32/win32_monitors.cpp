/*
 * Answers the desktop's monitors, the placement and device name of one of them, and the cursor's
 * position. The walk hands out handles as integers, and monitor_info() turns such an integer back
 * into a handle for its query.
 */
#include <windows.h>

#include "platform/win32/win32_desktop.hpp"
#include "platform/win32/win32_handles.hpp"

namespace zorvane::platform::win32 {

namespace {

BOOL CALLBACK collect_monitor(HMONITOR monitor, HDC, LPRECT, LPARAM list) {
  reinterpret_cast<std::vector<MonitorHandle>*>(list)->push_back(handle_value(monitor));
  return TRUE;
}

Rect rect_of(const RECT& rect) { return Rect{rect.left, rect.top, rect.right, rect.bottom}; }

}  // namespace

MonitorWalk Win32Monitors::monitors() {
  MonitorWalk walk;
  // The callback runs inside this call and appends to walk.handles, so after a failure the walk
  // still carries the handles gathered up to then.
  if (!::EnumDisplayMonitors(nullptr, nullptr, collect_monitor, reinterpret_cast<LPARAM>(&walk.handles)))
    walk.failure = last_win_error();
  return walk;
}

WinResult<MonitorInfo> Win32Monitors::monitor_info(MonitorHandle monitor) {
  MONITORINFOEXW info{};
  // The size tells GetMonitorInfoW that this is the longer structure, the one with room for
  // szDevice.
  info.cbSize = sizeof(info);
  if (!::GetMonitorInfoW(as_handle<HMONITOR>(monitor), &info)) return last_error_or(win_code::invalid_handle);
  MonitorInfo out;
  out.bounds = rect_of(info.rcMonitor);
  out.work_area = rect_of(info.rcWork);
  out.primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
  // The name fills all 32 units when it has no NUL.
  std::size_t length = 0;
  while (length < CCHDEVICENAME && info.szDevice[length] != L'\0') ++length;
  out.device_name.assign(reinterpret_cast<const char16_t*>(info.szDevice), length);
  return out;
}

WinResult<Point> Win32Cursor::cursor_position() {
  POINT point{};
  if (!::GetCursorPos(&point)) return last_win_error();
  return Point{point.x, point.y};
}

}  // namespace zorvane::platform::win32
