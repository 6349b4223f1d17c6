/*
 * Shows one window whose web view loads the application's own pages, and carries calls between
 * those pages and the host. create() makes the object and then runs build(), which sets up the web
 * context, the page bridge, the view and the window in that order. A page's file requests end in
 * serve(); its script messages go through receive() to the host, and the replies return through
 * settle() and evaluate(). page_generation_ ties a reply to the page that asked, and destroyed_
 * stops script delivery once GTK has destroyed the window.
 */
#include "shell/gtk/gtk_window.hpp"

#include <libsoup/soup.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
// Xlib's macros would rename our own types.
#undef Status
#undef None
#undef Bool
#endif

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "assets/embedded_assets.hpp"
#include "shell/app_protocol.hpp"
#include "shell/gtk/web_extension/messages.hpp"
#include "shell/page_call.hpp"

namespace zorvane::shell::gtk {

namespace {

// The page posts its messages to the handler of this name. The signal detail in build() spells the
// same name out, so both must change together or no message arrives.
constexpr const char* kMessageHandler = "zorvane";

// Logical pixels for a physical length, never below one.
int logical(std::uint32_t physical, int scale) {
  // Halves round away from zero: 801 at scale 2 is 400.5 and gives 401. A length of 0 gives 1.
  return std::max(1, static_cast<int>(std::lround(static_cast<double>(physical) / scale)));
}

// The web process modules' folder beside the binary that holds this code (the
// program's library, or an executable that links the shell itself); empty
// when there is none, and the web processes then run without them.
std::string web_extensions_folder() {
  std::filesystem::path binary;
  Dl_info info{};
  // The address of this very function tells the loader which library or executable contains it.
  if (::dladdr(reinterpret_cast<const void*>(&web_extensions_folder), &info) != 0 &&
      info.dli_fname != nullptr)
    binary = info.dli_fname;
  // Stays clear when the path was absolute already, so the check below then only tests for an
  // empty path.
  std::error_code error;
  // The executable itself may be named as it was started (relative or bare).
  if (!binary.is_absolute()) binary = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || binary.empty()) return {};
  const auto folder = binary.parent_path() / kWebExtensionsFolder;
  // A folder that is missing or cannot be examined gives false here rather than an exception.
  return std::filesystem::is_directory(folder, error) ? folder.string() : std::string();
}

}  // namespace

// Only stores copies and the owner reference; no GTK or WebKit object exists until build() has
// run. The owner must outlive the window, since the handlers call it through that reference.
GtkWebWindow::GtkWebWindow(WindowOwner& owner, const WindowConfig& config, const AppContext& context)
    : owner_(owner),
      config_(config),
      product_name_(context.config.product_name),
      version_(context.config.version),
      security_policy_(context.config.content_security_policy),
      find_asset_(context.find_asset) {}

// Building is a second step because receive() takes a weak pointer to this object, which works
// only once a shared pointer owns it.
Result<std::shared_ptr<GtkWebWindow>> GtkWebWindow::create(WindowOwner& owner, const WindowConfig& config,
                                                           const AppContext& context, bool automation) {
  auto window = std::make_shared<GtkWebWindow>(owner, config, context);
  window->build(automation);
  // The pixels must be exactly four bytes each, so a 32 by 32 icon needs 4096 bytes. With any
  // other size the window simply gets no icon, because the pixbuf would read by the stated width
  // and height.
  if (context.window_icon && context.window_icon->rgba.size() ==
                                 std::size_t{context.window_icon->width} * context.window_icon->height * 4) {
    const Icon& icon = *context.window_icon;
    // Copies the pixels, so the pixbuf does not depend on the context staying alive.
    GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
    GdkPixbuf* pixbuf =
        gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                  static_cast<int>(icon.height), static_cast<int>(icon.width * 4));
    // The window takes its own reference, so both local ones can be dropped right after.
    gtk_window_set_icon(window->window_, pixbuf);
    g_object_unref(pixbuf);
    g_bytes_unref(bytes);
  }
  return window;
}

