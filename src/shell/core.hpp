#pragma once

// The shell's core, behind App and Window: decides page calls, keeps event
// subscriptions and carries work from other threads to the main loop.

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app.hpp"
#include "shell/backend.hpp"
#include "shell/builder.hpp"

namespace zorvane::shell::detail {

// Posts to the backend's loop for as long as the core lives; afterwards
// every post is refused.
class LoopPoster {
 public:
  explicit LoopPoster(Backend* backend) : backend_(backend) {}
  bool post(std::function<void()> task);
  bool post_after(std::chrono::milliseconds delay, std::function<void()> task);
  bool is_main_thread() const;
  void detach();

 private:
  mutable std::mutex mutex_;
  Backend* backend_;
};

class ResponderState {
 public:
  ResponderState(ReplySink sink, std::shared_ptr<LoopPoster> poster)
      : sink_(std::move(sink)), poster_(std::move(poster)) {}
  bool answer(Reply reply);
  bool answered() const { return answered_.load(); }

 private:
  std::atomic<bool> answered_{false};
  ReplySink sink_;
  std::shared_ptr<LoopPoster> poster_;
};

// The shell's own version, reported by "application.shell_version".
inline constexpr std::string_view kShellVersion = "1.0.0";

std::string not_found_text(std::string_view command);
std::string not_allowed_text(std::string_view command);

class Core final : public BackendHost, public std::enable_shared_from_this<Core> {
 public:
  struct Parts {
    AppContext context;
    std::unique_ptr<Backend> backend;
    std::shared_ptr<StateRegistry> states;
    SetupHook setup;
    WindowEventHook window_event;
    CommandHandler command_handler;
  };
  explicit Core(Parts parts);
  ~Core();

  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  // BackendHost
  void handle_invocation(InvocationRequest request) override;
  void window_moved(std::string_view label, PhysicalPosition position) override;
  bool window_close_requested(std::string_view label) override;
  void window_destroyed(std::string_view label) override;
  void page_load_started(std::string_view label) override;
  void tray_menu_chosen(std::string_view id) override;
  void tray_icon_event(const TrayIconEvent& event) override;

  // Builds the tray icon; its handlers are kept only when it was built.
  Status set_tray(TrayIconOptions options);
  std::optional<TrayIconSpec> built_tray() const;

  const AppContext& context() const { return context_; }
  StateRegistry& states() const { return *states_; }
  Backend& backend() const { return *backend_; }
  LoopPoster& poster() const { return *poster_; }
  std::shared_ptr<LoopPoster> poster_handle() const { return poster_; }
  App app() { return App(shared_from_this()); }
  void keep_services(std::vector<std::unique_ptr<Service>> services) { services_ = std::move(services); }

  Status emit(std::string_view event, const nlohmann::json& payload);
  bool window_exists(std::string_view label) const;

  // Runs op on the window on the main loop: at once on the main thread,
  // else posted (returns once posted).
  Status window_operation(const std::string& label, std::function<Status(NativeWindow&)> op);
  // As window_operation, but waits for the loop's answer off the main thread.
  template <typename T>
  Result<T> window_query(const std::string& label, std::function<Result<T>(NativeWindow&)> query);

  Result<int> run();
  void exit(int exit_code);

  // Built-in commands' access to subscriptions.
  std::uint64_t subscribe(std::string event, std::string label, std::uint64_t handler);
  void unsubscribe(std::string_view event, std::string_view label, std::uint64_t id);

 private:
  struct Subscription {
    std::uint64_t id;
    std::string event;
    std::string label;
    std::uint64_t handler;
  };

  void decide(Invocation& invocation);
  void run_program_command(Invocation& invocation);
  void call_window_event(std::string_view label, WindowEvent& event);
  void deliver(const std::vector<Subscription>& targets, const nlohmann::json& payload);
  Result<NativeWindow*> find_window(std::string_view label);

  AppContext context_;
  std::unique_ptr<Backend> backend_;
  std::shared_ptr<StateRegistry> states_;
  std::shared_ptr<LoopPoster> poster_;
  SetupHook setup_;
  WindowEventHook window_event_;
  CommandHandler command_handler_;
  std::set<std::string, std::less<>> catalogue_keys_;
  std::vector<std::unique_ptr<Service>> services_;
  mutable std::mutex tray_mutex_;
  std::optional<TrayIconSpec> tray_spec_;
  TrayIconHandler tray_icon_handler_;
  TrayMenuHandler tray_menu_handler_;

  mutable std::mutex windows_mutex_;
  std::set<std::string, std::less<>> windows_;

  mutable std::mutex subscriptions_mutex_;
  std::vector<Subscription> subscriptions_;
  std::uint64_t next_subscription_id_ = 1;

  std::mutex exit_mutex_;
  std::optional<int> requested_exit_;
  std::optional<std::string> fatal_error_;
};

// The built-in commands the shell implements, by key.
using BuiltinCommand = std::function<void(Core& core, Invocation& invocation)>;
const std::map<std::string, BuiltinCommand, std::less<>>& builtin_commands();

std::string window_missing_text(std::string_view label);

template <typename T>
Result<T> Core::window_query(const std::string& label, std::function<Result<T>(NativeWindow&)> query) {
  if (poster_->is_main_thread()) {
    auto window = find_window(label);
    if (!window) return std::move(window).take_error();
    return query(**window);
  }
  auto promise = std::make_shared<std::promise<Result<T>>>();
  std::future<Result<T>> answer = promise->get_future();
  std::weak_ptr<Core> weak = weak_from_this();
  // Only the task holds the promise, so a task dropped unrun breaks it and
  // the wait below ends.
  const bool posted = poster_->post([weak, label, query = std::move(query), promise = std::move(promise)]() {
    auto core = weak.lock();
    if (!core) {
      promise->set_value(make_error("The application has ended."));
      return;
    }
    auto window = core->find_window(label);
    if (!window) {
      promise->set_value(std::move(window).take_error());
      return;
    }
    promise->set_value(query(**window));
  });
  if (!posted) return make_error("The event loop is not running.");
  try {
    return answer.get();
  } catch (const std::future_error&) {
    return make_error("The event loop ended before the window answered.");
  }
}

}  // namespace zorvane::shell::detail
