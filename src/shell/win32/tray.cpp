/*
 * Shows an icon in the notification area with a popup menu and turns what the shell sends back
 * into calls on the host. Building runs in a fixed order: icon image, window, menu, then the icon
 * itself, so the menu is there before the first event can ask for it. The window keeps a pointer
 * to its object, and each message goes through it to one handler, which splits icon events, menu
 * choices, timer ticks and taskbar restarts. Hovering is tracked in two fields that the move
 * events set and a timer checks, since entering and leaving must be worked out here.
 */
#include "shell/win32/tray.hpp"

#include <shellapi.h>
#include <windowsx.h>

#include <cstdio>
#include <cwchar>
#include <iterator>

#include "platform/win32/system_error_text.hpp"
#include "platform/win32/wide_text.hpp"

namespace zorvane::shell::win32 {

namespace {

constexpr wchar_t kTrayClassName[] = L"ZorvaneTray";
// While the pointer is over the icon its place is checked this often, since
// the notification area reports no leave of its own.
constexpr UINT_PTR kLeaveTimer = 1;
constexpr UINT kLeaveCheckMs = 100;

// The shell knows an icon by its window and id together, so adding, setting the version and
// deleting all start from this same pair.
NOTIFYICONDATAW icon_data(HWND window) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window;
  data.uID = Win32Tray::kIconId;
  return data;
}

}  // namespace

// The spec is copied because the icon is added again from it later; the host is only referred to
// and must outlive the tray.
Win32Tray::Win32Tray(const TrayIconSpec& spec, BackendHost& host) : spec_(spec), host_(host) {}

// When a step of build() fails, the half-made tray is destroyed here, and the destructor releases
// just what was reached.
Result<std::unique_ptr<Win32Tray>> Win32Tray::create(const TrayIconSpec& spec, BackendHost& host) {
  std::unique_ptr<Win32Tray> tray(new Win32Tray(spec, host));
  if (Status built = tray->build(); !built) return std::move(built).take_error();
  return tray;
}

Status Win32Tray::build() {
  auto icon = make_icon(spec_.icon);
  if (!icon) return std::move(icon).take_error();
  icon_ = std::move(icon).value();

  // The number is handed out at run time, so it is kept to compare with. Zero means the
  // registration failed; the tray then works but does not notice a restarted taskbar.
  taskbar_created_ = ::RegisterWindowMessageW(L"TaskbarCreated");
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = &Win32Tray::window_procedure;
  window_class.hInstance = instance;
  window_class.lpszClassName = kTrayClassName;
  // The class outlives the tray that registered it, so a second tray in the process finds it there
  // and uses it.
  if (::RegisterClassExW(&window_class) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    return make_error("the tray's window class: " + platform::win32::last_win_error().message);
  window_ = ::CreateWindowExW(WS_EX_TOOLWINDOW, kTrayClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                              instance, this);
  if (window_ == nullptr)
    return make_error("the tray's window: " + platform::win32::last_win_error().message);
  // An elevated process still hears of a restarted (unelevated) taskbar.
  if (taskbar_created_ != 0) ::ChangeWindowMessageFilterEx(window_, taskbar_created_, MSGFLT_ALLOW, nullptr);

  menu_ = ::CreatePopupMenu();
  if (menu_ == nullptr) return make_error("the tray menu: " + platform::win32::last_win_error().message);
  for (const TrayMenuItem& item : spec_.menu.items) {
    BOOL appended = FALSE;
    if (item.separator) {
      appended = ::AppendMenuW(menu_, MF_SEPARATOR, 0, nullptr);
    } else {
      // The id is taken before the push, so it matches the index the item gets. Separators use no
      // id: for "Open", a separator and "Quit" the ids are 100 and 101, at indexes 0 and 1.
      const auto command = static_cast<UINT_PTR>(kFirstCommand + command_ids_.size());
      command_ids_.push_back(item.id);
      const std::wstring text = platform::win32::wide(item.text);
      appended =
          ::AppendMenuW(menu_, MF_STRING | (item.enabled ? MF_ENABLED : MF_GRAYED), command, text.c_str());
    }
    if (appended == FALSE)
      return make_error("the tray menu's item: " + platform::win32::last_win_error().message);
  }
  return add_icon();
}

// Runs at the start and again after each taskbar restart, so it takes everything from the kept
// spec, icon and window.
Status Win32Tray::add_icon() {
  NOTIFYICONDATAW data = icon_data(window_);
  // Under version 4 the shell leaves the standard tooltip out unless NIF_SHOWTIP asks for it.
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
  data.uCallbackMessage = kCallbackMessage;
  data.hIcon = icon_.get();
  const std::wstring tip = platform::win32::wide(spec_.tooltip);
  // The structure starts zeroed and the last element is left alone, so a tip too long for the
  // array is cut and still ends in a null.
  std::wcsncpy(data.szTip, tip.c_str(), std::size(data.szTip) - 1);
  if (::Shell_NotifyIconW(NIM_ADD, &data) == FALSE) return make_error("the tray icon could not be added");
  // Set before the version step, so that the destructor removes the icon even if that step fails.
  added_ = true;
  // Version 4: the events name the icon and carry the pointer's place.
  data.uVersion = NOTIFYICON_VERSION_4;
  // The version belongs to the added icon, not to the window, so it has to be set after every add.
  if (::Shell_NotifyIconW(NIM_SETVERSION, &data) == FALSE)
    return make_error("the tray icon does not take the event form it needs");
  return {};
}

// The icon goes first, while the window that identifies it exists. Clearing the window's pointer
// then keeps the messages sent during DestroyWindow from reaching a tray that is being destroyed.
Win32Tray::~Win32Tray() {
  if (window_ != nullptr) {
    if (added_) {
      NOTIFYICONDATAW data = icon_data(window_);
      ::Shell_NotifyIconW(NIM_DELETE, &data);
    }
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    ::DestroyWindow(window_);
  }
  // The menu is never attached to the window, so destroying the window does not free it.
  if (menu_ != nullptr) ::DestroyMenu(menu_);
}

LRESULT CALLBACK Win32Tray::window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return ::DefWindowProcW(window, message, wparam, lparam);
  }
  auto* self = reinterpret_cast<Win32Tray*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  // The pointer is null before WM_NCCREATE has stored it and after the destructor has cleared it.
  if (self == nullptr) return ::DefWindowProcW(window, message, wparam, lparam);
  return self->handle_message(message, wparam, lparam);
}