void GtkWebWindow::build(bool automation) {
  // The entry page and the files it names are made ready while the web
  // process starts; the scheme handler then serves them from memory.
  const std::string url = app_url(config_.url);
  // The search starts behind the scheme and its "://", so the first slash found is the one that
  // ends the host and begins the path.
  std::string entry_path = url.substr(url.find('/', kAppScheme.size() + 3));
  // Cuts off query and fragment: "/index.html?x#y" is cut at 11 characters. With neither present
  // the search gives npos, and the minimum keeps the whole length.
  entry_path.resize(std::min(entry_path.size(), entry_path.find_first_of("?#")));
  prepared_ = PreparedAnswers::start(find_asset_, security_policy_, entry_path);
  // Each window has a context of its own, because the scheme handler registered on it is bound to
  // this one object.
  web_context_ = webkit_web_context_new();
  // Before the first load: the web process reads the folder when it starts.
  if (const std::string folder = web_extensions_folder(); !folder.empty())
    webkit_web_context_set_web_extensions_directory(web_context_, folder.c_str());
  report_releases_ = automation;
  g_signal_connect(web_context_, "user-message-received", G_CALLBACK(&on_context_message), this);
  webkit_web_context_register_uri_scheme(web_context_, std::string(kAppScheme).c_str(), &on_scheme_request,
                                         this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
  // Without these the scheme's pages have an opaque origin, and module
  // scripts (always fetched in CORS mode) would not load.
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kAppScheme).c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(kAppScheme).c_str());
  if (automation) {
    webkit_web_context_set_automation_allowed(web_context_, TRUE);
    g_signal_connect(web_context_, "automation-started", G_CALLBACK(&on_automation_started), this);
  }

  content_manager_ = webkit_user_content_manager_new();
  g_signal_connect(content_manager_, "script-message-received::zorvane", G_CALLBACK(&on_script_message),
                   this);
  webkit_user_content_manager_register_script_message_handler(content_manager_, kMessageHandler);
  const std::string script(assets::page_bridge_script());
  // Runs before the page's own scripts, so they find the bridge in place, and only in the top
  // frame, so embedded frames do not get it. The two null lists put no limit on the addresses it
  // runs on.
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content_manager_, user_script);
  webkit_user_script_unref(user_script);

  // These properties can be given only while the view is constructed, which is why the context and
  // the content manager are made first.
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_,
                                       "user-content-manager", content_manager_,
                                       "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
  // Turns the floating reference into one this object owns. The window adds its own when the view
  // is put into it, so view_ stays valid after GTK destroys the window.
  g_object_ref_sink(view_);
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_enable_javascript(settings, !config_.javascript_disabled);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  // A see-through window needs this clear background as well as the alpha visual and the
  // app-paintable flag set on the window below.
  if (config_.transparent) {
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view_, &clear);
  }
  // Connected before the load below, so the first page also passes the navigation check and counts
  // as a page generation.
  g_signal_connect(view_, "decide-policy", G_CALLBACK(&on_decide_policy), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(&on_load_changed), this);
  g_signal_connect(view_, "button-press-event", G_CALLBACK(&on_button_press), this);
  g_signal_connect(view_, "context-menu", G_CALLBACK(&on_context_menu), this);
  if (automation) g_signal_connect(view_, "close", G_CALLBACK(&on_view_close), this);

  // The load starts the page's web process, the longest step of a start; the
  // window is built while that process comes up.
  webkit_web_view_load_uri(view_, url.c_str());

  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  // Held until this object goes, so signal handlers can be disconnected even
  // after GTK destroyed the window.
  g_object_ref(window_);
  gtk_window_set_title(window_, config_.title.c_str());
  gtk_window_set_decorated(window_, config_.decorations);
  // GTK sizes a window it may not resize by its content's natural size, which
  // for a web view is the page's. So the window stays resizable for GTK, and
  // a window the user may not resize has its size pinned by hints instead.
  gtk_window_set_resizable(window_, TRUE);
  gtk_window_set_keep_above(window_, config_.always_on_top);
  gtk_window_set_skip_taskbar_hint(window_, config_.skip_taskbar);
  gtk_window_set_skip_pager_hint(window_, config_.skip_taskbar);
  gtk_window_set_accept_focus(window_, config_.focusable);
  gtk_window_set_focus_on_map(window_, config_.focus && config_.focusable);
  gtk_window_set_deletable(window_, config_.closable);
  // The minimum bounds the user's resizing only; a window the user cannot
  // resize takes whatever size the program gives it (the small trigger).
  if (config_.resizable && (config_.min_width || config_.min_height)) {
    // A bound that was left out becomes 1: a minimum width of 400 alone gives 400 by 1.
    GdkGeometry geometry{};
    geometry.min_width = static_cast<int>(config_.min_width.value_or(1));
    geometry.min_height = static_cast<int>(config_.min_height.value_or(1));
    gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  if (config_.transparent) {
    // Has to happen before the window is realized, as the native window is created with this
    // visual. Where the screen has none with alpha, the default one stays.
    GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_window_get_screen(window_));
    if (visual != nullptr) gtk_widget_set_visual(GTK_WIDGET(window_), visual);
    gtk_widget_set_app_paintable(GTK_WIDGET(window_), TRUE);
  }

  // The configured size is already in logical pixels, so it is only rounded, whereas set_size()
  // must also divide by the scale. A width of 0.2 rounds to 0 and is raised to 1.
  const int width = std::max(1, static_cast<int>(std::lround(config_.width)));
  const int height = std::max(1, static_cast<int>(std::lround(config_.height)));
  gtk_window_set_default_size(window_, width, height);
  if (!config_.resizable) hold_size(width, height);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_widget_show(GTK_WIDGET(view_));

  g_signal_connect(window_, "configure-event", G_CALLBACK(&on_configure), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(&on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(&on_destroy), this);

  if (config_.center) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
    // Some displays, Wayland ones among them, report no primary monitor; the first one is used
    // then, and with no monitor at all the window is not moved.
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0)
      monitor = gdk_display_get_monitor(display, 0);
    if (monitor != nullptr) {
      // The work area leaves out panels and may not begin at zero. With an area at 0,30 of 1920 by
      // 1050, a window of 800 by 600 goes to 560,255.
      GdkRectangle area;
      gdk_monitor_get_workarea(monitor, &area);
      gtk_window_move(window_, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
    }
  }
  // The native window exists from here on, unmapped until shown.
  gtk_widget_realize(GTK_WIDGET(window_));
  if (config_.visible) (void)show();
}

