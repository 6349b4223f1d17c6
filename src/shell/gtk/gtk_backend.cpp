#include "shell/gtk/gtk_backend.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdio>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "shell/gtk/automation.hpp"
#include "shell/gtk/file_dialog.hpp"
#include "shell/gtk/gtk_window.hpp"
#include "shell/gtk/painting.hpp"
#include "shell/gtk/sound_output.hpp"
#include "shell/gtk/tray.hpp"

namespace zorvane::shell::gtk {

namespace {

class GtkBackend final : public Backend, public WindowOwner {
 public:
  explicit GtkBackend(bool automation) : automation_(automation) {}

  ~GtkBackend() override {
    for (guint source : signal_sources_) g_source_remove(source);
    tray_.reset();
    windows_.clear();
    if (idle_source_ != 0) g_source_remove(idle_source_);
    std::set<Delayed*> waiting;
    {
      std::lock_guard lock(queue_mutex_);
      waiting.swap(delayed_);
    }
    for (Delayed* delayed : waiting) g_source_remove(delayed->source);
    if (loop_ != nullptr) g_main_loop_unref(loop_);
  }

  Status start(BackendHost& host) override {
    host_ = &host;
    main_thread_ = std::this_thread::get_id();
    loop_ = g_main_loop_new(nullptr, FALSE);
    // Ctrl+C, a logout or a kill end the program as the tray's Quit does, in
    // order: the loop ends, the guard is released and the tray's folder goes.
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
      signal_sources_.push_back(g_unix_signal_add(
          signal,
          +[](gpointer self) -> gboolean {
            auto* backend = static_cast<GtkBackend*>(self);
            if (backend->host_ != nullptr) backend->host_->tray_menu_chosen("quit");
            backend->quit(0);
            return G_SOURCE_CONTINUE;
          },
          this));
    }
    return {};
  }

  Result<NativeWindow*> create_window(const WindowConfig& config, const AppContext& context) override {
    if (windows_.count(config.label) != 0) return make_error("a window labelled " + config.label + " exists");
    auto window = GtkWebWindow::create(*this, config, context, automation_);
    if (!window) return std::move(window).take_error();
    NativeWindow* raw = window->get();
    windows_.emplace(config.label, std::move(window).value());
    return raw;
  }

  NativeWindow* find_window(std::string_view label) override {
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second.get();
  }

  int run(std::function<void()> on_started) override {
    {
      std::lock_guard lock(queue_mutex_);
      queue_.push_front(std::move(on_started));
      schedule_locked();
      if (quit_requested_) return exit_code_;
    }
    g_main_loop_run(loop_);
    std::deque<std::function<void()>> dropped;
    int code = 0;
    {
      std::lock_guard lock(queue_mutex_);
      loop_ended_ = true;
      dropped.swap(queue_);
      code = exit_code_;
    }
    // Destroyed outside the lock: a task's captures may post on their way out.
    dropped.clear();
    close_everything();
    return code;
  }

  void quit(int exit_code) override {
    {
      std::lock_guard lock(queue_mutex_);
      exit_code_ = exit_code;
      quit_requested_ = true;
    }
    if (loop_ == nullptr) return;
    g_main_loop_quit(loop_);
    // Also from the loop itself, in case it was only about to start running.
    g_idle_add_full(
        G_PRIORITY_HIGH,
        [](gpointer loop) {
          g_main_loop_quit(static_cast<GMainLoop*>(loop));
          return G_SOURCE_REMOVE;
        },
        g_main_loop_ref(loop_), reinterpret_cast<GDestroyNotify>(g_main_loop_unref));
  }

  bool post(std::function<void()> task) override {
    std::lock_guard lock(queue_mutex_);
    if (loop_ended_) return false;
    queue_.push_back(std::move(task));
    schedule_locked();
    return true;
  }

  bool post_after(std::chrono::milliseconds delay, std::function<void()> task) override {
    std::lock_guard lock(queue_mutex_);
    if (loop_ended_) return false;
    auto* delayed = new Delayed{this, std::move(task), 0};
    delayed->source = g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(std::max<std::chrono::milliseconds::rep>(0, delay.count())),
        &GtkBackend::fire, delayed, [](gpointer data) { delete static_cast<Delayed*>(data); });
    delayed_.insert(delayed);
    return true;
  }

  bool is_main_thread() const override { return std::this_thread::get_id() == main_thread_; }

  void release_memory() override {
    for (auto& [label, window] : windows_) window->release_memory();
  }

  void call_page_callback(std::string_view label, std::uint64_t callback_id,
                          const nlohmann::json& argument) override {
    auto it = windows_.find(label);
    if (it != windows_.end()) it->second->call_page_callback(callback_id, argument);
  }

