/*
 * Drives the window "main" of the running application and checks the effects by asking Win32 about
 * the same window handle. The steps run on the thread that owns the window, so direct calls such
 * as a move or a resize can be read back at once. Focus changes, drags and calls from a worker
 * thread need pump() to turn the loop first. The fixture's window_events list shows which moves
 * and close requests reached the program.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "win32_fixture.hpp"

namespace zorvane::shell::win32 {
namespace {

using testing::pump;
using testing::Win32App;

RECT window_rect(HWND window) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  return rect;
}

TEST(Win32Window, MainIsABorderlessTopmostToolWindowCreatedHiddenAndCentred) {
  Win32App run;
  run.run([](Win32App& app) {
    const HWND window = app.main_window();
    const auto style = static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_STYLE));
    const auto ex_style = static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_EXSTYLE));
    EXPECT_TRUE(style & WS_POPUP);
    // WS_CAPTION spans two bits, the border and the dialog frame; the check fails if either is
    // set.
    EXPECT_FALSE(style & (WS_CAPTION | WS_THICKFRAME | WS_VISIBLE));
    EXPECT_TRUE(ex_style & WS_EX_TOPMOST);
    EXPECT_TRUE(ex_style & WS_EX_TOOLWINDOW);
    EXPECT_TRUE(ex_style & WS_EX_NOREDIRECTIONBITMAP);
    EXPECT_FALSE(ex_style & WS_EX_APPWINDOW);
    wchar_t title[64] = {};
    ::GetWindowTextW(window, title, 64);
    EXPECT_STREQ(title, L"Zorvane");

    const double scale = static_cast<double>(::GetDpiForWindow(window)) / 96.0;
    const RECT rect = window_rect(window);
    // 96 dpi is scale 1. At 144 dpi the scale is 1.5 and the declared 156 becomes 234 pixels.
    const long side = std::lround(156 * scale);
    EXPECT_EQ(rect.right - rect.left, side);
    EXPECT_EQ(rect.bottom - rect.top, side);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    // left + right is twice the centre, which avoids a division. One unit is allowed for an odd
    // remainder: 156 pixels in a work area from 0 to 1001 start at 422, giving 1000 against 1001.
    EXPECT_LE(std::abs((rect.left + rect.right) - (monitor.rcWork.left + monitor.rcWork.right)), 1);
    EXPECT_LE(std::abs((rect.top + rect.bottom) - (monitor.rcWork.top + monitor.rcWork.bottom)), 1);

    // The page fills the window on its transparent background.
    const FakeWebView& view = app.view();
    EXPECT_EQ(view.parent(), window);
    EXPECT_TRUE(view.transparent);
    EXPECT_TRUE(view.visible);
    EXPECT_EQ(view.bounds.right, side);
    EXPECT_EQ(view.bounds.bottom, side);
  });
}

TEST(Win32Window, EveryOperationReadsBackThroughWin32) {
  Win32App run;
  run.run([](Win32App& app) {
    NativeWindow& native = *app.backend->find_window("main");
    const HWND window = app.main_window();
    EXPECT_EQ(native.native_handle().value(), reinterpret_cast<NativeHandle>(window));
    EXPECT_EQ(native.scale_factor().value(), static_cast<double>(::GetDpiForWindow(window)) / 96.0);
    EXPECT_FALSE(native.is_visible().value());

    ASSERT_TRUE(native.show());
    EXPECT_TRUE(::IsWindowVisible(window));
    EXPECT_TRUE(native.is_visible().value());

    // Sizes here are physical pixels, so no scale is applied to 300 by 200.
    ASSERT_TRUE(native.set_size({300, 200}));
    RECT rect = window_rect(window);
    EXPECT_EQ(rect.right - rect.left, 300);
    EXPECT_EQ(rect.bottom - rect.top, 200);
    EXPECT_EQ(app.view().bounds.right, 300) << "the page follows the window's size";

    app.window_events.clear();
    ASSERT_TRUE(native.set_position({40, 60}));
    rect = window_rect(window);
    EXPECT_EQ(rect.left, 40);
    EXPECT_EQ(rect.top, 60);
    EXPECT_EQ(app.window_events, std::vector<std::string>{"moved 40,60"});
    ASSERT_TRUE(native.set_position({40, 60}));
    EXPECT_EQ(app.window_events.size(), 1u) << "a move to the same place is no move";

    ASSERT_TRUE(native.set_focus());
    // The foreground may change a little later; a timeout shows up in the check below.
    pump([&] { return ::GetForegroundWindow() == window; }, std::chrono::milliseconds(2000));
    EXPECT_EQ(::GetForegroundWindow(), window);
    EXPECT_TRUE(native.is_focused().value());
    EXPECT_GT(app.view().focus_calls, 0) << "keys go on to the page";

    ASSERT_TRUE(native.minimize());
    EXPECT_TRUE(::IsIconic(window));
    EXPECT_TRUE(native.is_minimized().value());
    ASSERT_TRUE(native.unminimize());
    EXPECT_FALSE(::IsIconic(window));
    EXPECT_FALSE(native.is_minimized().value());

    // Not resizable: a double press on a drag region leaves it as it is.
    ASSERT_TRUE(native.internal_toggle_maximize());
    EXPECT_FALSE(::IsZoomed(window));
  });
}

TEST(Win32Window, AShowLeavesTheForegroundWhereItIs) {
  Win32App run;
  run.run([](Win32App& app) {
    NativeWindow& native = *app.backend->find_window("main");
    const HWND window = app.main_window();
    // Another program's window in front, as after "activate_window".
    const HWND other = ::CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200,
                                         100, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(other, nullptr);
    ::SetForegroundWindow(other);
    // The other window must really be in front first, or the checks below would say nothing about
    // show().
    ASSERT_TRUE(pump([&] { return ::GetForegroundWindow() == other; }, std::chrono::milliseconds(2000)));

    ASSERT_TRUE(native.show());
    // The condition never holds, so this turns the loop for the full 300 ms and gives a late
    // activation time to appear.
    pump([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_TRUE(::IsWindowVisible(window));
    EXPECT_EQ(::GetForegroundWindow(), other)
        << "the main window asks for the focus, so only set_focus() takes it";
    ASSERT_TRUE(native.unminimize());
    EXPECT_EQ(::GetForegroundWindow(), other);
    ::DestroyWindow(other);
  });
}

TEST(Win32Window, DragFollowsThePointerWhileThePressLasts) {
  Win32App run;
  run.run([](Win32App& app) {
    NativeWindow& native = *app.backend->find_window("main");
    const HWND window = app.main_window();
    ASSERT_TRUE(native.show());
    ASSERT_TRUE(native.set_position({100, 100}));
    // No button has been pressed yet, so the drag has to be refused.
    auto refused = native.start_dragging();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "no pointer press to start a window drag from");

    // A zero dx and dy with MOUSEEVENTF_MOVE reports a move at the place SetCursorPos has already
    // set.
    const auto input = [](DWORD flags, LONG dx = 0, LONG dy = 0) {
      INPUT event{};
      event.type = INPUT_MOUSE;
      event.mi.dx = dx;
      event.mi.dy = dy;
      event.mi.dwFlags = flags;
      ::SendInput(1, &event, sizeof event);
    };
    ::SetCursorPos(130, 130);
    input(MOUSEEVENTF_LEFTDOWN);
    // SendInput only queues the press; the drag may start once the high bit says the button is
    // down.
    pump([] { return (::GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0; }, std::chrono::milliseconds(2000));
    ASSERT_TRUE(native.start_dragging());
    // The pointer moves and lets go while the loop runs the window's drag: it
    // waits for the move loop to take over, however long a busy machine takes.
    const DWORD loop_thread = ::GetCurrentThreadId();
    // Runs on its own thread, because the window's move loop keeps the loop's thread busy. The
    // loop's id is taken beforehand, since GetCurrentThreadId in here would name this thread.
    std::thread pointer([&, loop_thread] {
      const auto moving = [loop_thread] {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        return ::GetGUIThreadInfo(loop_thread, &info) != FALSE && (info.flags & GUI_INMOVESIZE) != 0;
      };
      for (int waited = 0; !moving() && waited < 10000; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      // Step 5 leaves the pointer at 180,170, which is 50,40 from the press, so the window goes
      // from 100,100 to 150,140.
      for (int step = 1; step <= 5; ++step) {
        ::SetCursorPos(130 + step * 10, 130 + step * 8);
        input(MOUSEEVENTF_MOVE);
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
      }
      input(MOUSEEVENTF_LEFTUP);
    });
    // Twelve seconds outlast the ten that the other thread may wait for the move loop, plus its
    // five steps of 40 ms.
    pump([&] { return window_rect(window).left == 150 && window_rect(window).top == 140; },
         std::chrono::milliseconds(12000));
    // The thread uses locals by reference, so it has to end before they go.
    pointer.join();
    EXPECT_EQ(window_rect(window).left, 150);
    EXPECT_EQ(window_rect(window).top, 140);
  });
}

TEST(Win32Window, ACloseRequestIsRefusedAndTurnedIntoTheHide) {
  Win32App run;
  run.run([](Win32App& app) {
    const HWND window = app.main_window();
    ASSERT_TRUE(app.backend->find_window("main")->show());
    app.window_events.clear();
    ::SendMessageW(window, WM_CLOSE, 0, 0);
    // SendMessageW on the window's own thread returns after the handler has run, so the events are
    // already recorded.
    EXPECT_TRUE(::IsWindow(window));
    ASSERT_FALSE(app.window_events.empty());
    EXPECT_EQ(app.window_events.front(), "close_requested");
    EXPECT_EQ(app.window_events.back(), "moved -32000,-32000");
    const RECT rect = window_rect(window);
    EXPECT_EQ(rect.left, -32000);
    EXPECT_EQ(rect.right - rect.left, 120);
    EXPECT_TRUE(app.app->get_webview_window("main").has_value());
  });

  Win32App allowing;
  // A handler that does nothing lets the close go ahead, and the window is destroyed.
  allowing.on_close = [](const Window&, CloseRequest&) {};
  allowing.run([](Win32App& app) {
    const HWND window = app.main_window();
    ::SendMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_FALSE(app.app->get_webview_window("main").has_value());
    EXPECT_EQ(app.backend->find_window("main"), nullptr);
  });
}

TEST(Win32Window, OperationsFromAnotherThreadArriveInOrder) {
  Win32App run;
  run.run([](Win32App& app) {
    const HWND window = app.main_window();
    auto main = app.app->get_webview_window("main");
    ASSERT_TRUE(main);
    app.window_events.clear();
    // Written by a task on the loop and read by pump() on the same thread, so it need not be
    // atomic.
    bool finished = false;
    std::optional<Result<bool>> visible;
    std::thread worker([&] {
      for (int x = 1; x <= 50; ++x) (void)main->set_position({x * 4, 10});
      (void)main->show();
      visible.emplace(main->is_visible());  // waits for the loop's answer
      (void)app.app->run_on_main_thread([&] { finished = true; });
    });
    // Pumping comes before the join: is_visible() on the worker waits for this loop, and a join
    // first would leave both waiting for each other.
    pump([&] { return finished; });
    worker.join();
    ASSERT_TRUE(visible && visible->ok());
    EXPECT_TRUE(visible->value());
    EXPECT_EQ(window_rect(window).left, 200);
    // Each step changes x by 4, so no move is dropped as one to the same place; the last has x =
    // 200.
    ASSERT_EQ(app.window_events.size(), 50u);
    for (int x = 1; x <= 50; ++x)
      EXPECT_EQ(app.window_events[x - 1], "moved " + std::to_string(x * 4) + ",10");
  });
}

}  // namespace
}  // namespace zorvane::shell::win32
