/*
 * Runs the application with a nine-entry tray menu and checks the tray from outside through Win32.
 * TrayRun builds the menu and the icon in the setup hook, so both exist when a test's steps start
 * on the loop. The steps post to the tray's window the messages that the taskbar or a menu would
 * send, turn the loop with pump(), and read what the two handlers recorded. Steps and handlers run
 * on the same thread, so the records need no lock.
 */
#include "shell/win32/tray.hpp"

#include <gtest/gtest.h>
#include <shellapi.h>
#include <windows.h>

#include <string>
#include <vector>

#include "win32_fixture.hpp"

namespace zorvane::shell::win32 {
namespace {

using testing::pump;
using testing::Win32App;

// The setup hook and the handlers capture this, so a TrayRun has to stay where it was built until
// its run has ended.
struct TrayRun : Win32App {
  std::vector<std::string> chosen;
  std::vector<TrayIconEvent> icon_events;

  TrayRun() {
    setup = [this](App& handle) -> Status {
      std::vector<TrayMenuItem> items;
      // An empty id marks a separator. The tests rely on this order, both by menu position and by
      // command number.
      for (const auto& [id, text] : std::vector<std::pair<std::string, std::string>>{
               {"open", "Open Kalvero"},
               {"settings", "Open Settings"},
               {"hotkey", "Enable / Disable Hotkey"},
               {"reset_hotkey", "Reset Shortcut to Ctrl + Alt + Space"},
               {"", ""},
               {"update", "Check for Updates"},
               {"restart", "Restart"},
               {"", ""},
               {"quit", "Quit Zorvane"}}) {
        auto item = id.empty() ? handle.tray_separator() : handle.tray_item(id, text);
        if (!item) return std::move(item).take_error();
        items.push_back(std::move(item).value());
      }
      auto menu = handle.tray_menu(std::move(items));
      if (!menu) return std::move(menu).take_error();
      TrayIconOptions options;
      options.spec.icon = *handle.context().window_icon;
      options.spec.tooltip = "Zorvane";
      options.spec.title = "Zorvane";
      options.spec.menu = std::move(menu).value();
      // TheMenuOpensOnTheRightButtonOnly depends on this being off.
      options.spec.menu_on_left_click = false;
      options.on_menu_event = [this](App&, const TrayMenuEvent& event) { chosen.push_back(event.id); };
      options.on_icon_event = [this](App&, const TrayIconEvent& event) { icon_events.push_back(event); };
      return handle.tray_icon(std::move(options));
    };
  }

