/*
 * Keeps the program's windows by label, the one tray icon and the message loop, and carries calls
 * between the shared shell code and them. start() must succeed before anything else, as it sets
 * the host and the loop the other calls rely on. Windows report back through WindowOwner: their
 * end, and their web view's notes and failures. A window that closes by itself leaves through
 * window_gone(); those still open when the loop ends are destroyed by run(), and the host is told
 * of each in both cases.
 */
#include "shell/win32/win32_backend.hpp"

#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <map>
#include <optional>

#include "platform/win32/wide_text.hpp"
#include "shell/win32/file_dialog.hpp"
#include "shell/win32/message_loop.hpp"
#include "shell/win32/tray.hpp"
#include "shell/win32/win32_window.hpp"

namespace zorvane::shell::win32 {

namespace {

// The exit code of a start that failed.
constexpr int kStartFailedExitCode = 101;

// Builds the profile path from the user's local application data: with "D:\Local" and the
// identifier "demo" it gives "D:\Local\demo\WebView". An empty result means the folder could not
// be found.
std::wstring default_user_data_folder(const AppContext& context) {
  wchar_t* local = nullptr;
  std::wstring folder;
  // The buffer is the shell's and must be freed by CoTaskMemFree whether or not the call
  // succeeded; a null pointer is allowed there.
  if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local))) folder = local;
  ::CoTaskMemFree(local);
  if (folder.empty()) return folder;  // the web view then takes its own default
  return folder + L"\\" + platform::win32::wide(context.config.identifier) + L"\\WebView";
}

class Backend final : public Win32Backend, public WindowOwner {
 public:
  explicit Backend(Win32BackendOptions options)
      : web_views_(std::move(options.web_views)),
        user_data_folder_(std::move(options.user_data_folder)),
        log_error_(std::move(options.log_error)),
        log_warning_(std::move(options.log_warning)),
        show_fatal_report_(std::move(options.show_fatal_report)) {
    // The build's own factory may be null as well, which start() turns into an error.
    if (!web_views_) web_views_ = make_system_web_view_factory();
  }

  // Tray and windows go first, while the loop, the factory and the log callbacks they may reach
  // still exist.
  ~Backend() override {
    tray_.reset();
    windows_.clear();
  }

  // The runtime is looked for before the loop is made, so a machine without it fails here with the
  // factory's error and no window appears. The host is not owned and must outlive its use here.
  Status start(BackendHost& host) override {
    host_ = &host;
    if (!web_views_)
      return make_error("this build has no web view: WebView2 was left out, as no WebView2 SDK was given");
    auto version = web_views_->runtime_version();
    if (!version) return std::move(version).take_error();
    auto loop = MessageLoop::create();
    if (!loop) return std::move(loop).take_error();
    loop_ = std::move(loop).value();
    return {};
  }

  Result<NativeWindow*> create_window(const WindowConfig& config, const AppContext& context) override {
    // Labels are the map's keys. Without this check emplace would keep the old window and drop the
    // new one, leaving the returned pointer dangling.
    if (windows_.count(config.label) != 0) return make_error("a window labelled " + config.label + " exists");
    WebViewOptions options;
    options.user_data_folder =
        user_data_folder_.empty() ? default_user_data_folder(context) : user_data_folder_;
    options.app_scheme = std::string(kAppScheme);
    options.app_host = std::string(kAppHost);
    auto window = Win32Window::create(*this, config, context, *web_views_, options);
    if (!window) return std::move(window).take_error();
    // Shared rather than unique, because window_gone() has to keep a window alive after its entry
    // has left the map.
    std::shared_ptr<Win32Window> shared(std::move(window).value());
    NativeWindow* raw = shared.get();
    // The caller's raw pointer is good until window_gone() or the end of run() removes this entry.
    windows_.emplace(config.label, std::move(shared));
    return raw;
  }

  NativeWindow* find_window(std::string_view label) override {
    // The map's std::less<> compares a string_view with the keys directly, so no temporary string
    // is made.
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second.get();
  }

  // Blocks until the loop ends and returns the loop's exit code, after the tray and the remaining
  // windows are gone.
  int run(std::function<void()> on_started) override {
    const int code = loop_->run(std::move(on_started));
    // Windows belong to the loop's thread: they go before run returns.
    tray_.reset();
    // Taken out of the member first, so a host that looks up a label from window_destroyed() finds
    // nothing instead of a window half torn down. A moved-from map has unspecified contents, hence
    // the clear.
    auto windows = std::move(windows_);
    windows_.clear();
    for (auto& [label, window] : windows) {
      // The window is destroyed before the host hears of it, the map's label staying valid for the
      // call.
      window.reset();
      host_->window_destroyed(label);
    }
    return code;
  }

