#pragma once

// The running application as the program sees it: managed states, the
// context, events to the page, and its windows. App and Window are cheap
// handles that may be copied to and used from any thread.

#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.hpp"
#include "shell/context.hpp"
#include "shell/state.hpp"
#include "shell/tray.hpp"
#include "shell/window.hpp"

namespace zorvane::shell {

namespace detail {
class Core;
class LoopPoster;
}  // namespace detail

class WeakApp;

// Event names: every character a letter or digit (any script) or one of
// "-", "/", ":" and "_". The error names the refused event.
Status validate_event_name(std::string_view name);

// The window labelled `label` as the program uses it. On the main thread an
// operation runs at once; from another thread it is posted to the main loop
// (in the order issued) and returns success once posted (its own failure is
// then dropped), and a query waits for the loop's answer. Do not query from
// another thread while the main thread waits for that thread. Every call
// fails with a message when the window no longer exists.
class Window {
 public:
  const std::string& label() const { return label_; }

  Status show() const;
  Status unminimize() const;
  Status minimize() const;
  Status set_size(PhysicalSize size) const;
  Status set_position(PhysicalPosition position) const;
  Status set_focus() const;

  Result<bool> is_visible() const;
  Result<bool> is_minimized() const;
  Result<bool> is_focused() const;
  Result<double> scale_factor() const;
  Result<NativeHandle> native_handle() const;

 private:
  friend class detail::Core;
  friend class App;
  Window(std::weak_ptr<detail::Core> core, std::string label)
      : core_(std::move(core)), label_(std::move(label)) {}

  std::weak_ptr<detail::Core> core_;
  std::string label_;
};

class App {
 public:
  const AppContext& context() const;

  template <typename T>
  T& state() const {
    return states().get<T>();
  }
  template <typename T>
  T* try_state() const {
    return states().try_get<T>();
  }
  template <typename T>
  bool manage(T value) const {
    return states().manage<T>(std::make_shared<T>(std::move(value)));
  }
  template <typename T>
  bool manage_shared(std::shared_ptr<T> value) const {
    return states().manage<T>(std::move(value));
  }
  std::vector<std::string> state_registration_order() const { return states().registration_order(); }

  // Sends the event to every page subscription of that name, in every
  // window. Any thread. Subscriptions are taken at the moment of the call;
  // with none, the event is lost. Fails only for an invalid name.
  Status emit(std::string_view event, const nlohmann::json& payload = nullptr) const;

  // The window with this label, or none when it does not (or no longer) exist.
  std::optional<Window> get_webview_window(std::string_view label) const;

  // Any thread: queues the task for the main loop; false when the loop ended.
  bool run_on_main_thread(std::function<void()> task) const;
  // Any thread: queues the task for the main loop once the delay has passed.
  bool run_on_main_thread_after(std::chrono::milliseconds delay, std::function<void()> task) const;
  bool is_main_thread() const;

  // Any thread: the page processes give the memory they have freed back to
  // the system, for a page that has come to rest after heavy painting.
  void release_memory() const;

  // The tray, on the main thread: an item or a separator, the menu of the
  // items in order, then the icon with that menu and its two handlers. Each
  // fails with the shell's error; the handlers run on the main loop.
  Result<TrayMenuItem> tray_item(std::string id, std::string text) const;
  Result<TrayMenuItem> tray_separator() const;
  Result<TrayMenu> tray_menu(std::vector<TrayMenuItem> items) const;
  Status tray_icon(TrayIconOptions options) const;
  // Any thread: the tray as built (none before or without it), and an icon
  // event or menu choice delivered on the main loop as a tray host delivers
  // it, whichever backend runs; false when there is no tray.
  std::optional<TrayIconSpec> built_tray() const;
  bool deliver_tray_icon_event(TrayIconEvent event) const;
  bool deliver_tray_menu_choice(std::string id) const;

  // Ends the event loop; run() returns the code.
  void exit(int exit_code) const;

  // Runs the event loop on this thread: creates the declared windows, runs
  // the setup hook (its failure ends the loop with exit code 1 and is
  // returned), then dispatches until exit(). Returns the exit code.
  Result<int> run() const;

  // A handle that does not keep the application alive, for owners that the
  // application itself holds (a service's thread, a state's callback).
  WeakApp weak() const;

 private:
  friend class Builder;
  friend class WeakApp;
  friend class detail::Core;
  explicit App(std::shared_ptr<detail::Core> core) : core_(std::move(core)) {}
  StateRegistry& states() const;

  std::shared_ptr<detail::Core> core_;
};

class WeakApp {
 public:
  WeakApp() = default;
  // The application while it lives.
  std::optional<App> lock() const;
  // Any thread: queues the task for the main loop without taking a reference
  // to the application; false once the loop or the application ended.
  bool run_on_main_thread(std::function<void()> task) const;

 private:
  friend class App;
  WeakApp(std::weak_ptr<detail::Core> core, std::shared_ptr<detail::LoopPoster> poster)
      : core_(std::move(core)), poster_(std::move(poster)) {}

  std::weak_ptr<detail::Core> core_;
  std::shared_ptr<detail::LoopPoster> poster_;
};

}  // namespace zorvane::shell
