/*
 * Runs a function on a new thread with a chosen stack size and waits for it to finish, so the
 * caller blocks meanwhile. The function and the thread's name travel in one heap object, which the
 * new thread takes over and frees.
 */
#include "platform/sized_thread.hpp"

#include <pthread.h>

#include <cstring>
#include <memory>

#include "platform/io_error.hpp"

namespace zorvane::platform {

namespace {

struct ThreadStart {
  std::function<void()> body;
  std::string name;
};

// Being noexcept, it ends the process if the body throws; the body must handle its own exceptions.
void* thread_entry(void* raw) noexcept {
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(raw));
  name_this_thread(start->name);
  start->body();
  return nullptr;
}

Error thread_error(int code) { return make_error(describe_os_error(code)); }

}  // namespace

void name_this_thread(const std::string& name) {
  // Linux limits thread names to 15 bytes.
  ::pthread_setname_np(::pthread_self(), name.substr(0, 15).c_str());
}

Status run_on_sized_thread(std::size_t stack_bytes, const std::string& name, std::function<void()> body) {
  pthread_attr_t attributes;
  if (int code = ::pthread_attr_init(&attributes); code != 0) return thread_error(code);
  int code = ::pthread_attr_setstacksize(&attributes, stack_bytes);
  pthread_t thread{};
  auto start = std::make_unique<ThreadStart>(ThreadStart{std::move(body), name});
  // Skipped when the stack size was refused. On failure start still owns the object and frees it.
  if (code == 0) code = ::pthread_create(&thread, &attributes, &thread_entry, start.get());
  ::pthread_attr_destroy(&attributes);
  if (code != 0) return thread_error(code);
  start.release();  // owned by the thread now
  ::pthread_join(thread, nullptr);
  return {};
}

}  // namespace zorvane::platform
