/*
 * Loads the icon the shell shows for a file and reads the size and pixels of its colour bitmap.
 * load_file_icon() records the icon's two bitmaps in open_, the readers look them up there by
 * handle, and release_icon() or the destructor frees them with the icon. mutex_ guards open_ in
 * these calls, though not in the destructor, so no other call may still be running then.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "platform/win32/win32_desktop.hpp"
#include "platform/win32/win32_handles.hpp"

namespace zorvane::platform::win32 {

namespace {

// Zero means the icon has no such bitmap, as with the colour one of a black-and-white icon.
void delete_bitmap(std::intptr_t bitmap) {
  if (bitmap != 0) ::DeleteObject(reinterpret_cast<HBITMAP>(bitmap));
}

}  // namespace

Win32ShellIcons::~Win32ShellIcons() {
  for (const auto& [icon, bitmaps] : open_) {
    delete_bitmap(bitmaps.colour);
    delete_bitmap(bitmaps.mask);
    ::DestroyIcon(as_handle<HICON>(icon));
  }
}

WinResult<LoadedIcon> Win32ShellIcons::load_file_icon(const std::u16string& path) {
  const std::wstring terminated(path.begin(), path.end());
  SHFILEINFOW info{};
  ::SetLastError(0);
  // The last error was cleared just before, so a refusal that sets none answers file_not_found and
  // not an older code.
  if (::SHGetFileInfoW(terminated.c_str(), 0, &info, sizeof(info), SHGFI_ICON) == 0 || info.hIcon == nullptr)
    return last_error_or(win_code::file_not_found);
  ICONINFO parts{};
  if (!::GetIconInfo(info.hIcon, &parts)) {
    const WinError failure = last_win_error();
    ::DestroyIcon(info.hIcon);
    return failure;
  }
  const IconHandle icon = handle_value(info.hIcon);
  // GetIconInfo creates both bitmaps for the caller, and destroying the icon does not delete them,
  // so they are kept beside it until the release.
  const Bitmaps bitmaps{reinterpret_cast<std::intptr_t>(parts.hbmColor),
                        reinterpret_cast<std::intptr_t>(parts.hbmMask)};
  {
    std::lock_guard lock(mutex_);
    open_[icon] = bitmaps;
  }
  return LoadedIcon{icon, bitmaps.colour != 0, bitmaps.mask != 0};
}

// Copies the pair out so the lock covers only the lookup; nullopt means the icon was not loaded
// here or is already released.
std::optional<Win32ShellIcons::Bitmaps> Win32ShellIcons::bitmaps_of(IconHandle icon) {
  std::lock_guard lock(mutex_);
  auto found = open_.find(icon);
  if (found == open_.end()) return std::nullopt;
  return found->second;
}

WinResult<IconBitmapSize> Win32ShellIcons::colour_bitmap_size(IconHandle icon) {
  const auto bitmaps = bitmaps_of(icon);
  if (!bitmaps || bitmaps->colour == 0) return win_error(win_code::invalid_handle);
  BITMAP description{};
  if (::GetObjectW(reinterpret_cast<HBITMAP>(bitmaps->colour), sizeof(description), &description) !=
      sizeof(description))
    return last_error_or(win_code::invalid_handle);
  return IconBitmapSize{description.bmWidth, description.bmHeight};
}

WinResult<std::vector<std::uint8_t>> Win32ShellIcons::read_colour_pixels(IconHandle icon, std::int32_t width,
                                                                         std::int32_t height) {
  const auto bitmaps = bitmaps_of(icon);
  if (!bitmaps || bitmaps->colour == 0) return win_error(win_code::invalid_handle);
  if (width <= 0 || height <= 0) return win_error(win_code::invalid_parameter);
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  format.bmiHeader.biWidth = width;
  format.bmiHeader.biHeight = -height;  // top-down: the first row at the top
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  // Four bytes a pixel, so rows need no padding: 32 by 32 takes 4096 bytes.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  HDC screen = ::GetDC(nullptr);
  if (screen == nullptr) return last_error_or(win_code::invalid_handle);
  const int rows = ::GetDIBits(screen, reinterpret_cast<HBITMAP>(bitmaps->colour), 0,
                               static_cast<UINT>(height), pixels.data(), &format, DIB_RGB_COLORS);
  // Read before ReleaseDC can change the last error. Fewer rows than asked for counts as a
  // failure, so no partly filled picture is returned.
  const WinError failure = rows == height ? WinError{} : last_error_or(win_code::invalid_parameter);
  ::ReleaseDC(nullptr, screen);
  if (rows != height) return failure;
  return pixels;
}

// The entry leaves open_ under the lock before anything is deleted, so later lookups no longer
// find the bitmaps and a second release does not delete them again.
void Win32ShellIcons::release_icon(IconHandle icon) {
  std::optional<Bitmaps> bitmaps;
  {
    std::lock_guard lock(mutex_);
    auto found = open_.find(icon);
    if (found != open_.end()) {
      bitmaps = found->second;
      open_.erase(found);
    }
  }
  if (bitmaps) {
    delete_bitmap(bitmaps->colour);
    delete_bitmap(bitmaps->mask);
  }
  ::DestroyIcon(as_handle<HICON>(icon));
}

}  // namespace zorvane::platform::win32
