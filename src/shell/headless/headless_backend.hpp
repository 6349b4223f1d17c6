#pragma once

// A backend without a display, for tests: windows are records, the event
// loop is a task queue the test steps, and every window operation is logged
// and can be scripted to fail.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "shell/backend.hpp"

namespace zorvane::shell::headless {

struct WindowOperation {
  std::string label;
  std::string operation;  // "show", "set_size", "set_position", "is_visible", ...
  std::string argument;   // "120x120", "-32000,-32000", or empty
  bool succeeded = true;
};

struct PageCallbackCall {
  std::string label;
  std::uint64_t callback_id = 0;
  nlohmann::json argument;
};

struct FileDialogRequest {
  std::string label;
  FileDialogKind kind = FileDialogKind::open;
  FileDialogOptions options;
};

// The state of a headless window, readable and changeable by tests.
struct HeadlessWindowState {
  WindowConfig config;
  bool visible = false;
  bool minimized = false;
  bool focused = false;
  bool maximized = false;
  PhysicalPosition position;
  PhysicalSize size;
  double scale_factor = 1.0;
  NativeHandle native_handle = 0;
};

// The tray as the program built it.
struct HeadlessTray {
  std::vector<TrayMenuItem> items;  // every entry created, in order
  std::optional<TrayMenu> menu;
  std::optional<TrayIconSpec> icon;
  int menu_shown = 0;  // how often an icon event opened the menu
};

// The label under which fail_operation fails the tray's creations:
// "create_item", "create_menu", "create_icon".
inline constexpr std::string_view kTrayLabel = "tray";

class HeadlessBackend final : public Backend {
 public:
  struct Options {
    // Whether run() returns right after its start-up work (the test then
    // steps the loop with run_pending) or loops until quit().
    bool return_after_start = true;
    // Windows whose creation is skipped, as if the shell held none.
    std::vector<std::string> windows_not_created;
  };

  // What run() returns in stepped mode.
  static constexpr int kSteppedExitCode = -1;

  HeadlessBackend();
  explicit HeadlessBackend(Options options);
  ~HeadlessBackend() override;

  // Backend
  Status start(BackendHost& host) override;
  Result<NativeWindow*> create_window(const WindowConfig& config, const AppContext& context) override;
  NativeWindow* find_window(std::string_view label) override;
  int run(std::function<void()> on_started) override;
  void quit(int exit_code) override;
  bool post(std::function<void()> task) override;
  // The headless loop keeps no clock: a delayed task is queued at once.
  bool post_after(std::chrono::milliseconds delay, std::function<void()> task) override;
  bool is_main_thread() const override;
  void call_page_callback(std::string_view label, std::uint64_t callback_id,
                          const nlohmann::json& argument) override;
  void release_memory() override;
  void show_file_dialog(std::string_view label, FileDialogKind kind, FileDialogOptions options,
                        FileDialogDone done) override;
  Result<TrayMenuItem> create_tray_item(TrayMenuItem item) override;
  Result<TrayMenu> create_tray_menu(std::vector<TrayMenuItem> items) override;
  Status create_tray_icon(const TrayIconSpec& spec, const AppContext& context) override;

  // --- test side; call on the main thread unless said otherwise ---

  // A page call from window `label`; returns the call's number. The reply is
  // recorded when the core answers (run_pending carries answers made on
  // other threads).
  std::uint64_t invoke(std::string_view label, std::string_view command,
                       Payload payload = nlohmann::json::object(),
                       std::string_view page_url = "zorvane://localhost/index.html");
  // The same with the arguments as the page's JSON text, read as a real
  // backend reads it; text that does not parse is answered as a backend does.
  std::uint64_t invoke_text(std::string_view label, std::string_view command, std::string_view args_json,
                            std::string_view page_url = "zorvane://localhost/index.html");
  std::optional<Reply> reply(std::uint64_t call) const;
  // How many times the call was answered (a correct core: 0 or 1).
  int reply_count(std::uint64_t call) const;

  // Runs queued tasks until the queue is empty; returns how many ran.
  std::size_t run_pending();
  // Runs tasks (waiting for new ones) until done() holds or the time is up.
  bool run_until(const std::function<bool()>& done,
                 std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

  std::vector<PageCallbackCall> page_callbacks() const;
  void clear_page_callbacks();
  std::vector<WindowOperation> window_operations() const;
  void clear_window_operations();

  // Every later call of this operation on this window fails with the message
  // (until cleared). Operation names as in WindowOperation.
  void fail_operation(std::string_view label, std::string_view operation, std::string message);
  void clear_failures();

  HeadlessWindowState* window_state(std::string_view label);

  // User actions.
  bool request_close(std::string_view label);  // true: the program prevented it
  void user_moved(std::string_view label, PhysicalPosition position);
  void reload_page(std::string_view label);
  void destroy_window(std::string_view label);

  // File dialogs answer from this queue, in order; null when it is empty.
  void queue_file_dialog_answer(Result<nlohmann::json> answer);
  std::vector<FileDialogRequest> file_dialog_requests() const;

  std::optional<int> exit_code() const;
  // How often the program asked the page processes to give memory back.
  int memory_releases() const;

  HeadlessTray tray() const;
  // Any thread: the user acts on the tray icon or chooses a menu item; the
  // program receives it on the loop. False when there is no icon to act on.
  bool deliver_tray_icon_event(TrayIconEvent event);
  bool choose_tray_item(std::string id);

 private:
  class Window;
  friend class Window;

  std::uint64_t submit(std::string_view label, std::string_view command, Payload payload,
                       std::vector<std::string> repeated_keys, std::string_view page_url);

  Status check_failure(std::string_view label, std::string_view operation, std::string argument);
  void moved(std::string_view label, PhysicalPosition position);
  bool take_task(std::function<void()>& task);

  Options options_;
  BackendHost* host_ = nullptr;
  std::thread::id main_thread_;

  mutable std::mutex queue_mutex_;
  std::condition_variable queue_changed_;
  std::deque<std::function<void()>> queue_;
  bool loop_ended_ = false;
  std::optional<int> exit_code_;

  mutable std::mutex record_mutex_;
  int memory_releases_ = 0;
  std::map<std::string, std::unique_ptr<Window>, std::less<>> windows_;
  std::map<std::uint64_t, std::vector<Reply>> replies_;
  std::uint64_t next_call_ = 1;
  std::vector<PageCallbackCall> page_callbacks_;
  std::vector<WindowOperation> operations_;
  std::map<std::string, std::string> failures_;  // "label/operation" -> message
  std::deque<Result<nlohmann::json>> dialog_answers_;
  std::vector<FileDialogRequest> dialog_requests_;
  NativeHandle next_handle_ = 0x10010;
  HeadlessTray tray_;
};

}  // namespace zorvane::shell::headless