LRESULT Win32Tray::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kCallbackMessage) {
    // With lparam 0x00010202 the high word 1 is the icon's id and the low word 0x0202 is
    // WM_LBUTTONUP. The coordinates are read as signed, since a screen left of the primary one has
    // negative x: 0xFFF6 is -10.
    if (HIWORD(lparam) != kIconId) return 0;
    icon_event(LOWORD(lparam), POINT{GET_X_LPARAM(wparam), GET_Y_LPARAM(wparam)});
    return 0;
  }
  // The zero check matters because WM_NULL is also 0 and show_menu posts it: without the check, a
  // failed registration would make every closed menu add the icon again.
  if (message == taskbar_created_ && taskbar_created_ != 0) {
    // The taskbar (re)started without our icon.
    added_ = false;
    if (Status added = add_icon(); !added) std::fprintf(stderr, "zorvane: %s\n", added.error().c_str());
    return 0;
  }
  switch (message) {
    case WM_COMMAND: {
      // A menu choice has a zero high word; accelerators and control notifications do not.
      if (HIWORD(wparam) != 0) break;
      const UINT command = LOWORD(wparam);
      // The lower bound is tested first, as the unsigned subtraction would wrap below it. With two
      // items, 100 and 101 pass and 102 gives 2, which is out of range.
      if (command >= kFirstCommand && command - kFirstCommand < command_ids_.size())
        host_.tray_menu_chosen(command_ids_[command - kFirstCommand]);
      return 0;
    }
    case WM_TIMER:
      if (wparam == kLeaveTimer) check_pointer_left();
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(window_, message, wparam, lparam);
}