  // Usable from the steps on; before run() the backend pointer is still null.
  Win32Tray& tray() const { return *backend->tray(); }
  // The taskbar's notice of an event on the icon, in the form of version 4.
  void icon_message(UINT event) const {
    ::PostMessageW(tray().window(), Win32Tray::kCallbackMessage, MAKEWPARAM(20, 20),
                   MAKELPARAM(event, Win32Tray::kIconId));
  }
  // Asks the taskbar to modify the icon, which succeeds only while an icon is registered under
  // this window and id. The tooltip it writes is the one the icon already has, so the probe
  // changes nothing.
  bool icon_modifiable() const {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = tray().window();
    data.uID = Win32Tray::kIconId;
    data.uFlags = NIF_TIP;
    wcscpy(data.szTip, L"Zorvane");
    return ::Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
  }
};

std::wstring menu_text(HMENU menu, UINT position) {
  wchar_t text[128] = {};
  ::GetMenuStringW(menu, position, text, 128, MF_BYPOSITION);
  return text;
}

TEST(Win32Tray, BuildsTheMenuWithItsItemsAndSeparators) {
  TrayRun run;
  run.run([&run](Win32App&) {
    TrayRun& app = run;
    const HMENU menu = app.tray().menu();
    // A failed ASSERT returns from this lambda alone; the fixture then still calls exit(0), so the
    // loop ends.
    ASSERT_EQ(::GetMenuItemCount(menu), 9);
    const std::vector<std::wstring> texts{L"Open Kalvero",
                                          L"Open Settings",
                                          L"Enable / Disable Hotkey",
                                          L"Reset Shortcut to Ctrl + Alt + Space",
                                          L"",
                                          L"Check for Updates",
                                          L"Restart",
                                          L"",
                                          L"Quit Zorvane"};
    for (UINT i = 0; i < texts.size(); ++i) {
      MENUITEMINFOW info{};
      info.cbSize = sizeof info;
      info.fMask = MIIM_FTYPE | MIIM_STATE;
      ASSERT_TRUE(::GetMenuItemInfoW(menu, i, TRUE, &info));
      EXPECT_EQ((info.fType & MFT_SEPARATOR) != 0, texts[i].empty()) << i;
      // A separator is never enabled; every item is.
      if (!texts[i].empty()) {
        EXPECT_FALSE(info.fState & MFS_DISABLED) << i;
        EXPECT_EQ(menu_text(menu, i), texts[i]);
      }
    }
    EXPECT_TRUE(app.icon_modifiable()) << "the icon is in the notification area";
  });
}

TEST(Win32Tray, DeliversMenuChoicesAndIconEvents) {
  TrayRun run;
  run.run([&run](Win32App&) {
    // Command numbers count the items and skip the separators: open is 0, settings 1, hotkey 2,
    // reset_hotkey 3, update 4, restart 5 and quit 6, although quit stands at menu position 8.
    TrayRun& app = run;
    ::PostMessageW(app.tray().window(), WM_COMMAND, MAKEWPARAM(Win32Tray::kFirstCommand + 1, 0), 0);
    ::PostMessageW(app.tray().window(), WM_COMMAND, MAKEWPARAM(Win32Tray::kFirstCommand + 6, 0), 0);
    pump([&] { return app.chosen.size() == 2; });
    EXPECT_EQ(app.chosen, (std::vector<std::string>{"settings", "quit"}));

    struct Case {
      UINT message;
      TrayIconEventKind kind;
      TrayMouseButton button;
      TrayButtonState state;
    };
    using enum TrayIconEventKind;
    // The order matters for the last two cases: the same mouse-move message first gives an enter,
    // and then a move because the pointer is already on the icon. Both carry left and released,
    // though no button is involved.
    const std::vector<Case> cases{
        {WM_LBUTTONDOWN, click, TrayMouseButton::left, TrayButtonState::pressed},
        {WM_LBUTTONUP, click, TrayMouseButton::left, TrayButtonState::released},
        {WM_LBUTTONDBLCLK, double_click, TrayMouseButton::left, TrayButtonState::released},
        {WM_RBUTTONDOWN, click, TrayMouseButton::right, TrayButtonState::pressed},
        {WM_MBUTTONUP, click, TrayMouseButton::middle, TrayButtonState::released},
        {WM_MOUSEMOVE, enter, TrayMouseButton::left, TrayButtonState::released},
        {WM_MOUSEMOVE, move, TrayMouseButton::left, TrayButtonState::released},
    };
    // The pointer rests on the icon for the enter and the move.
    ::SetCursorPos(20, 20);
    for (const Case& c : cases) {
      // Just the first event is compared, so the list has to be empty before the message goes out.
      app.icon_events.clear();
      app.icon_message(c.message);
      ASSERT_TRUE(pump([&] { return !app.icon_events.empty(); })) << c.message;
      EXPECT_EQ(app.icon_events.front().kind, c.kind) << c.message;
      EXPECT_EQ(app.icon_events.front().button, c.button) << c.message;
      EXPECT_EQ(app.icon_events.front().state, c.state) << c.message;
    }
    // The pointer goes away; the icon reports no leave of its own.
    app.icon_events.clear();
    ::SetCursorPos(600, 400);
    // No message is posted here, so the leave has to come from the tray's own watch on the
    // pointer.
    ASSERT_TRUE(pump([&] { return !app.icon_events.empty(); }));
    EXPECT_EQ(app.icon_events.front().kind, TrayIconEventKind::leave);
  });
}

TEST(Win32Tray, TheMenuOpensOnTheRightButtonOnly) {
  TrayRun run;
  run.run([&run](Win32App&) {
    TrayRun& app = run;
    // The menu's modal loop still runs the loop's tasks: one of them looks
    // for the open menu and closes it.
    bool menu_seen = false, checked = false;
    // #32768 is the system's window class for popup menus. EndMenu closes the menu, which lets the
    // modal loop return to the steps; with no menu open it has nothing to close.
    const auto look_and_close = [&] {
      menu_seen = ::FindWindowW(L"#32768", nullptr) != nullptr &&
                  ::IsWindowVisible(::FindWindowW(L"#32768", nullptr));
      ::EndMenu();
      checked = true;
    };
    app.icon_message(WM_LBUTTONUP);
    // The delay gives the posted click time to be handled before the look.
    app.app->run_on_main_thread_after(std::chrono::milliseconds(300), look_and_close);
    pump([&] { return checked; });
    EXPECT_FALSE(menu_seen) << "a left click toggles the Tessal, it opens no menu";

    // Cleared so that the next pump waits for the second look rather than returning at once.
    checked = false;
    app.icon_message(WM_RBUTTONUP);
    app.icon_message(WM_CONTEXTMENU);
    app.app->run_on_main_thread_after(std::chrono::milliseconds(300), look_and_close);
    pump([&] { return checked; });
    EXPECT_TRUE(menu_seen);
  });
}

TEST(Win32Tray, AddsTheIconAgainWhenTheTaskbarRestarts) {
  TrayRun run;
  run.run([&run](Win32App&) {
    TrayRun& app = run;
    // A restarted taskbar has lost the icon...
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = app.tray().window();
    data.uID = Win32Tray::kIconId;
    ASSERT_TRUE(::Shell_NotifyIconW(NIM_DELETE, &data));
    EXPECT_FALSE(app.icon_modifiable());
    // ...and tells every top-level window that it is back.
    ::PostMessageW(app.tray().window(), ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    // RegisterWindowMessageW gives the same number to everyone who asks for the same name, so the
    // tray can recognise the message. pump() repeats the probe on each turn until the icon is
    // back.
    EXPECT_TRUE(pump([&] { return app.icon_modifiable(); }));
  });
}

}  // namespace
}  // namespace zorvane::shell::win32
