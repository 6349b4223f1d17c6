#pragma once

// The program's icon in the notification area and its context menu, through
// Shell_NotifyIconW. A hidden top-level window of its own receives the
// icon's callback messages, the menu's choices and the taskbar's
// "TaskbarCreated" broadcast (which a message-only window would not).

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "shell/backend.hpp"
#include "shell/win32/icon.hpp"

namespace zorvane::shell::win32 {

class Win32Tray {
 public:
  // The message the icon's events arrive with, and the icon's id.
  static constexpr UINT kCallbackMessage = WM_APP + 20;
  static constexpr UINT kIconId = 1;
  // The first menu command id; the items follow in order.
  static constexpr UINT kFirstCommand = 100;

  static Result<std::unique_ptr<Win32Tray>> create(const TrayIconSpec& spec, BackendHost& host);
  ~Win32Tray();

  Win32Tray(const Win32Tray&) = delete;
  Win32Tray& operator=(const Win32Tray&) = delete;

  HWND window() const { return window_; }
  HMENU menu() const { return menu_; }

 private:
  Win32Tray(const TrayIconSpec& spec, BackendHost& host);
  Status build();
  Status add_icon();
  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);
  void icon_event(UINT event, POINT anchor);
  void show_menu(POINT anchor);
  void pointer_moved(POINT anchor);
  void check_pointer_left();

  TrayIconSpec spec_;
  BackendHost& host_;
  UINT taskbar_created_ = 0;
  HWND window_ = nullptr;
  HMENU menu_ = nullptr;
  IconHandle icon_;
  std::vector<std::string> command_ids_;  // by command id - kFirstCommand
  bool added_ = false;
  bool pointer_inside_ = false;
  POINT last_pointer_{};
};

}  // namespace zorvane::shell::win32