void Win32Tray::icon_event(UINT event, POINT anchor) {
  const auto click = [this](TrayMouseButton button, TrayButtonState state) {
    host_.tray_icon_event(TrayIconEvent{TrayIconEventKind::click, button, state});
  };
  const auto double_click = [this](TrayMouseButton button) {
    host_.tray_icon_event(TrayIconEvent{TrayIconEventKind::double_click, button, TrayButtonState::released});
  };
  switch (event) {
    case WM_LBUTTONDOWN:
      click(TrayMouseButton::left, TrayButtonState::pressed);
      break;
    case WM_LBUTTONUP:
      click(TrayMouseButton::left, TrayButtonState::released);
      // The host hears of the click first, because show_menu does not return until the menu has
      // closed.
      if (spec_.menu_on_left_click) show_menu(anchor);
      break;
    case WM_LBUTTONDBLCLK:
      double_click(TrayMouseButton::left);
      break;
    case WM_RBUTTONDOWN:
      click(TrayMouseButton::right, TrayButtonState::pressed);
      break;
    // No menu here: WM_CONTEXTMENU follows this release, and opening it in both places would show
    // it twice.
    case WM_RBUTTONUP:
      click(TrayMouseButton::right, TrayButtonState::released);
      break;
    case WM_RBUTTONDBLCLK:
      double_click(TrayMouseButton::right);
      break;
    case WM_MBUTTONDOWN:
      click(TrayMouseButton::middle, TrayButtonState::pressed);
      break;
    case WM_MBUTTONUP:
      click(TrayMouseButton::middle, TrayButtonState::released);
      break;
    case WM_MBUTTONDBLCLK:
      double_click(TrayMouseButton::middle);
      break;
    case WM_MOUSEMOVE:
      pointer_moved(anchor);
      break;
    case WM_CONTEXTMENU:
      // Follows the right button's release (or the menu key) over the icon.
      show_menu(anchor);
      break;
    default:
      break;
  }
}

// The first move over the icon is reported as an enter and starts the leave timer; the moves after
// it are reported as moves until check_pointer_left ends the stay.
void Win32Tray::pointer_moved(POINT anchor) {
  last_pointer_ = anchor;
  if (pointer_inside_) {
    // Hover events have no button of their own; left and released just fill the fields.
    host_.tray_icon_event(
        TrayIconEvent{TrayIconEventKind::move, TrayMouseButton::left, TrayButtonState::released});
    return;
  }
  pointer_inside_ = true;
  ::SetTimer(window_, kLeaveTimer, kLeaveCheckMs, nullptr);
  host_.tray_icon_event(
      TrayIconEvent{TrayIconEventKind::enter, TrayMouseButton::left, TrayButtonState::released});
}

void Win32Tray::check_pointer_left() {
  RECT icon{};
  NOTIFYICONIDENTIFIER identifier{};
  identifier.cbSize = sizeof identifier;
  identifier.hWnd = window_;
  identifier.uID = kIconId;
  if (FAILED(::Shell_NotifyIconGetRect(&identifier, &icon))) {
    // Without the icon's rectangle, an icon's size around the last place
    // the pointer was reported at.
    const int half = ::GetSystemMetrics(SM_CXSMICON);
    // The square reaches a whole icon width each way, as the pointer may have been at any edge of
    // the icon: with 16 pixels and a last place of (500, 1060) it spans 484 to 516 and 1044 to
    // 1076.
    icon =
        RECT{last_pointer_.x - half, last_pointer_.y - half, last_pointer_.x + half, last_pointer_.y + half};
  }
  POINT pointer{};
  // A cursor position that cannot be read counts as having left, so the timer does not go on
  // without end.
  if (::GetCursorPos(&pointer) != FALSE && ::PtInRect(&icon, pointer) != FALSE) return;
  ::KillTimer(window_, kLeaveTimer);
  // Cleared before the host is told, so the next move counts as a new enter.
  pointer_inside_ = false;
  host_.tray_icon_event(
      TrayIconEvent{TrayIconEventKind::leave, TrayMouseButton::left, TrayButtonState::released});
}

// The anchor is in screen coordinates. The choice is not returned here but arrives as WM_COMMAND
// at handle_message.
void Win32Tray::show_menu(POINT anchor) {
  // The menu closes on a click elsewhere only when its owner is the
  // foreground window, and the message after it lets the next open work.
  ::SetForegroundWindow(window_);
  UINT flags = TPM_RIGHTBUTTON;
  flags |= ::GetSystemMetrics(SM_MENUDROPALIGNMENT) != 0 ? TPM_RIGHTALIGN : TPM_LEFTALIGN;
  ::TrackPopupMenuEx(menu_, flags | TPM_BOTTOMALIGN, anchor.x, anchor.y, window_, nullptr);
  ::PostMessageW(window_, WM_NULL, 0, 0);
}

}  // namespace zorvane::shell::win32