  void quit(int exit_code) override {
    if (loop_) loop_->quit(exit_code);
  }

  // False when there is no loop yet or the loop refuses the task; the task will then not run.
  bool post(std::function<void()> task) override { return loop_ && loop_->post(std::move(task)); }

  bool post_after(std::chrono::milliseconds delay, std::function<void()> task) override {
    return loop_ && loop_->post_after(delay, std::move(task));
  }

  bool is_main_thread() const override { return loop_ && loop_->is_loop_thread(); }

  void call_page_callback(std::string_view label, std::uint64_t callback_id,
                          const nlohmann::json& argument) override {
    // The window may have closed since the callback was handed out; the call is then dropped.
    auto it = windows_.find(label);
    if (it != windows_.end()) it->second->call_page_callback(callback_id, argument);
  }

  void release_memory() override {
    for (auto& [label, window] : windows_) window->release_memory();
  }

  void show_file_dialog(std::string_view label, FileDialogKind kind, FileDialogOptions options,
                        FileDialogDone done) override {
    // The dialog's modal loop runs from a task of its own, not inside the
    // web view's message event that asked for it.
    const bool posted = post([this, label = std::string(label), kind, options = std::move(options), done]() {
      // Looked up when the task runs, not when it is posted: the window may have closed in
      // between, and the dialog then opens without an owner.
      auto it = windows_.find(label);
      HWND owner = it == windows_.end() ? nullptr : it->second->handle();
      done(run_file_dialog(owner, kind, options));
    });
    // The task took a copy of done, so it can still be called here and the caller gets an answer
    // either way.
    if (!posted) done(make_error("The event loop is not running."));
  }

  // Entries and menus are plain records until the icon builds its menu.
  Result<TrayMenuItem> create_tray_item(TrayMenuItem item) override { return item; }
  Result<TrayMenu> create_tray_menu(std::vector<TrayMenuItem> items) override {
    return TrayMenu{std::move(items)};
  }
  Status create_tray_icon(const TrayIconSpec& spec, const AppContext& /*context*/) override {
    // One icon per backend; a second request fails and leaves the first as it is.
    if (tray_) return make_error("the tray icon exists already");
    auto tray = Win32Tray::create(spec, *host_);
    if (!tray) return std::move(tray).take_error();
    tray_ = std::move(tray).value();
    return {};
  }

  Win32Tray* tray() override { return tray_.get(); }

  // WindowOwner
  BackendHost& host() override { return *host_; }
  void window_gone(const std::string& label) override {
    // The window object is still on the stack of its own message handler.
    auto it = windows_.find(label);
    if (it == windows_.end()) return;
    // The entry is removed before the host is told, so the label is already free. The empty task
    // posted last holds another reference, which moves the destructor to a later turn of the loop,
    // after the handler has returned.
    std::shared_ptr<Win32Window> dying(std::move(it->second));
    windows_.erase(it);
    host_->window_destroyed(label);
    (void)post([dying] {});
  }
  void web_view_note(const std::string& message) override {
    std::fprintf(stderr, "zorvane: %s\n", message.c_str());
    if (log_warning_) log_warning_(message);
  }
  void web_view_failed(const std::string& message, bool leaves_no_page) override {
    // A window without its page leaves a tray over nothing: the start ends,
    // as one that failed before the loop does.
    const std::string text = leaves_no_page ? "Zorvane failed to start: " + message : "zorvane: " + message;
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    // The log gets the bare message for a lesser failure, but the full "failed to start" text for
    // one that ends the program.
    if (log_error_) log_error_(leaves_no_page ? text : message);
    if (!leaves_no_page) return;
    if (show_fatal_report_) show_fatal_report_(text);
    // Comes after the report, so the user has been shown the text before the loop is asked to end.
    quit(kStartFailedExitCode);
  }

 private:
  std::unique_ptr<WebViewFactory> web_views_;
  std::wstring user_data_folder_;
  std::function<void(const std::string&)> log_error_;
  std::function<void(const std::string&)> log_warning_;
  std::function<void(const std::string&)> show_fatal_report_;
  // Set by start() and used without a null check by host(), run() and the tray.
  BackendHost* host_ = nullptr;
  std::unique_ptr<MessageLoop> loop_;
  std::map<std::string, std::shared_ptr<Win32Window>, std::less<>> windows_;
  std::unique_ptr<Win32Tray> tray_;
};

}  // namespace

std::unique_ptr<Win32Backend> make_win32_backend(Win32BackendOptions options) {
  return std::make_unique<Backend>(std::move(options));
}

}  // namespace zorvane::shell::win32
