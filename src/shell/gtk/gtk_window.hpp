#pragma once

// One window of the GTK backend: a GtkWindow holding a WebKitWebView that
// shows the application scheme and carries the page bridge.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>
#include <string>

#include "shell/app_protocol.hpp"
#include "shell/backend.hpp"

namespace zorvane::shell::gtk {

// What a window needs of the backend that owns it.
class WindowOwner {
 public:
  virtual BackendHost& host() = 0;
  // The window was destroyed; the owner drops it (later, not on this stack).
  virtual void window_gone(const std::string& label) = 0;
  // The automation session ended.
  virtual void automation_closed() = 0;

 protected:
  ~WindowOwner() = default;
};

class GtkWebWindow final : public NativeWindow, public std::enable_shared_from_this<GtkWebWindow> {
 public:
  static Result<std::shared_ptr<GtkWebWindow>> create(WindowOwner& owner, const WindowConfig& config,
                                                      const AppContext& context, bool automation);
  ~GtkWebWindow() override;

  GtkWindow* gtk_window() const { return window_; }
  void call_page_callback(std::uint64_t callback_id, const nlohmann::json& argument);
  // Asks the window's web processes to give their freed heap back.
  void release_memory();

  Status show() override;
  Status unminimize() override;
  Status minimize() override;
  Status set_size(PhysicalSize size) override;
  Status set_position(PhysicalPosition position) override;
  Status set_focus() override;
  Status start_dragging() override;
  Status internal_toggle_maximize() override;
  Result<bool> is_visible() override;
  Result<bool> is_minimized() override;
  Result<bool> is_focused() override;
  Result<double> scale_factor() override;
  Result<NativeHandle> native_handle() override;

  GtkWebWindow(WindowOwner& owner, const WindowConfig& config, const AppContext& context);

 private:
  void build(bool automation);
  void serve(WebKitURISchemeRequest* request);
  void receive(const std::string& message);
  void settle(std::uint64_t page_generation, std::uint64_t call_id, const Reply& reply);
  void evaluate(const std::string& script);
  int scale() const;
  void hold_size(int width, int height);

  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
  static void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_context_message(WebKitWebContext*, WebKitUserMessage* message, gpointer self);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
  static WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer self);
  static void on_view_close(WebKitWebView*, gpointer self);
  static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                  gpointer);

  WindowOwner& owner_;
  WindowConfig config_;
  std::string product_name_;
  std::string version_;
  std::string security_policy_;
  FindAsset find_asset_;
  std::shared_ptr<PreparedAnswers> prepared_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  GtkWindow* window_ = nullptr;
  WebKitWebContext* web_context_ = nullptr;
  WebKitUserContentManager* content_manager_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::uint64_t page_generation_ = 0;
  // A driven run reports each release of the web process, so a test sees it.
  bool report_releases_ = false;
  bool destroyed_ = false;
  bool have_position_ = false;
  PhysicalPosition last_position_;
  // The last primary press on the page, from which a window drag starts.
  bool have_press_ = false;
  guint press_button_ = 0;
  gint press_x_ = 0;
  gint press_y_ = 0;
  guint32 press_time_ = 0;
};

}  // namespace zorvane::shell::gtk
