/*
 * Builds a Win32 icon from RGBA pixels and owns the resulting handle. The pixels are copied into a
 * 32-bit bitmap, which is joined with a mask into an icon; both bitmaps are deleted again whether
 * or not that worked. IconHandle destroys its icon when it is destroyed or assigned another.
 */
#include "shell/win32/icon.hpp"

#include "platform/win32/system_error_text.hpp"

namespace zorvane::shell::win32 {

IconHandle& IconHandle::operator=(IconHandle&& other) noexcept {
  // Without this test, assigning a handle to itself would destroy the icon it is meant to keep.
  if (this != &other) {
    if (icon_ != nullptr) ::DestroyIcon(icon_);
    icon_ = other.icon_;
    other.icon_ = nullptr;
  }
  return *this;
}

IconHandle::~IconHandle() {
  if (icon_ != nullptr) ::DestroyIcon(icon_);
}

Result<IconHandle> make_icon(const Icon& icon) {
  // The size must match exactly, since the copy below runs over the whole buffer: 16 by 16 pixels
  // need 1024 bytes. The side limit also keeps the casts to signed types in range.
  if (icon.width == 0 || icon.height == 0 || icon.width > 1024 || icon.height > 1024 ||
      icon.rgba.size() != std::size_t{icon.width} * icon.height * 4)
    return make_error("the window icon is empty");
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = static_cast<LONG>(icon.width);
  // A negative height keeps the rows top first, as the manifest holds them.
  header.bV5Height = -static_cast<LONG>(icon.height);
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC screen = ::GetDC(nullptr);
  HBITMAP colour = ::CreateDIBSection(screen, reinterpret_cast<const BITMAPINFO*>(&header), DIB_RGB_COLORS,
                                      &bits, nullptr, 0);
  ::ReleaseDC(nullptr, screen);
  if (colour == nullptr || bits == nullptr)
    return make_error("the icon's bitmap: " + platform::win32::last_win_error().message);
  auto* pixels = static_cast<std::uint8_t*>(bits);
  // The masks above put blue in the lowest byte, so red and blue change places: 10, 20, 30, 255 is
  // stored as 30, 20, 10, 255. Rows of 32-bit pixels have no padding, so one running index fits
  // both buffers.
  for (std::size_t i = 0; i < icon.rgba.size(); i += 4) {
    pixels[i + 0] = icon.rgba[i + 2];
    pixels[i + 1] = icon.rgba[i + 1];
    pixels[i + 2] = icon.rgba[i + 0];
    pixels[i + 3] = icon.rgba[i + 3];
  }
  // With an alpha channel the mask is not drawn, but an icon needs one.
  HBITMAP mask = ::CreateBitmap(static_cast<int>(icon.width), static_cast<int>(icon.height), 1, 1, nullptr);
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = colour;
  info.hbmMask = mask;
  HICON handle = mask != nullptr ? ::CreateIconIndirect(&info) : nullptr;
  // Read before the bitmaps are deleted, as those calls could overwrite the last error.
  // CreateIconIndirect copies both bitmaps, so the icon does not need them afterwards.
  const auto failure = platform::win32::last_win_error();
  ::DeleteObject(colour);
  if (mask != nullptr) ::DeleteObject(mask);
  if (handle == nullptr) return make_error("the icon: " + failure.message);
  return IconHandle(handle);
}

}  // namespace zorvane::shell::win32
