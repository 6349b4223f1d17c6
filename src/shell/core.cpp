/*
 * Runs the application's core: it decides which page commands may run, keeps the window labels and
 * event subscriptions, forwards backend callbacks to the program's hooks, and drives the main
 * loop. A page request enters at handle_invocation, passes the permission check in decide, and
 * ends in a built-in command or the program's handler. Events go the other way, from emit through
 * deliver to the page callbacks. Windows, subscriptions, tray spec and exit code each have their
 * own mutex, released before backend calls or hooks. Work from other threads is posted to the main
 * thread with a weak pointer, so a queued task does not keep the core alive.
 */
#include "shell/core.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <utility>

namespace zorvane::shell::detail {

std::string not_found_text(std::string_view command) {
  return "Command " + std::string(command) + " not found";
}

std::string not_allowed_text(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

std::string window_missing_text(std::string_view label) {
  return "The window \"" + std::string(label) + "\" does not exist.";
}

// Members are initialised in the order the class declares them, so backend_ must be declared
// before poster_, which takes its raw pointer.
Core::Core(Parts parts)
    : context_(std::move(parts.context)),
      backend_(std::move(parts.backend)),
      states_(std::move(parts.states)),
      poster_(std::make_shared<LoopPoster>(backend_.get())),
      setup_(std::move(parts.setup)),
      window_event_(std::move(parts.window_event)),
      command_handler_(std::move(parts.command_handler)) {
  for (std::string& key : manifest::catalogue_command_keys(context_.permission_manifests))
    catalogue_keys_.insert(std::move(key));
}

// Responder states share the poster and may outlive the core. Detaching here happens before the
// members, and with them the backend it points to, are destroyed.
Core::~Core() { poster_->detach(); }

void Core::handle_invocation(InvocationRequest request) {
  Invocation invocation;
  invocation.command = std::move(request.command);
  invocation.payload = std::move(request.payload);
  invocation.repeated_keys = std::move(request.repeated_keys);
  invocation.window_label = std::move(request.window_label);
  // The request's window label has already been moved from, so the fallback reads the invocation's
  // copy.
  invocation.webview_label =
      request.webview_label.empty() ? invocation.window_label : std::move(request.webview_label);
  invocation.origin = origin_of_page(request.page_url);
  invocation.responder = Responder(std::make_shared<ResponderState>(std::move(request.reply), poster_));
  decide(invocation);
}

// Sorts a command by whether the permission catalogue knows its name. Known names are built-in
// commands and need a matching grant entry; unknown ones are taken as the program's own and follow
// the rule below.
void Core::decide(Invocation& invocation) {
  const std::string& command = invocation.command;
  const manifest::CallSite call{command, invocation.window_label, invocation.webview_label,
                                invocation.origin};

  if (!catalogue_keys_.contains(command)) {
    // The program's own commands pass without the grant only from the
    // application's own page of its main window.
    const bool own_page = invocation.origin.kind == OriginKind::local &&
                          invocation.window_label == context_.config.main_window.label;
    // The own-page condition holds even when a grant entry matches: a program command from a
    // second window or a remote page is refused. With check_app_commands off, the own page needs
    // no entry.
    const bool granted =
        own_page && (!context_.command_grant.check_app_commands ||
                     !manifest::matching_grant_entries(context_.command_grant, call).empty());
    if (!granted) {
      invocation.responder.reject(not_allowed_text(command));
      return;
    }
    run_program_command(invocation);
    return;
  }

  if (manifest::matching_grant_entries(context_.command_grant, call).empty()) {
    invocation.responder.reject(not_allowed_text(command));
    return;
  }
  const auto& builtins = builtin_commands();
  const auto builtin = builtins.find(command);
  // A name can be catalogued and granted without having a handler here; it is then reported as not
  // found.
  if (builtin == builtins.end()) {
    invocation.responder.reject(not_found_text(command));
    return;
  }
  // Argument readers report bad input by throwing ArgumentError, and its message becomes the
  // rejection text.
  try {
    builtin->second(*this, invocation);
  } catch (const std::exception& error) {
    invocation.responder.reject(error.what());
  }
}

void Core::run_program_command(Invocation& invocation) {
  if (!command_handler_) {
    invocation.responder.reject(not_found_text(invocation.command));
    return;
  }
  bool handled = false;
  try {
    App handle = app();
    handled = command_handler_(handle, invocation);
  } catch (const std::exception& error) {
    invocation.responder.reject(error.what());
    return;
  } catch (...) {
    invocation.responder.reject("The command failed unexpectedly.");
    return;
  }
  // An unanswered responder left behind means "not mine"; one that was
  // moved away is answered by whoever holds it now.
  if (!handled) invocation.responder.reject(not_found_text(invocation.command));
}

void Core::call_window_event(std::string_view label, WindowEvent& event) {
  // The backend calls in from C callbacks, where an exception must not pass.
  try {
    // Callers check that window_event_ is set; calling an empty std::function would throw and log
    // a failure for the event.
    App handle = app();
    window_event_(handle, Window(weak_from_this(), std::string(label)), event);
  } catch (const std::exception& error) {
    // A string_view need not end in a null character, so its length is passed as the precision.
    std::fprintf(stderr, "A window event of %.*s failed: %s\n", static_cast<int>(label.size()), label.data(),
                 error.what());
  } catch (...) {
    std::fprintf(stderr, "A window event of %.*s failed.\n", static_cast<int>(label.size()), label.data());
  }
}

void Core::window_moved(std::string_view label, PhysicalPosition position) {
  if (!window_event_) return;
  WindowEvent event{WindowEventKind::moved, position, nullptr};
  call_window_event(label, event);
}

// The event points to a request on this stack frame, so the hook must not keep that pointer. The
// answer is read after the hook ends, even if it threw.
bool Core::window_close_requested(std::string_view label) {
  CloseRequest request;
  if (window_event_) {
    WindowEvent event{WindowEventKind::close_requested, {}, &request};
    call_window_event(label, event);
  }
  return request.prevented();
}

void Core::window_destroyed(std::string_view label) {
  {
    std::lock_guard lock(windows_mutex_);
    // Erased through an iterator because erasing by a string_view key needs C++23.
    if (auto it = windows_.find(label); it != windows_.end()) windows_.erase(it);
  }
  page_load_started(label);
}

// The callbacks of the old page are gone once a new one loads, so the label's subscriptions are
// dropped and the page must listen again. Those of other windows stay.
void Core::page_load_started(std::string_view label) {
  std::lock_guard lock(subscriptions_mutex_);
  std::erase_if(subscriptions_, [&](const Subscription& s) { return s.label == label; });
}

Status Core::set_tray(TrayIconOptions options) {
  // The backend goes first, so a failure leaves the earlier handlers and spec in place.
  if (auto built = backend_->create_tray_icon(options.spec, context_); !built) return built;
  tray_icon_handler_ = std::move(options.on_icon_event);
  tray_menu_handler_ = std::move(options.on_menu_event);
  std::lock_guard lock(tray_mutex_);
  tray_spec_ = std::move(options.spec);
  return {};
}

std::optional<TrayIconSpec> Core::built_tray() const {
  std::lock_guard lock(tray_mutex_);
  return tray_spec_;
}

void Core::tray_menu_chosen(std::string_view id) {
  if (!tray_menu_handler_) return;
  App handle = app();
  tray_menu_handler_(handle, TrayMenuEvent{std::string(id)});
}

void Core::tray_icon_event(const TrayIconEvent& event) {
  if (!tray_icon_handler_) return;
  App handle = app();
  tray_icon_handler_(handle, event);
}

bool Core::window_exists(std::string_view label) const {
  std::lock_guard lock(windows_mutex_);
  return windows_.contains(label);
}

// Needs both the registered label and a native window from the backend. The pointer is not owned
// by the caller and should be used at once, not stored.
Result<NativeWindow*> Core::find_window(std::string_view label) {
  if (!window_exists(label)) return make_error(window_missing_text(label));
  NativeWindow* window = backend_->find_window(label);
  if (window == nullptr) return make_error(window_missing_text(label));
  return window;
}

// On the main thread the operation runs at once and its own status is returned. From another
// thread success means only that the task was queued: the window is looked up again when it runs,
// since it may have closed meanwhile, and the operation's status is dropped.
Status Core::window_operation(const std::string& label, std::function<Status(NativeWindow&)> op) {
  if (poster_->is_main_thread()) {
    auto window = find_window(label);
    if (!window) return std::move(window).take_error();
    return op(**window);
  }
  if (!window_exists(label)) return make_error(window_missing_text(label));
  std::weak_ptr<Core> weak = weak_from_this();
  const bool posted = poster_->post([weak, label, op = std::move(op)]() {
    auto core = weak.lock();
    if (!core) return;
    if (auto window = core->find_window(label)) (void)op(**window);
  });
  if (!posted) return make_error("The event loop is not running.");
  return {};
}

std::uint64_t Core::subscribe(std::string event, std::string label, std::uint64_t handler) {
  std::lock_guard lock(subscriptions_mutex_);
  // Ids count upwards and are not given out again, which deliver relies on to tell a live
  // subscription from a removed one.
  const std::uint64_t id = next_subscription_id_++;
  subscriptions_.push_back(Subscription{id, std::move(event), std::move(label), handler});
  return id;
}

void Core::unsubscribe(std::string_view event, std::string_view label, std::uint64_t id) {
  std::lock_guard lock(subscriptions_mutex_);
  std::erase_if(subscriptions_,
                [&](const Subscription& s) { return s.id == id && s.event == event && s.label == label; });
}

// Copies the matching subscriptions under the lock and delivers after releasing it, because
// deliver takes the same mutex. Success means that the event name was valid, not that a page
// received the event.
Status Core::emit(std::string_view event, const nlohmann::json& payload) {
  if (Status valid = validate_event_name(event); !valid) return valid;
  std::vector<Subscription> targets;
  {
    std::lock_guard lock(subscriptions_mutex_);
    for (const Subscription& s : subscriptions_)
      if (s.event == event) targets.push_back(s);
  }
  if (targets.empty()) return {};
  if (poster_->is_main_thread()) {
    deliver(targets, payload);
    return {};
  }
  std::weak_ptr<Core> weak = weak_from_this();
  poster_->post([weak, targets = std::move(targets), payload]() {
    if (auto core = weak.lock()) core->deliver(targets, payload);
  });
  return {};
}

void Core::deliver(const std::vector<Subscription>& targets, const nlohmann::json& payload) {
  for (const Subscription& target : targets) {
    {
      // A page that unsubscribed or reloaded since the emit may have reused
      // the callback id for something else.
      std::lock_guard lock(subscriptions_mutex_);
      const bool live = std::any_of(subscriptions_.begin(), subscriptions_.end(),
                                    [&](const Subscription& s) { return s.id == target.id; });
      // Skips this target alone. The lock ends with this block, before the page callback is
      // called.
      if (!live) continue;
    }
    backend_->call_page_callback(
        target.label, target.handler,
        nlohmann::json{{"event", target.event}, {"id", target.id}, {"payload", payload}});
  }
}

void Core::exit(int exit_code) {
  {
    std::lock_guard lock(exit_mutex_);
    // The first code wins, so exit(3) before run() makes run() return 3 without starting the loop,
    // even if exit(0) follows.
    if (!requested_exit_) requested_exit_ = exit_code;
  }
  backend_->quit(exit_code);
}

Result<int> Core::run() {
  {
    std::lock_guard lock(exit_mutex_);
    if (requested_exit_) return *requested_exit_;
  }
  // Run by the backend through the callback given to run(). A failure here cannot be returned, so
  // it is stored in fatal_error_ and the loop is asked to quit; a window that fails to be created
  // also skips the setup hook.
  auto on_started = [this]() {
    const WindowConfig& window = context_.config.main_window;
    if (window.create) {
      auto created = backend_->create_window(window, context_);
      if (!created) {
        fatal_error_ = "The window \"" + window.label + "\" could not be created: " + created.error();
        exit(1);
        return;
      }
      // A successful result may still hold a null window, which is not registered. Registration
      // comes before setup so that the hook can already find the main window by its label.
      if (created.value() != nullptr) {
        std::lock_guard lock(windows_mutex_);
        windows_.insert(window.label);
      }
    }
    if (setup_) {
      App handle = app();
      Status status = setup_(handle);
      if (!status) {
        fatal_error_ = status.error();
        exit(1);
      }
    }
  };
  const int code = backend_->run(on_started);
  // A stored startup failure takes precedence over the exit code, so the caller gets its message
  // instead of a bare 1.
  if (fatal_error_) return make_error(*fatal_error_);
  return code;
}

}  // namespace zorvane::shell::detail
