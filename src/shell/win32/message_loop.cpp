#include "shell/win32/message_loop.hpp"

#include <objbase.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>

#include "platform/win32/system_error_text.hpp"

namespace zorvane::shell::win32 {

namespace {

constexpr wchar_t kLoopClassName[] = L"ZorvaneMessageLoop";
constexpr UINT kWakeMessage = WM_APP + 1;
constexpr UINT kQuitMessage = WM_APP + 2;

void run_task(std::function<void()>& task) {
  try {
    if (task) task();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zorvane: a main-loop task failed: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "zorvane: a main-loop task failed\n");
  }
}

}  // namespace

Result<std::unique_ptr<MessageLoop>> MessageLoop::create() {
  std::unique_ptr<MessageLoop> loop(new MessageLoop());
  loop->thread_ = std::this_thread::get_id();
  const HRESULT joined = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  if (FAILED(joined)) {
    return make_error("the main thread cannot join a single-threaded COM apartment: " +
                      platform::win32::system_win_error(static_cast<std::uint32_t>(joined)).message);
  }
  loop->com_joined_ = true;

  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = &MessageLoop::window_procedure;
  window_class.hInstance = instance;
  window_class.lpszClassName = kLoopClassName;
  if (::RegisterClassExW(&window_class) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    return make_error("the message loop's window class: " + platform::win32::last_win_error().message);
  loop->window_ =
      ::CreateWindowExW(0, kLoopClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, loop.get());
  if (loop->window_ == nullptr)
    return make_error("the message loop's window: " + platform::win32::last_win_error().message);
  return loop;
}

MessageLoop::~MessageLoop() {
  // Windows and the apartment belong to the loop's thread; on any other the
  // process is ending and the system takes them back.
  if (!is_loop_thread()) return;
  if (window_ != nullptr) ::DestroyWindow(window_);
  if (com_joined_) ::CoUninitialize();
}

LRESULT CALLBACK MessageLoop::window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return ::DefWindowProcW(window, message, wparam, lparam);
  }
  auto* self = reinterpret_cast<MessageLoop*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self != nullptr) {
    switch (message) {
      case kWakeMessage:
        self->drain();
        return 0;
      case kQuitMessage: {
        int code = 0;
        {
          std::lock_guard lock(self->mutex_);
          code = self->exit_code_;
        }
        ::PostQuitMessage(code);
        return 0;
      }
      case WM_TIMER:
        self->timer_fired(static_cast<UINT_PTR>(wparam));
        return 0;
      default:
        break;
    }
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

bool MessageLoop::post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  if (ended_) return false;
  queue_.push_back(std::move(task));
  if (!wake_posted_ && !quitting_) wake_posted_ = ::PostMessageW(window_, kWakeMessage, 0, 0) != FALSE;
  return true;
}

void MessageLoop::drain() {
  std::size_t count = 0;
  {
    std::lock_guard lock(mutex_);
    wake_posted_ = false;
    count = queue_.size();
  }
  // One task at a time from the shared queue: a task that runs a modal loop
  // (a menu, a dialog, a window drag) drains from there, and the tasks still
  // keep their order. Only the tasks present at the start run in this turn,
  // so input is served under a steady stream of posts.
  for (std::size_t i = 0; i < count; ++i) {
    std::function<void()> task;
    {
      std::lock_guard lock(mutex_);
      // Once the loop is asked to end, nothing more runs.
      if (ended_ || quitting_ || queue_.empty()) break;
      task = std::move(queue_.front());
      queue_.pop_front();
      // A modal loop inside the task finds the tasks behind it woken.
      if (!queue_.empty() && !wake_posted_)
        wake_posted_ = ::PostMessageW(window_, kWakeMessage, 0, 0) != FALSE;
    }
    run_task(task);
  }
  std::lock_guard lock(mutex_);
  if (!ended_ && !quitting_ && !queue_.empty() && !wake_posted_)
    wake_posted_ = ::PostMessageW(window_, kWakeMessage, 0, 0) != FALSE;
}

bool MessageLoop::post_after(std::chrono::milliseconds delay, std::function<void()> task) {
  if (delay.count() <= 0) return post(std::move(task));
  const auto due = std::chrono::steady_clock::now() + delay;
  UINT_PTR id = 0;
  {
    std::lock_guard lock(mutex_);
    if (ended_) return false;
    id = next_timer_++;
    delayed_.emplace(id, Delayed{due, std::move(task)});
  }
  // A window's timers can be set only on the window's own thread.
  if (is_loop_thread()) {
    start_timer(id, due);
    return true;
  }
  return post([this, id, due] { start_timer(id, due); });
}

void MessageLoop::start_timer(UINT_PTR id, std::chrono::steady_clock::time_point due) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(due - std::chrono::steady_clock::now()).count();
  const auto wait =
      static_cast<UINT>(std::clamp<long long>(left + 1, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM));
  // Without a timer the task runs early rather than never.
  if (::SetTimer(window_, id, wait, nullptr) == 0) release_delayed(id);
}

void MessageLoop::timer_fired(UINT_PTR id) {
  ::KillTimer(window_, id);
  std::optional<std::chrono::steady_clock::time_point> due;
  {
    std::lock_guard lock(mutex_);
    auto it = delayed_.find(id);
    if (it == delayed_.end()) return;
    due = it->second.due;
  }
  // The system's timers may fire a little early; the task waits for its time.
  if (std::chrono::steady_clock::now() < *due) {
    start_timer(id, *due);
    return;
  }
  release_delayed(id);
}

void MessageLoop::release_delayed(UINT_PTR id) {
  std::function<void()> task;
  {
    std::lock_guard lock(mutex_);
    auto it = delayed_.find(id);
    if (it == delayed_.end()) return;
    task = std::move(it->second.task);
    delayed_.erase(it);
  }
  (void)post(std::move(task));
}

void MessageLoop::quit(int exit_code) {
  {
    std::lock_guard lock(mutex_);
    if (ended_) return;
    if (!quitting_) {
      quitting_ = true;
      exit_code_ = exit_code;
    }
  }
  ::PostMessageW(window_, kQuitMessage, 0, 0);
}

bool MessageLoop::ended() const {
  std::lock_guard lock(mutex_);
  return ended_;
}

int MessageLoop::run(std::function<void()> first) {
  bool run_loop = true;
  {
    std::lock_guard lock(mutex_);
    if (quitting_) {
      run_loop = false;
    } else {
      queue_.push_front(std::move(first));
      if (!wake_posted_ && !quitting_) wake_posted_ = ::PostMessageW(window_, kWakeMessage, 0, 0) != FALSE;
    }
  }
  int code = 0;
  if (run_loop) {
    MSG message{};
    BOOL got = FALSE;
    while ((got = ::GetMessageW(&message, nullptr, 0, 0)) > 0) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
    // A quit posted by someone else (a component's own PostQuitMessage) ends
    // the loop with its own code.
    code = got == 0 ? static_cast<int>(message.wParam) : 1;
  }
  std::deque<std::function<void()>> dropped;
  std::map<UINT_PTR, Delayed> waiting;
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
    if (quitting_) code = exit_code_;
    dropped.swap(queue_);
    waiting.swap(delayed_);
  }
  for (const auto& [id, delayed] : waiting) ::KillTimer(window_, id);
  // Destroyed outside the lock: a task's captures may post on their way out.
  dropped.clear();
  waiting.clear();
  return code;
}

}  // namespace zorvane::shell::win32
