/*
 * Opens an existing registry key for writing and sets or deletes values in it. open_key() hands
 * the opened key to a Win32RegistryKey, whose owner closes it by destroying the object. Failures
 * come from the code each call returns, not from the thread's last error.
 */
#include <windows.h>

#include "platform/win32/wide_text.hpp"
#include "platform/win32/win32_desktop.hpp"
#include "platform/win32/win32_handles.hpp"

namespace zorvane::platform::win32 {

namespace {

WinStatus status_of(LSTATUS code) {
  if (code != ERROR_SUCCESS) return system_win_error(static_cast<std::uint32_t>(code));
  return {};
}

// Owns its HKEY and closes it once; a copy would close the same key twice, so copying is deleted.
class Win32RegistryKey final : public RegistryKey {
 public:
  explicit Win32RegistryKey(HKEY key) : key_(key) {}
  ~Win32RegistryKey() override { ::RegCloseKey(key_); }
  Win32RegistryKey(const Win32RegistryKey&) = delete;
  Win32RegistryKey& operator=(const Win32RegistryKey&) = delete;

  WinStatus set_text(const std::u16string& name, const std::u16string& value) override {
    // REG_SZ data is stored with its terminating NUL.
    const std::wstring data = wide(value);
    // The size is in bytes and counts the NUL: "abc" is (3 + 1) * 2 = 8 bytes.
    return status_of(::RegSetValueExW(key_, wide(name).c_str(), 0, REG_SZ,
                                      reinterpret_cast<const BYTE*>(data.c_str()),
                                      static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))));
  }

  WinStatus set_binary(const std::u16string& name, const std::vector<std::uint8_t>& value) override {
    return status_of(::RegSetValueExW(key_, wide(name).c_str(), 0, REG_BINARY, value.data(),
                                      static_cast<DWORD>(value.size())));
  }

  // Deleting a value that is not there answers an error too, so a caller that only wants it gone
  // has to accept that code.
  WinStatus delete_value(const std::u16string& name) override {
    return status_of(::RegDeleteValueW(key_, wide(name).c_str()));
  }

 private:
  HKEY key_;
};

}  // namespace

WinResult<std::unique_ptr<RegistryKey>> Win32Registry::open_key(RegistryRoot root,
                                                                const std::u16string& key) {
  HKEY base = root == RegistryRoot::current_user ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
  HKEY opened = nullptr;
  // KEY_SET_VALUE covers setting and deleting values but not reading them. A missing key is an
  // error here, as RegOpenKeyExW creates nothing.
  const LSTATUS code = ::RegOpenKeyExW(base, wide(key).c_str(), 0, KEY_SET_VALUE, &opened);
  if (code != ERROR_SUCCESS) return system_win_error(static_cast<std::uint32_t>(code));
  return std::unique_ptr<RegistryKey>(std::make_unique<Win32RegistryKey>(opened));
}

}  // namespace zorvane::platform::win32
