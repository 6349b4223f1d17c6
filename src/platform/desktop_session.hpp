#pragma once

// The desktop background and the lock-screen personalisation, as the system
// calls hand them out: the background setter answers the BOOL and the calling
// thread's last error, and each Windows Runtime stage of the lock-screen
// change answers its own HRESULT, so every one of them can fail on its own.

#include <cstdint>
#include <string>

#include "platform/audio_endpoint.hpp"

namespace zorvane::platform {

// SPIF_UPDATEINIFILE | SPIF_SENDCHANGE.
inline constexpr std::uint32_t kStoreAndBroadcast = 3;

struct SystemCallAnswer {
  bool succeeded = false;
  std::uint32_t last_error = 0;  // meaningful only when the call failed
};

// A Windows Runtime failure: the HRESULT and the description the failing call
// supplied through its error object (empty when it gave none).
struct RuntimeAnswer {
  std::uint32_t hresult = 0;
  std::string description;
  ComObject object = 0;
};

class DesktopSession {
 public:
  virtual ~DesktopSession() = default;

  // SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, path, flags); the path is
  // handed over with its terminating NUL.
  virtual SystemCallAnswer set_desktop_wallpaper(const std::u16string& path_with_nul,
                                                 std::uint32_t flags) = 0;

  // RoInitialize in the multithreaded apartment.
  virtual RuntimeAnswer runtime_initialize() = 0;
  // StorageFile.GetFileFromPathAsync: the pending operation.
  virtual RuntimeAnswer storage_file_from_path(const std::u16string& path) = 0;
  // Waits for the operation and takes its StorageFile.
  virtual RuntimeAnswer await_storage_file(ComObject operation) = 0;
  // LockScreen's statics, then SetImageFileAsync: the pending action.
  virtual RuntimeAnswer set_lock_screen_image_file(ComObject file) = 0;
  // Waits for the action and takes its result.
  virtual RuntimeAnswer await_lock_screen_action(ComObject action) = 0;
  virtual void release_runtime_object(ComObject object) = 0;
  // RoUninitialize.
  virtual void runtime_uninitialize() = 0;
};

}  // namespace zorvane::platform
