#include <windows.h>
// After windows.h, which they need.
#include <activation.h>
#include <roapi.h>
#include <winstring.h>

#include "platform/win32/win32_desktop.hpp"

namespace zorvane::platform::win32 {

namespace {

constexpr std::uint32_t kNotImplemented = 0x80004001u;  // E_NOTIMPL

// Asks the Runtime for the class's activation factory, through the one
// interface every factory has. A class the system lacks answers its own
// code; one that is there answers that this build cannot go further.
RuntimeAnswer ask_for_class(const wchar_t* class_name, std::size_t length) {
  HSTRING_HEADER header{};
  HSTRING name = nullptr;
  HRESULT result = ::WindowsCreateStringReference(class_name, static_cast<UINT32>(length), &header, &name);
  if (FAILED(result)) return {static_cast<std::uint32_t>(result), {}, 0};
  IActivationFactory* factory = nullptr;
  result = ::RoGetActivationFactory(name, __uuidof(IActivationFactory), reinterpret_cast<void**>(&factory));
  if (FAILED(result)) return {static_cast<std::uint32_t>(result), {}, 0};
  factory->Release();
  return {kNotImplemented, kRuntimeUnreachableText, 0};
}

template <std::size_t N>
RuntimeAnswer ask_for_class(const wchar_t (&class_name)[N]) {
  return ask_for_class(class_name, N - 1);
}

}  // namespace

SystemCallAnswer Win32DesktopSession::set_desktop_wallpaper(const std::u16string& path_with_nul,
                                                            std::uint32_t flags) {
  // The system reads up to the NUL: a text without one is never handed over.
  if (path_with_nul.empty() || path_with_nul.back() != u'\0') return {false, win_code::invalid_parameter};
  std::wstring path(path_with_nul.begin(), path_with_nul.end());
  ::SetLastError(0);
  if (::SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, path.data(), flags)) return {true, 0};
  return {false, static_cast<std::uint32_t>(::GetLastError())};
}

RuntimeAnswer Win32DesktopSession::runtime_initialize() {
  return {static_cast<std::uint32_t>(::RoInitialize(RO_INIT_MULTITHREADED)), {}, 0};
}

RuntimeAnswer Win32DesktopSession::storage_file_from_path(const std::u16string&) {
  return ask_for_class(L"Windows.Storage.StorageFile");
}

RuntimeAnswer Win32DesktopSession::await_storage_file(ComObject) {
  return {kNotImplemented, kRuntimeUnreachableText, 0};
}

RuntimeAnswer Win32DesktopSession::set_lock_screen_image_file(ComObject) {
  return ask_for_class(L"Windows.System.UserProfile.LockScreen");
}

RuntimeAnswer Win32DesktopSession::await_lock_screen_action(ComObject) {
  return {kNotImplemented, kRuntimeUnreachableText, 0};
}

void Win32DesktopSession::release_runtime_object(ComObject object) {
  if (object != 0) reinterpret_cast<IUnknown*>(static_cast<std::uintptr_t>(object))->Release();
}

void Win32DesktopSession::runtime_uninitialize() { ::RoUninitialize(); }

}  // namespace zorvane::platform::win32
