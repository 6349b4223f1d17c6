#pragma once

// The Win32 message loop of the shell's main thread, with a task queue that
// any thread may post to. A message-only window is woken by one posted
// message per batch; delayed tasks wait on the window's timers and then join
// the queue, so they run in turn with the tasks posted meanwhile.

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "common/result.hpp"

namespace zorvane::shell::win32 {

class MessageLoop {
 public:
  // On the thread that will run the loop: joins the single-threaded COM
  // apartment (which the web view and the file dialogs need) and makes the
  // loop's window.
  static Result<std::unique_ptr<MessageLoop>> create();
  ~MessageLoop();

  MessageLoop(const MessageLoop&) = delete;
  MessageLoop& operator=(const MessageLoop&) = delete;

  // Any thread. False once the loop has ended (the task is dropped).
  bool post(std::function<void()> task);
  bool post_after(std::chrono::milliseconds delay, std::function<void()> task);
  // Any thread: the loop ends with this code (the first given wins); no
  // queued task starts after the call.
  void quit(int exit_code);
  bool is_loop_thread() const { return std::this_thread::get_id() == thread_; }

  // Runs `first`, then dispatches messages until quit(). Tasks still queued or
  // waiting then are destroyed without running, and later posts are refused.
  int run(std::function<void()> first);
  bool ended() const;

 private:
  MessageLoop() = default;
  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void drain();
  void start_timer(UINT_PTR id, std::chrono::steady_clock::time_point due);
  void timer_fired(UINT_PTR id);
  // The delayed task joins the queue.
  void release_delayed(UINT_PTR id);

  std::thread::id thread_;
  HWND window_ = nullptr;
  bool com_joined_ = false;

  mutable std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
  bool wake_posted_ = false;
  bool ended_ = false;
  bool quitting_ = false;
  int exit_code_ = 0;
  struct Delayed {
    std::chrono::steady_clock::time_point due;
    std::function<void()> task;
  };
  std::map<UINT_PTR, Delayed> delayed_;
  UINT_PTR next_timer_ = 1;
};

}  // namespace zorvane::shell::win32
