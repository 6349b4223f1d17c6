#pragma once

// The seam between the shell's core and a windowing backend (gtk/, win32/, headless/).
//
// Threading contract:
// - The "main thread" is the thread that calls App::run (and Builder::build).
//   The backend's event loop runs there. Every Backend method is called on the
//   main thread, except post(), quit() and is_main_thread(), which any thread
//   may call.
// - post() queues a task for the loop; tasks run in the order posted. The core
//   uses it to carry window operations, replies and event deliveries issued on
//   other threads to the main loop, so a backend never sees another thread.
// - Every BackendHost method is called by the backend on the main thread.
//
// Calls from a page:
// - The page script sends (command, payload, call id); the backend hands the
//   core an InvocationRequest with the calling window's label, the address of
//   the calling page as the web view reports it (never assumed), and a
//   ReplySink that knows how to settle that page promise. The core decides
//   the call and invokes the sink exactly once, on the main loop, with either
//   the compact JSON reply or the error text.
// - Events leave through call_page_callback(): the page registered a callback
//   id with "event.listen"; the core calls it with {event, id, payload}.
// - When a window's page starts loading (reload, navigation) the backend calls
//   page_load_started(), which ends that page's subscriptions.

#include <chrono>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "shell/context.hpp"
#include "shell/invocation.hpp"
#include "shell/tray.hpp"
#include "shell/window.hpp"

namespace zorvane::shell {

struct FileDialogFilter {
  std::string name;
  std::vector<std::string> extensions;
};

struct FileDialogOptions {
  std::optional<std::string> title;
  std::optional<std::string> default_path;  // a folder, a file path or a bare file name
  std::vector<FileDialogFilter> filters;
  bool directory = false;
  bool multiple = false;
};

enum class FileDialogKind { open, save };

// The outcome of a file dialog: a path (JSON string), a list of paths (open
// with multiple), or null when nothing was chosen; or a failure message.
using FileDialogDone = std::function<void(Result<nlohmann::json>)>;

// Implemented by the core; called by the backend on the main thread.
class BackendHost {
 public:
  virtual void handle_invocation(InvocationRequest request) = 0;
  // Every change of a window's position, the program's own moves included.
  virtual void window_moved(std::string_view label, PhysicalPosition position) = 0;
  // The user (or the system) asks to close the window. Returns true when the
  // program prevented the close; otherwise the backend closes the window.
  virtual bool window_close_requested(std::string_view label) = 0;
  // The window is gone; its NativeWindow must not be used any more.
  virtual void window_destroyed(std::string_view label) = 0;
  virtual void page_load_started(std::string_view label) = 0;
  // The user chose a tray menu item, or acted on the tray icon.
  virtual void tray_menu_chosen(std::string_view id) = 0;
  virtual void tray_icon_event(const TrayIconEvent& event) = 0;

 protected:
  ~BackendHost() = default;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Once, from Builder::build, before any other call: prepares the event loop.
  virtual Status start(BackendHost& host) = 0;

  // Creates a window from its declaration and loads app_url(config.url) in
  // it; the backend serves that origin from context.find_asset with the
  // context's content security policy. Called on the loop, before the setup
  // hook. The backend owns the window; the pointer stays valid until the
  // backend reports window_destroyed for its label. A null pointer without
  // an error means the window was left out (the headless backend's way of
  // playing a shell that holds no such window); a failure ends the run.
  virtual Result<NativeWindow*> create_window(const WindowConfig& config, const AppContext& context) = 0;

  // The window with this label, or nullptr when there is none.
  virtual NativeWindow* find_window(std::string_view label) = 0;

  // Runs the event loop on the calling thread until quit(); on_started runs
  // on the loop before anything else. Returns the exit code given to quit().
  // Tasks still queued when the loop ends are destroyed without running.
  // Objects bound to the loop's thread (a toolkit's windows) are freed there
  // before it returns, since the core may be released on another thread.
  virtual int run(std::function<void()> on_started) = 0;

  // Any thread: ends the loop with this exit code.
  virtual void quit(int exit_code) = 0;

  // Any thread: queues a task for the loop (FIFO). Returns false when the
  // loop has ended and the task was dropped.
  virtual bool post(std::function<void()> task) = 0;

  // Any thread: queues the task for the loop once the delay has passed (a
  // backend without a clock may queue it at once). False when the loop has
  // ended and the task was dropped; a task still waiting when the loop ends
  // is dropped without running.
  virtual bool post_after(std::chrono::milliseconds delay, std::function<void()> task) = 0;

  // Any thread: whether the caller runs on the loop's thread.
  virtual bool is_main_thread() const = 0;

  // Calls the callback the page of window `label` registered under this id
  // with one JSON argument. A callback the page no longer knows is dropped.
  virtual void call_page_callback(std::string_view label, std::uint64_t callback_id,
                                  const nlohmann::json& argument) = 0;

  // Asks the windows' page processes to give the memory they have freed back
  // to the system (a page at rest after heavy painting). Nothing to do for a
  // backend without such processes, or when a process cannot be asked.
  virtual void release_memory() = 0;

  // Shows a native file dialog for the window; done runs on the loop, once.
  virtual void show_file_dialog(std::string_view label, FileDialogKind kind, FileDialogOptions options,
                                FileDialogDone done) = 0;

  // The tray, built once: each entry, then the menu of them, then the icon
  // showing that menu. Each step can fail with the shell's error. Events of
  // the icon and its menu reach the host on the loop.
  virtual Result<TrayMenuItem> create_tray_item(TrayMenuItem item) = 0;
  virtual Result<TrayMenu> create_tray_menu(std::vector<TrayMenuItem> items) = 0;
  virtual Status create_tray_icon(const TrayIconSpec& spec, const AppContext& context) = 0;
};

}  // namespace zorvane::shell