// Handlers go first, so nothing that happens during the teardown calls back into a half-destroyed
// object; the references follow. Each pointer is tested because build() may not have set it.
GtkWebWindow::~GtkWebWindow() {
  *alive_ = false;
  if (view_ != nullptr) g_signal_handlers_disconnect_by_data(view_, this);
  if (content_manager_ != nullptr) g_signal_handlers_disconnect_by_data(content_manager_, this);
  if (web_context_ != nullptr) g_signal_handlers_disconnect_by_data(web_context_, this);
  if (window_ != nullptr && !destroyed_) {
    // Must come before the destroy call: otherwise on_destroy() would run and report the window
    // gone to the owner from inside this destructor.
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(GTK_WIDGET(window_));
  }
  if (view_ != nullptr) g_object_unref(view_);
  if (window_ != nullptr) g_object_unref(window_);
  if (content_manager_ != nullptr) g_object_unref(content_manager_);
  // The context serves the scheme with this object; it must not outlive it.
  if (web_context_ != nullptr) g_object_unref(web_context_);
}

// Equal minimum and maximum leave the user no room to resize. Each new size needs a new call, as
// the old hints would hold the window at the old size.
void GtkWebWindow::hold_size(int width, int height) {
  GdkGeometry geometry{};
  geometry.min_width = geometry.max_width = width;
  geometry.min_height = geometry.max_height = height;
  gtk_window_set_geometry_hints(window_, nullptr, &geometry,
                                static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
}

// The floor of 1 also keeps the divisions by this value in logical() and set_position() valid.
int GtkWebWindow::scale() const { return std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(window_))); }

// --- the application scheme ------------------------------------------------

void GtkWebWindow::on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
  static_cast<GtkWebWindow*>(self)->serve(request);
}