  void show_file_dialog(std::string_view label, FileDialogKind kind, FileDialogOptions options,
                        FileDialogDone done) override {
    auto it = windows_.find(label);
    GtkWindow* parent = it == windows_.end() ? nullptr : it->second->gtk_window();
    run_file_dialog(parent, kind, std::move(options), std::move(done));
  }

  // Entries and menus are plain records until the icon builds its GTK menu.
  Result<TrayMenuItem> create_tray_item(TrayMenuItem item) override { return item; }
  Result<TrayMenu> create_tray_menu(std::vector<TrayMenuItem> items) override {
    return TrayMenu{std::move(items)};
  }
  Status create_tray_icon(const TrayIconSpec& spec, const AppContext& context) override {
    if (tray_) return make_error("the tray icon exists already");
    auto tray = GtkTray::create(spec, context, *host_);
    if (!tray) return std::move(tray).take_error();
    tray_ = std::move(tray).value();
    return {};
  }

  // WindowOwner
  BackendHost& host() override { return *host_; }
  void window_gone(const std::string& label) override {
    // The window object is still on the stack of its own signal handler.
    auto it = windows_.find(label);
    if (it == windows_.end()) return;
    std::shared_ptr<GtkWebWindow> dying(std::move(it->second));
    windows_.erase(it);
    host_->window_destroyed(label);
    post([dying] {});
  }
  void automation_closed() override { quit(0); }

 private:
  // GTK and WebKit objects go on the loop's thread while it still is the
  // program's main thread: the last holder of the application may be a worker
  // whose task ended the program (an update's installer start), and WebKit
  // aborts when a view is disposed on any other thread.
  void close_everything() {
    tray_.reset();
    auto windows = std::move(windows_);
    windows_.clear();
    for (auto& [label, window] : windows) {
      window.reset();
      host_->window_destroyed(label);
    }
  }

  void schedule_locked() {
    if (scheduled_) return;
    scheduled_ = true;
    idle_source_ = g_idle_add_full(G_PRIORITY_DEFAULT, &GtkBackend::drain, this, nullptr);
  }

  // A delayed task joins the queue when its time has come, so it runs in turn
  // with the tasks posted meanwhile.
  struct Delayed {
    GtkBackend* backend;
    std::function<void()> task;
    guint source;
  };
  static gboolean fire(gpointer data) {
    auto* delayed = static_cast<Delayed*>(data);
    GtkBackend* self = delayed->backend;
    {
      std::lock_guard lock(self->queue_mutex_);
      self->delayed_.erase(delayed);
    }
    (void)self->post(std::move(delayed->task));
    return G_SOURCE_REMOVE;
  }

  static gboolean drain(gpointer self_ptr) {
    auto* self = static_cast<GtkBackend*>(self_ptr);
    // Tasks posted while these run wait for the next turn, so the display
    // keeps being served under a steady stream of posts.
    std::deque<std::function<void()>> batch;
    {
      std::lock_guard lock(self->queue_mutex_);
      batch.swap(self->queue_);
    }
    for (auto& task : batch) {
      try {
        if (task) task();
      } catch (const std::exception& e) {
        std::fprintf(stderr, "zorvane: a main-loop task failed: %s\n", e.what());
      } catch (...) {
        std::fprintf(stderr, "zorvane: a main-loop task failed\n");
      }
    }
    std::lock_guard lock(self->queue_mutex_);
    if (self->queue_.empty() || self->loop_ended_) {
      self->scheduled_ = false;
      self->idle_source_ = 0;
      return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
  }

  bool automation_;
  BackendHost* host_ = nullptr;
  std::thread::id main_thread_;
  GMainLoop* loop_ = nullptr;
  std::map<std::string, std::shared_ptr<GtkWebWindow>, std::less<>> windows_;
  std::unique_ptr<GtkTray> tray_;
  std::vector<guint> signal_sources_;

  std::mutex queue_mutex_;
  std::deque<std::function<void()>> queue_;
  bool scheduled_ = false;
  guint idle_source_ = 0;
  std::set<Delayed*> delayed_;
  bool loop_ended_ = false;
  bool quit_requested_ = false;
  int exit_code_ = 0;
};

}  // namespace

Result<std::unique_ptr<Backend>> make_gtk_backend() {
  const bool automation = prepare_automation_from_environment();
  (void)apply_painting_environment();
  (void)apply_sound_environment();
  if (!gtk_init_check(nullptr, nullptr)) return make_error("cannot open the display (is DISPLAY set?)");
  return std::unique_ptr<Backend>(std::make_unique<GtkBackend>(automation));
}

}  // namespace zorvane::shell::gtk
