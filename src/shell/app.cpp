/*
 * The members of the three application handles, each of which forwards to one shared core, its
 * task poster or its backend. App holds the core by a strong reference, while Window and WeakApp
 * hold weak ones and must lock it before each use. A Window carries only its label, and the core
 * passes the native window to the lambda given with that label. Work that may start on any thread
 * but belongs to the main loop is posted as a task that locks the core again when it runs.
 */
#include "shell/app.hpp"

#include "shell/core.hpp"

namespace zorvane::shell {
namespace {

// Window operations return this Status as it is; queries take the error out of it, because they
// return a Result of another type.
Status ended() { return make_error("The application has ended."); }

}  // namespace

const AppContext& App::context() const { return core_->context(); }
StateRegistry& App::states() const { return core_->states(); }

Status App::emit(std::string_view event, const nlohmann::json& payload) const {
  return core_->emit(event, payload);
}

std::optional<Window> App::get_webview_window(std::string_view label) const {
  if (!core_->window_exists(label)) return std::nullopt;
  return Window(core_, std::string(label));
}

bool App::run_on_main_thread(std::function<void()> task) const {
  return core_->poster().post(std::move(task));
}
bool App::run_on_main_thread_after(std::chrono::milliseconds delay, std::function<void()> task) const {
  return core_->poster().post_after(delay, std::move(task));
}
void App::release_memory() const {
  // Posted even when the caller is on the main thread, so one path serves every thread. The task
  // holds a weak reference, so waiting in the queue does not keep the core alive; if the core is
  // gone by then, the task does nothing.
  core_->poster().post([weak = std::weak_ptr<detail::Core>(core_)] {
    if (auto core = weak.lock()) core->backend().release_memory();
  });
}
bool App::is_main_thread() const { return core_->poster().is_main_thread(); }
void App::exit(int exit_code) const { core_->exit(exit_code); }

// Calls the backend directly instead of posting, since the caller needs the result, so it must run
// on the main thread. The item the backend returns is the one to pass on to tray_menu.
Result<TrayMenuItem> App::tray_item(std::string id, std::string text) const {
  TrayMenuItem item;
  item.id = std::move(id);
  item.text = std::move(text);
  return core_->backend().create_tray_item(std::move(item));
}
Result<TrayMenuItem> App::tray_separator() const {
  TrayMenuItem separator;
  separator.separator = true;
  return core_->backend().create_tray_item(std::move(separator));
}
Result<TrayMenu> App::tray_menu(std::vector<TrayMenuItem> items) const {
  return core_->backend().create_tray_menu(std::move(items));
}
Status App::tray_icon(TrayIconOptions options) const { return core_->set_tray(std::move(options)); }
std::optional<TrayIconSpec> App::built_tray() const { return core_->built_tray(); }

bool App::deliver_tray_icon_event(TrayIconEvent event) const {
  if (!core_->built_tray()) return false;
  // True means the event was queued, not that a handler has run. The event is copied into the task
  // because the call returns before it is delivered.
  return core_->poster().post([weak = std::weak_ptr<detail::Core>(core_), event] {
    if (auto core = weak.lock()) core->tray_icon_event(event);
  });
}

bool App::deliver_tray_menu_choice(std::string id) const {
  if (!core_->built_tray()) return false;
  return core_->poster().post([weak = std::weak_ptr<detail::Core>(core_), id = std::move(id)] {
    if (auto core = weak.lock()) core->tray_menu_chosen(id);
  });
}
Result<int> App::run() const { return core_->run(); }
WeakApp App::weak() const { return WeakApp(core_, core_->poster_handle()); }

std::optional<App> WeakApp::lock() const {
  auto core = core_.lock();
  if (!core) return std::nullopt;
  return App(std::move(core));
}

bool WeakApp::run_on_main_thread(std::function<void()> task) const {
  // A default-made WeakApp has no poster and gets false. The core is not locked here: a caller's
  // thread that did so could end up dropping the last reference and destroying the application
  // there.
  return poster_ != nullptr && poster_->post(std::move(task));
}

// The lambda copies the arguments, since the operation may run on the loop after the method has
// returned.
#define ZORVANE_WINDOW_OPERATION(name, call)                                                  \
  Status Window::name const {                                                                 \
    auto core = core_.lock();                                                                 \
    if (!core) return ended();                                                                \
    return core->window_operation(label_, [=](NativeWindow& window) { return window.call; }); \
  }

// The first argument is the member's signature and the second the call made on the native window,
// so set_size(PhysicalSize size) pairs with set_size(size).
ZORVANE_WINDOW_OPERATION(show(), show())
ZORVANE_WINDOW_OPERATION(unminimize(), unminimize())
ZORVANE_WINDOW_OPERATION(minimize(), minimize())
ZORVANE_WINDOW_OPERATION(set_size(PhysicalSize size), set_size(size))
ZORVANE_WINDOW_OPERATION(set_position(PhysicalPosition position), set_position(position))
ZORVANE_WINDOW_OPERATION(set_focus(), set_focus())
#undef ZORVANE_WINDOW_OPERATION

#define ZORVANE_WINDOW_QUERY(type, name)                                                         \
  Result<type> Window::name() const {                                                            \
    auto core = core_.lock();                                                                    \
    if (!core) return ended().take_error();                                                      \
    return core->window_query<type>(label_, [](NativeWindow& window) { return window.name(); }); \
  }

ZORVANE_WINDOW_QUERY(bool, is_visible)
ZORVANE_WINDOW_QUERY(bool, is_minimized)
ZORVANE_WINDOW_QUERY(bool, is_focused)
ZORVANE_WINDOW_QUERY(double, scale_factor)
ZORVANE_WINDOW_QUERY(NativeHandle, native_handle)
#undef ZORVANE_WINDOW_QUERY

}  // namespace zorvane::shell