// Answers one request of the page. A foreign host is refused as a failed load; a local address
// gets a full response with a status, taken from the prepared answers if possible and otherwise
// built during this call.
void GtkWebWindow::serve(WebKitURISchemeRequest* request) {
  const Origin origin = origin_of_page(webkit_uri_scheme_request_get_uri(request));
  if (origin.kind != OriginKind::local) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "unknown host");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  // "/a%20b" becomes "/a b". A malformed escape such as "%zz" makes the call return null, and the
  // path is then used as it came.
  char* unescaped = g_uri_unescape_string(raw_path != nullptr ? raw_path : "/", nullptr);
  const std::string path = unescaped != nullptr ? unescaped : (raw_path != nullptr ? raw_path : "/");
  g_free(unescaped);

  std::optional<AppResponse> prepared = prepared_ ? prepared_->take(path) : std::nullopt;
  AppResponse answer =
      prepared ? std::move(*prepared) : answer_app_request(find_asset_, security_policy_, path);
  if (answer.status == 500) std::fprintf(stderr, "zorvane: %s\n", answer.body.c_str());
  // Read before the move below, after which the body's size can no longer be relied on.
  const auto length = static_cast<gint64>(answer.body.size());
  // The text moves to the heap and the bytes object frees it when its last user lets go, so WebKit
  // can read the stream after this method has returned, without a second copy of the body.
  auto* body = new std::string(std::move(answer.body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer text) { delete static_cast<std::string*>(text); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, answer.content_type.c_str());
  // WebKit ignores the content type set above once custom headers are given,
  // so the header set carries it as well.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", answer.content_type.c_str());
  if (answer.security_policy)
    soup_message_headers_append(headers, "Content-Security-Policy", answer.security_policy->c_str());
  // The response takes over the headers, so they are not freed here.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

// --- the page bridge -------------------------------------------------------

void GtkWebWindow::on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                     gpointer self) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  // The bridge sends its messages as strings; a value of any other type is dropped without an
  // answer.
  if (value == nullptr || !jsc_value_is_string(value)) return;
  char* text = jsc_value_to_string(value);
  static_cast<GtkWebWindow*>(self)->receive(text != nullptr ? text : "");
  g_free(text);
}

// Turns a page message into a host request whose reply may come much later. The callback holds a
// weak pointer, so a pending call neither keeps the window alive nor reaches one that is gone, and
// it holds the generation of the page that asked.
void GtkWebWindow::receive(const std::string& message) {
  const std::uint64_t generation = page_generation_;
  // Null until the view has an address; the empty string stands in for it.
  const char* uri = webkit_web_view_get_uri(view_);
  std::weak_ptr<GtkWebWindow> weak = weak_from_this();
  auto request = page_invocation(message, config_.label, uri != nullptr ? uri : "",
                                 [weak, generation](std::uint64_t id, const Reply& reply) {
                                   if (auto self = weak.lock()) self->settle(generation, id, reply);
                                 });
  if (request) owner_.host().handle_invocation(std::move(*request));
}

// Builds a script call from the reply: call 7 with the body {"a":1} becomes
// window.__ZORVANE_SHELL_SETTLE__(7,true,{"a":1}).
void GtkWebWindow::settle(std::uint64_t page_generation, std::uint64_t call_id, const Reply& reply) {
  // A reply to a page that has since been replaced must not settle the new
  // page's call of the same number.
  if (destroyed_ || page_generation != page_generation_) return;
  std::string script = "window.__ZORVANE_SHELL_SETTLE__(" + std::to_string(call_id) + ",";
  // A successful body is placed in the script as it stands, so it must already be JSON, and an
  // empty one becomes null. A failure body goes through json_text() first.
  if (reply.ok) {
    script += "true," + (reply.body.empty() ? std::string("null") : reply.body) + ")";
  } else {
    script += "false," + json_text(reply.body) + ")";
  }
  evaluate(script);
}

void GtkWebWindow::call_page_callback(std::uint64_t callback_id, const nlohmann::json& argument) {
  if (destroyed_) return;
  evaluate("window.__ZORVANE_SHELL_DELIVER__(" + std::to_string(callback_id) + "," + json_text(argument) +
           ")");
}

void GtkWebWindow::release_memory() {
  if (destroyed_) return;
  // Without the module in the web process the message finds no one; that costs nothing.
  webkit_web_context_send_message_to_all_extensions(web_context_,
                                                    webkit_user_message_new(kReleaseMemoryMessage, nullptr));
}

