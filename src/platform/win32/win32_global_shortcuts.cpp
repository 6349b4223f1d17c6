#include "platform/win32/win32_global_shortcuts.hpp"

#include <windows.h>

#include <atomic>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/win32/hot_keys.hpp"

namespace zorvane::platform::win32 {

namespace {

constexpr UINT kRunTasks = WM_APP + 1;
// How often a held shortcut's key is looked at until it is let go.
constexpr UINT kReleasePollMilliseconds = 15;

std::optional<HotKey> hot_key_of(const std::string& text) {
  auto parsed = model::parse_shortcut(text);
  if (!parsed) return std::nullopt;
  return hot_key(parsed.value());
}

}  // namespace

// The release is seen by polling GetAsyncKeyState while a shortcut is held,
// not by a low-level keyboard hook: a hook would run for every key of the
// desktop all the time, and the system drops a hook that answers late, where
// the poll costs nothing while no shortcut is down.
struct Win32GlobalShortcuts::Loop {
  struct Held {
    std::uint32_t id;
    unsigned virtual_key;
    std::shared_ptr<std::atomic<bool>> press_returned;
  };

  std::mutex mutex;  // tasks, handler, post
  std::deque<std::function<void()>> tasks;
  ShortcutHandler handler;
  MainThreadPoster post;

  // The loop thread's own state.
  std::map<std::uint32_t, unsigned> registered;  // id -> virtual key
  std::vector<Held> held;
  UINT_PTR timer = 0;
  bool stopping = false;

  DWORD thread_id = 0;
  std::thread thread;

  Loop() {
    std::promise<DWORD> started;
    auto ready = started.get_future();
    thread = std::thread([this, &started] {
      MSG msg;
      // The first call gives the thread its message queue, so nothing posted
      // to it after the start is lost.
      ::PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
      started.set_value(::GetCurrentThreadId());
      run();
    });
    thread_id = ready.get();
  }

  ~Loop() {
    call([this] {
      unregister_all();
      stopping = true;
    });
    thread.join();
  }

  // Runs `task` on the loop thread and answers its value; inline when the
  // caller is the loop thread (a release handler that registers).
  template <typename F>
  auto call(F task) -> decltype(task()) {
    using R = decltype(task());
    if (::GetCurrentThreadId() == thread_id) return task();
    auto packaged = std::make_shared<std::packaged_task<R()>>(std::move(task));
    auto answer = packaged->get_future();
    {
      std::lock_guard lock(mutex);
      tasks.emplace_back([packaged] { (*packaged)(); });
    }
    ::PostThreadMessageW(thread_id, kRunTasks, 0, 0);
    return answer.get();
  }

  void run() {
    MSG msg;
    while (!stopping && ::GetMessageW(&msg, nullptr, 0, 0) > 0) {
      if (msg.hwnd != nullptr) {
        ::DispatchMessageW(&msg);
        continue;
      }
      switch (msg.message) {
        case kRunTasks:
          run_tasks();
          break;
        case WM_HOTKEY:
          pressed(static_cast<std::uint32_t>(msg.wParam));
          break;
        case WM_TIMER:
          if (msg.wParam == timer) poll_releases();
          break;
        default:
          break;
      }
    }
    if (timer != 0) ::KillTimer(nullptr, timer);
  }

  void unregister_all() {
    for (const auto& [id, key] : registered) ::UnregisterHotKey(nullptr, static_cast<int>(id));
    registered.clear();
  }

  void run_tasks() {
    for (;;) {
      std::function<void()> task;
      {
        std::lock_guard lock(mutex);
        if (tasks.empty()) return;
        task = std::move(tasks.front());
        tasks.pop_front();
      }
      task();
    }
  }

  void pressed(std::uint32_t id) {
    auto key = registered.find(id);
    if (key == registered.end()) return;
    for (const Held& h : held) {
      if (h.id == id) return;  // still down: one press per hold
    }
    ShortcutHandler deliver;
    MainThreadPoster to_main;
    {
      std::lock_guard lock(mutex);
      deliver = handler;
      to_main = post;
    }
    if (!deliver || !to_main) return;
    auto returned = std::make_shared<std::atomic<bool>>(false);
    const bool posted = to_main([deliver, id, returned] {
      try {
        deliver(id, ShortcutEvent::pressed);
      } catch (...) {
        // The handler's own failure still lets its release follow.
      }
      returned->store(true);
    });
    if (!posted) return;
    held.push_back({id, key->second, returned});
    if (timer == 0) timer = ::SetTimer(nullptr, 0, kReleasePollMilliseconds, nullptr);
  }

  void poll_releases() {
    std::vector<std::uint32_t> released;
    std::erase_if(held, [&](const Held& h) {
      const bool down = (::GetAsyncKeyState(static_cast<int>(h.virtual_key)) & 0x8000) != 0;
      if (down || !h.press_returned->load()) return false;
      released.push_back(h.id);
      return true;
    });
    if (held.empty() && timer != 0) {
      ::KillTimer(nullptr, timer);
      timer = 0;
    }
    if (released.empty()) return;
    ShortcutHandler deliver;
    {
      std::lock_guard lock(mutex);
      deliver = handler;
    }
    if (!deliver) return;
    for (std::uint32_t id : released) {
      try {
        deliver(id, ShortcutEvent::released);
      } catch (...) {
        // The handler's own failure ends only this delivery.
      }
    }
  }
};

Win32GlobalShortcuts::Win32GlobalShortcuts() : loop_(std::make_unique<Loop>()) {}

Win32GlobalShortcuts::~Win32GlobalShortcuts() = default;

Result<std::uint32_t> Win32GlobalShortcuts::shortcut_id(const std::string& text) {
  auto key = hot_key_of(text);
  if (!key) return make_error("The shortcut " + text + " is not a combination of this keyboard.");
  return key->id();
}

WinStatus Win32GlobalShortcuts::register_shortcut(const std::string& text) {
  auto key = hot_key_of(text);
  if (!key) return win_error(win_code::invalid_parameter);
  const HotKey combination = *key;
  return loop_->call([this, combination]() -> WinStatus {
    if (loop_->registered.count(combination.id()) != 0) return win_error(win_code::hotkey_already_registered);
    if (!::RegisterHotKey(nullptr, static_cast<int>(combination.id()), combination.modifiers | MOD_NOREPEAT,
                          combination.virtual_key))
      return win_error(::GetLastError());
    loop_->registered.emplace(combination.id(), combination.virtual_key);
    return {};
  });
}

WinStatus Win32GlobalShortcuts::unregister_shortcut(const std::string& text) {
  auto key = hot_key_of(text);
  if (!key) return win_error(win_code::invalid_parameter);
  const std::uint32_t id = key->id();
  return loop_->call([this, id]() -> WinStatus {
    if (loop_->registered.count(id) == 0) return win_error(win_code::invalid_parameter);
    if (!::UnregisterHotKey(nullptr, static_cast<int>(id))) return win_error(::GetLastError());
    loop_->registered.erase(id);
    return {};
  });
}

void Win32GlobalShortcuts::unregister_all() {
  loop_->call([this] { loop_->unregister_all(); });
}

void Win32GlobalShortcuts::set_handler(ShortcutHandler handler, MainThreadPoster post) {
  std::lock_guard lock(loop_->mutex);
  loop_->handler = std::move(handler);
  loop_->post = std::move(post);
}

}  // namespace zorvane::platform::win32
