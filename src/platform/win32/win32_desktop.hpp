#pragma once

// The desktop services on Windows itself: one adapter per interface, each
// function a call or two of the system's API, so the desktop logic meets the
// real windows, monitors, shell and devices exactly as the simulation models
// them. Win32Desktop owns one of each for the Windows composition root.

// A file that included windows.h first has ShellExecute as a macro for
// ShellExecuteW, which would rename the interface here.
#ifdef ShellExecute
#undef ShellExecute
#endif

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop.hpp"

// The system's own types, declared as its headers name them.
struct _GUID;
struct HSTRING__;

namespace zorvane::platform::win32 {

class Win32Windows final : public Windows {
 public:
  TopLevelWindows top_level_windows() override;
  bool is_window(WindowHandle window) override;
  std::uint32_t owning_process(WindowHandle window) override;
  WinResult<Rect> window_rect(WindowHandle window) override;
  std::uint64_t extended_style(WindowHandle window) override;
  WinResult<std::uint32_t> cloaked(WindowHandle window) override;
  bool is_visible(WindowHandle window) override;
  bool is_minimised(WindowHandle window) override;
  bool is_maximised(WindowHandle window) override;
  std::uint32_t dpi(WindowHandle window) override;
  std::int64_t title_length(WindowHandle window) override;
  std::u16string title(WindowHandle window, std::size_t capacity) override;
  std::u16string class_name(WindowHandle window, std::size_t capacity) override;
  bool show(WindowHandle window, ShowCommand command) override;
  WinStatus bring_to_top(WindowHandle window) override;
  WinStatus set_foreground(WindowHandle window) override;
  WindowHandle foreground_window() override;
  WinStatus post_close(WindowHandle window) override;
  WinStatus set_position(WindowHandle window, std::int32_t x, std::int32_t y, std::int32_t width,
                         std::int32_t height, PositionFlags flags) override;
};

class Win32Monitors final : public Monitors {
 public:
  MonitorWalk monitors() override;
  WinResult<MonitorInfo> monitor_info(MonitorHandle monitor) override;
};

class Win32Cursor final : public Cursor {
 public:
  WinResult<Point> cursor_position() override;
};

class Win32Processes final : public Processes {
 public:
  std::uint32_t current_process_id() override;
  WinResult<std::vector<std::uint32_t>> process_ids(std::size_t capacity) override;
  WinResult<std::u16string> image_path(std::uint32_t process_id) override;
};

class Win32Thumbnails final : public Thumbnails {
 public:
  WinResult<ThumbnailHandle> register_thumbnail(WindowHandle destination, WindowHandle source) override;
  WinStatus update_thumbnail(ThumbnailHandle thumbnail, const ThumbnailProperties& properties) override;
  WinStatus unregister_thumbnail(ThumbnailHandle thumbnail) override;
};

// The icon's bitmaps come with it from the shell and stay until it is
// released, so each later stage reads them without asking again.
class Win32ShellIcons final : public ShellIcons {
 public:
  ~Win32ShellIcons() override;
  WinResult<LoadedIcon> load_file_icon(const std::u16string& path) override;
  WinResult<IconBitmapSize> colour_bitmap_size(IconHandle icon) override;
  WinResult<std::vector<std::uint8_t>> read_colour_pixels(IconHandle icon, std::int32_t width,
                                                          std::int32_t height) override;
  void release_icon(IconHandle icon) override;

 private:
  struct Bitmaps {
    std::intptr_t colour = 0;
    std::intptr_t mask = 0;
  };
  std::optional<Bitmaps> bitmaps_of(IconHandle icon);
  std::mutex mutex_;
  std::map<IconHandle, Bitmaps> open_;
};

class Win32ShellExecute final : public ShellExecute {
 public:
  std::intptr_t execute(const ShellExecuteCall& call) override;
  WinResult<std::u16string> known_folder(KnownFolder folder) override;
  std::optional<std::u16string> environment_variable(const std::u16string& name) override;
};

class Win32Registry final : public Registry {
 public:
  WinResult<std::unique_ptr<RegistryKey>> open_key(RegistryRoot root, const std::u16string& key) override;
};

// XInput comes from xinput1_4.dll, loaded on the first read, so the program
// starts on a system without it and answers each read with the load's error.
class Win32ControllerPads final : public ControllerPads {
 public:
  ~Win32ControllerPads() override;
  WinResult<PadState> pad_state(std::uint32_t index) override;

 private:
  std::once_flag loaded_;
  void* library_ = nullptr;
  void* get_state_ = nullptr;
  std::uint32_t load_error_ = 0;
};

// Core Audio on the calling thread: every object handed out is the COM
// interface pointer itself.
class Win32AudioEndpoint final : public AudioEndpoint {
 public:
  std::uint32_t initialize() override;
  ComAnswer<ComObject> create_device_enumerator() override;
  ComAnswer<ComObject> default_render_endpoint(ComObject enumerator) override;
  ComAnswer<ComObject> activate_endpoint_volume(ComObject device) override;
  std::uint32_t set_master_volume_scalar(ComObject volume, float level) override;
  std::uint32_t set_mute(ComObject volume, bool mute) override;
  ComAnswer<float> master_volume_scalar(ComObject volume) override;
  ComAnswer<std::int32_t> mute(ComObject volume) override;
  void release(ComObject object) override;
  void uninitialize() override;
};

// RoGetActivationFactory's shape, without windows.h: the Runtime's class
// name, the interface asked for and the factory answered.
using ActivationFactoryGetter = long(__stdcall*)(HSTRING__* class_id, const _GUID& iid, void** factory);

// The desktop background by SystemParametersInfoW; the lock screen through the
// Windows Runtime's StorageFile and LockScreen statics, each asked for through
// the getter given (the system's own unless a test hands in one that watches).
class Win32DesktopSession final : public DesktopSession {
 public:
  explicit Win32DesktopSession(ActivationFactoryGetter get_factory = nullptr);
  SystemCallAnswer set_desktop_wallpaper(const std::u16string& path_with_nul, std::uint32_t flags) override;
  RuntimeAnswer runtime_initialize() override;
  RuntimeAnswer storage_file_from_path(const std::u16string& path) override;
  RuntimeAnswer await_storage_file(ComObject operation) override;
  RuntimeAnswer set_lock_screen_image_file(ComObject file) override;
  RuntimeAnswer await_lock_screen_action(ComObject action) override;
  void release_runtime_object(ComObject object) override;
  void runtime_uninitialize() override;

 private:
  ActivationFactoryGetter get_factory_;
};

// One adapter of each desktop-facing kind. The child processes, global
// shortcuts and files are the system services' adapters, which the
// composition root owns beside this and hands in.
struct Win32Desktop {
  Win32Windows windows;
  Win32Monitors monitors;
  Win32Cursor cursor;
  Win32Processes processes;
  Win32Thumbnails thumbnails;
  Win32ShellIcons shell_icons;
  Win32ShellExecute shell_execute;
  Win32Registry registry;
  Win32AudioEndpoint audio;
  Win32DesktopSession session;
  Win32ControllerPads pads;

  Desktop desktop(ChildProcesses& child_processes, GlobalShortcuts& shortcuts, WindowsFiles& files) {
    return Desktop{windows,  monitors, cursor,  processes,       thumbnails, shell_icons, shell_execute,
                   registry, audio,    session, child_processes, shortcuts,  pads,        files};
  }
};

}  // namespace zorvane::platform::win32
