/*
 * Draws a live preview of one window inside another through the Desktop Window Manager.
 * Registering gives the handle that updating and unregistering take, and nothing shows until an
 * update has set a destination and made the preview visible. No handle is kept here, so the caller
 * must unregister it.
 */
#include <dwmapi.h>
#include <windows.h>

#include "platform/win32/win32_desktop.hpp"
#include "platform/win32/win32_handles.hpp"

namespace zorvane::platform::win32 {

WinResult<ThumbnailHandle> Win32Thumbnails::register_thumbnail(WindowHandle destination,
                                                               WindowHandle source) {
  HTHUMBNAIL thumbnail = nullptr;
  const HRESULT result = ::DwmRegisterThumbnail(as_hwnd(destination), as_hwnd(source), &thumbnail);
  if (FAILED(result)) return hresult_error(result);
  return handle_value(thumbnail);
}

WinStatus Win32Thumbnails::update_thumbnail(ThumbnailHandle thumbnail,
                                            const ThumbnailProperties& properties) {
  // The flags name the four fields filled in below, so an update replaces all four together.
  DWM_THUMBNAIL_PROPERTIES record{};
  // The source rectangle is left out: the whole source window is shown.
  record.dwFlags = DWM_TNP_RECTDESTINATION | DWM_TNP_OPACITY | DWM_TNP_VISIBLE | DWM_TNP_SOURCECLIENTAREAONLY;
  const Rect& to = properties.destination;
  // Edges, not a size: 10, 10, 210, 110 is an area 200 wide and 100 high.
  record.rcDestination = RECT{to.left, to.top, to.right, to.bottom};
  record.opacity = properties.opacity;
  record.fVisible = properties.visible ? TRUE : FALSE;
  record.fSourceClientAreaOnly = properties.source_client_area_only ? TRUE : FALSE;
  const HRESULT result = ::DwmUpdateThumbnailProperties(as_handle<HTHUMBNAIL>(thumbnail), &record);
  if (FAILED(result)) return hresult_error(result);
  return {};
}

WinStatus Win32Thumbnails::unregister_thumbnail(ThumbnailHandle thumbnail) {
  const HRESULT result = ::DwmUnregisterThumbnail(as_handle<HTHUMBNAIL>(thumbnail));
  if (FAILED(result)) return hresult_error(result);
  return {};
}

}  // namespace zorvane::platform::win32