// TRUE marks the message as handled, even if nothing is printed; FALSE leaves messages of other
// names to other handlers.
gboolean GtkWebWindow::on_context_message(WebKitWebContext*, WebKitUserMessage* message, gpointer self_ptr) {
  auto* self = static_cast<GtkWebWindow*>(self_ptr);
  if (g_strcmp0(webkit_user_message_get_name(message), kMemoryReleasedMessage) != 0) return FALSE;
  GVariant* parameters = webkit_user_message_get_parameters(message);
  // The type is checked first because reading a variant as the wrong type is an error in GLib. The
  // value is in bytes, so 3145728 prints as 3072 KiB.
  if (self->report_releases_ && parameters != nullptr &&
      g_variant_is_of_type(parameters, G_VARIANT_TYPE_UINT64)) {
    std::fprintf(stderr, "zorvane: the web process gave back %llu KiB of freed memory\n",
                 static_cast<unsigned long long>(g_variant_get_uint64(parameters) / 1024));
  }
  return TRUE;
}

// Starts the script in the page's main world and does not wait. With no callback given, its result
// and any exception it throws go unnoticed here.
void GtkWebWindow::evaluate(const std::string& script) {
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
}

// --- navigation and page life ----------------------------------------------

gboolean GtkWebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                        WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // What remains is the decision about a response, whose request has already been made.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  // The window shows the application's own pages only: a dropped file or a
  // link elsewhere does not navigate it.
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // A request without an address is refused like one to a foreign origin.
  if (uri == nullptr || origin_of_page(uri).kind != OriginKind::local) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

// Only the start of a load matters. The generation rises before the host hears of it, so any reply
// the host gives from then on to the old page is dropped: a call received in generation 1 finds 2
// in settle().
void GtkWebWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self_ptr) {
  auto* self = static_cast<GtkWebWindow*>(self_ptr);
  if (event != WEBKIT_LOAD_STARTED) return;
  ++self->page_generation_;
  self->owner_.host().page_load_started(self->config_.label);
}

// Keeps the press for start_dragging(), which runs when this event is over. Root coordinates are
// stored because the window manager's drag needs them. FALSE lets the page see the press too.
gboolean GtkWebWindow::on_button_press(GtkWidget*, GdkEventButton* event, gpointer self_ptr) {
  auto* self = static_cast<GtkWebWindow*>(self_ptr);
  // The extra events GDK sends for double and triple clicks have other types and are not stored.
  if (event->button == GDK_BUTTON_PRIMARY && event->type == GDK_BUTTON_PRESS) {
    self->have_press_ = true;
    self->press_button_ = event->button;
    self->press_x_ = static_cast<gint>(event->x_root);
    self->press_y_ = static_cast<gint>(event->y_root);
    self->press_time_ = event->time;
  }
  return FALSE;
}

// --- window events ---------------------------------------------------------

gboolean GtkWebWindow::on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self_ptr) {
  auto* self = static_cast<GtkWebWindow*>(self_ptr);
  const int scale = self->scale();
  const PhysicalPosition position{event->x * scale, event->y * scale};
  // The flag lets the first position through even if it equals the initial value of
  // last_position_.
  if (!self->have_position_ || position != self->last_position_) {
    self->have_position_ = true;
    self->last_position_ = position;
    self->owner_.host().window_moved(self->config_.label, position);
  }
  return FALSE;
}

// TRUE keeps GTK from destroying the window, so a host that returns true keeps it open; on FALSE
// the destruction follows and on_destroy() runs.
gboolean GtkWebWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self_ptr) {
  auto* self = static_cast<GtkWebWindow*>(self_ptr);
  return self->owner_.host().window_close_requested(self->config_.label) ? TRUE : FALSE;
}

// The flag is set before the owner is told, so anything the owner does in response already finds
// the window marked as destroyed. A repeated destroy signal ends at the first check.
void GtkWebWindow::on_destroy(GtkWidget*, gpointer self_ptr) {
  auto* self = static_cast<GtkWebWindow*>(self_ptr);
  if (self->destroyed_) return;
  self->destroyed_ = true;
  g_signal_handlers_disconnect_by_data(self->window_, self);
  self->owner_.window_gone(self->config_.label);
}

// --- automation ------------------------------------------------------------

void GtkWebWindow::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                         gpointer self_ptr) {
  auto* self = static_cast<GtkWebWindow*>(self_ptr);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, self->product_name_.c_str());
  // Parts that cannot be read stay 0: "2.5-beta" gives 2, 5 and 0.
  guint64 major = 0, minor = 0, micro = 0;
  std::sscanf(self->version_.c_str(), "%lu.%lu.%lu", &major, &minor, &micro);
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(&on_automation_create_view), self);
}

// Hands the session the view this window already has, so a test drives the real page. That view
// was constructed as controlled by automation, which WebKit requires here.
WebKitWebView* GtkWebWindow::on_automation_create_view(WebKitAutomationSession*, gpointer self_ptr) {
  return static_cast<GtkWebWindow*>(self_ptr)->view_;
}

void GtkWebWindow::on_view_close(WebKitWebView*, gpointer self_ptr) {
  static_cast<GtkWebWindow*>(self_ptr)->owner_.automation_closed();
}

// The web view's own menu (back, forward, stop, reload) never opens, whatever the page shows or
// failed to show: its Reload would start the whole interface again, and the menu's pointer grab
// keeps the page from seeing the release of the press that opened it.
gboolean GtkWebWindow::on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                       gpointer) {
  return TRUE;
}

// --- window operations -----------------------------------------------------

Status GtkWebWindow::show() {
  gtk_widget_show(GTK_WIDGET(window_));
  // Presenting raises the window and asks for the focus, so a window configured without focus is
  // only shown.
  if (config_.focus && config_.focusable) gtk_window_present(window_);
  return {};
}

Status GtkWebWindow::unminimize() {
  gtk_window_deiconify(window_);
  return {};
}

// This and the other window operations only send a request to the window manager. An empty status
// means it was sent, and the state may change later or not at all.
Status GtkWebWindow::minimize() {
  gtk_window_iconify(window_);
  return {};
}

Status GtkWebWindow::set_size(PhysicalSize size) {
  const int s = scale();
  const int width = logical(size.width, s), height = logical(size.height, s);
  // The pinned size must move first, or the old hints would limit the resize that follows.
  if (!config_.resizable) hold_size(width, height);
  gtk_window_resize(window_, width, height);
  return {};
}

// The division drops the fraction towards zero: at scale 2, 101 becomes 50 and -101 becomes -50.
Status GtkWebWindow::set_position(PhysicalPosition position) {
  const int s = scale();
  gtk_window_move(window_, position.x / s, position.y / s);
  return {};
}

// Asks for the focus whatever the configuration says, unlike show().
Status GtkWebWindow::set_focus() {
  gtk_window_present(window_);
  return {};
}

// Each stored press starts at most one drag; a second call fails until the user presses again.
Status GtkWebWindow::start_dragging() {
  if (!have_press_) return make_error("no pointer press to start a window drag from");
  have_press_ = false;
  gtk_window_begin_move_drag(window_, static_cast<gint>(press_button_), press_x_, press_y_, press_time_);
  return {};
}

// A window that may not be maximised reports success and stays as it is, so a double press on it
// is no error for the caller.
Status GtkWebWindow::internal_toggle_maximize() {
  // A window the user cannot resize is not maximised by a double press either.
  if (!config_.resizable || !config_.maximizable) return {};
  if (gtk_window_is_maximized(window_))
    gtk_window_unmaximize(window_);
  else
    gtk_window_maximize(window_);
  return {};
}

// Tells whether the window was shown, not whether it can be seen: a minimized one still counts as
// visible.
Result<bool> GtkWebWindow::is_visible() {
  return static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(window_)));
}

Result<bool> GtkWebWindow::is_minimized() {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
  return gdk_window != nullptr && (gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

Result<bool> GtkWebWindow::is_focused() { return static_cast<bool>(gtk_window_is_active(window_)); }

Result<double> GtkWebWindow::scale_factor() { return static_cast<double>(scale()); }

Result<NativeHandle> GtkWebWindow::native_handle() {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
#ifdef GDK_WINDOWING_X11
  // Tested at run time too, since a GDK built with X11 support may be running on Wayland, where no
  // such handle exists.
  if (gdk_window != nullptr && GDK_IS_X11_WINDOW(gdk_window))
    return static_cast<NativeHandle>(gdk_x11_window_get_xid(gdk_window));
#endif
  (void)gdk_window;
  return make_error("the window has no X11 handle");
}

}  // namespace zorvane::shell::gtk
