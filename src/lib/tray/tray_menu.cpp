/*
 * Builds the tray icon with its menu and turns the shell's tray events into actions on the window,
 * the hotkey and the program's life. build_tray creates the items from kTrayMenu, then the menu,
 * then the icon, and hooks in the two event handlers, which tell menu entries apart by their id
 * text. The control verbs do not call those handlers directly: they hand made-up events to the
 * app, and they read the built tray back for the report. Failures of the hotkey entries reach the
 * user as notifications, because a menu choice has no caller to answer.
 */
#include "lib/tray/tray_menu.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/commands/settings_record.hpp"
#include "lib/core/notifications.hpp"
#include "lib/shortcuts/shortcut_commands.hpp"
#include "lib/tessal/tessal_trace.hpp"
#include "lib/tessal/tessal_window.hpp"

namespace zorvane::lib {

namespace {

// The emit's own result is dropped on purpose: a notice that cannot be shown has nowhere else to
// be reported from a tray handler.
void notify(const shell::App& app, std::string notice) { (void)emit_notification(app, std::move(notice)); }

// Flips the saved state rather than one kept here, so a change made elsewhere, such as in the
// settings, is taken into account at the next choice.
void toggle_hotkey(const shell::App& app) {
  auto saved = read_settings_copy(app);
  if (!saved) {
    notify(app, saved.error());
    return;
  }
  // Taken before the store, since both the new value and the notice derive from it: with true
  // saved, false is stored and the "disabled" notice goes out.
  const bool was_enabled = saved->hotkey_enabled;
  auto stored = set_primary_hotkey_enabled(app, !was_enabled);
  if (!stored) {
    notify(app, stored.error());
    return;
  }
  notify(app, std::string(was_enabled ? kGlobalShortcutDisabled : kGlobalShortcutEnabled));
}

// Building the reply through the JSON library escapes quotes in the message, which the "tray-icon"
// texts contain.
std::string reply_error(const std::string& message) {
  return nlohmann::json{{"ok", false}, {"error", message}}.dump();
}

// Looks a request's text up in one of the tables below. A missing key, a value that is not text
// and an unknown name all give nullopt, so callers answer them with the same error.
template <typename T, std::size_t N>
std::optional<T> named(const nlohmann::json& request, const char* key,
                       const std::array<std::pair<std::string_view, T>, N>& names) {
  // The contains test has to come first: reading an absent key from a const JSON object is
  // undefined.
  if (!request.contains(key) || !request[key].is_string()) return std::nullopt;
  const auto text = request[key].get<std::string>();
  for (const auto& [name, value] : names)
    if (name == text) return value;
  return std::nullopt;
}

constexpr std::array<std::pair<std::string_view, shell::TrayIconEventKind>, 5> kKinds{{
    {"click", shell::TrayIconEventKind::click},
    {"double-click", shell::TrayIconEventKind::double_click},
    {"enter", shell::TrayIconEventKind::enter},
    {"move", shell::TrayIconEventKind::move},
    {"leave", shell::TrayIconEventKind::leave},
}};
constexpr std::array<std::pair<std::string_view, shell::TrayMouseButton>, 3> kButtons{{
    {"left", shell::TrayMouseButton::left},
    {"right", shell::TrayMouseButton::right},
    {"middle", shell::TrayMouseButton::middle},
}};
constexpr std::array<std::pair<std::string_view, shell::TrayButtonState>, 2> kStates{{
    {"pressed", shell::TrayButtonState::pressed},
    {"released", shell::TrayButtonState::released},
}};

constexpr std::string_view kNoTray = "The tray icon was not built.";

}  // namespace

// Nothing is handed to tray_icon until the items, the menu and the icon image are all there, so an
// early failure returns before the icon is asked for.
Status build_tray(const shell::App& app, TrayActions actions) {
  std::vector<shell::TrayMenuItem> items;
  for (const TrayMenuEntry& entry : kTrayMenu) {
    // The table marks a separator by its empty id, so a real entry must have one; its text alone
    // would not make it selectable.
    auto item = entry.id.empty() ? app.tray_separator()
                                 : app.tray_item(std::string(entry.id), std::string(entry.text));
    if (!item) return std::move(item).take_error();
    items.push_back(std::move(item).value());
  }
  auto menu = app.tray_menu(std::move(items));
  if (!menu) return std::move(menu).take_error();

  const auto& icon = app.context().window_icon;
  if (!icon) return make_error("The application has no window icon for the tray.");
  shell::TrayIconOptions options;
  options.spec.icon = *icon;
  options.spec.tooltip = std::string(kTrayTooltip);
  options.spec.title = std::string(kTrayTooltip);
  options.spec.menu = std::move(menu).value();
  // The left click belongs to on_tray_icon_event, which toggles the Tessal; opening the menu on it
  // as well would make one click do two things.
  options.spec.menu_on_left_click = false;
  // The handler gets the app with each event and captures nothing, so the closure does not depend
  // on the reference build_tray was given.
  options.on_icon_event = [](shell::App& handle, const shell::TrayIconEvent& event) {
    on_tray_icon_event(handle, event);
  };
  // The actions are moved into the closure because the handler is called after build_tray has
  // returned.
  options.on_menu_event = [actions = std::move(actions)](shell::App& handle,
                                                         const shell::TrayMenuEvent& event) {
    on_tray_menu_event(handle, event, actions);
  };
  return app.tray_icon(std::move(options));
}

// The ids here must match those in kTrayMenu; one that matches no branch is ignored without a
// notice.
void on_tray_menu_event(const shell::App& app, const shell::TrayMenuEvent& event,
                        const TrayActions& actions) {
  const std::string& id = event.id;
  if (id == "open") {
    record_visibility_trace(app, "orbit", "tray", "tray-open-command", "show_tessal");
    show_tessal(app);
  } else if (id == "settings") {
    // The panel is requested before the event, so the page is told to navigate once its window is
    // on its way up.
    show_mode(app, TessalMode::panel, true);
    (void)app.emit(kNavigateEvent, "settings");
  } else if (id == "hotkey") {
    toggle_hotkey(app);
  } else if (id == "reset_hotkey") {
    auto result = register_primary_hotkey(app, kDefaultPrimaryShortcut);
    notify(app, result ? result->message : result.error());
  } else if (id == "update") {
    show_mode(app, TessalMode::panel, true);
    (void)app.emit(kTrayCheckUpdateEvent, nullptr);
  } else if (id == "restart") {
    if (actions.restart) actions.restart(app);
  } else if (id == "quit") {
    // Previews are dropped while the app still runs, before exit is asked for.
    unregister_all_previews(app);
    app.exit(0);
  }
}

// A left click has a pressed and a released state; acting on the release alone toggles once per
// click, where acting on both would show and hide again.
void on_tray_icon_event(const shell::App& app, const shell::TrayIconEvent& event) {
  if (event.kind != shell::TrayIconEventKind::click || event.button != shell::TrayMouseButton::left ||
      event.state != shell::TrayButtonState::released)
    return;
  record_visibility_trace(app, "toggle", "tray", "tray-left-click", "toggle_tessal");
  toggle_tessal(app);
}

// Each verb holds a weak handle and locks it per request, so the verbs do not keep the app alive;
// an app that is gone gets the same answer as a tray that was not built.
platform::ControlVerbs tray_control_verbs(shell::WeakApp app) {
  platform::ControlVerbs verbs;
  verbs["tray"] = [app](const nlohmann::json&) {
    auto held = app.lock();
    auto tray = held ? held->built_tray() : std::nullopt;
    if (!tray) return reply_error(std::string(kNoTray));
    nlohmann::json menu = nlohmann::json::array();
    for (const auto& item : tray->menu.items) {
      if (item.separator) {
        menu.push_back({{"separator", true}});
        continue;
      }
      nlohmann::json entry{{"id", item.id}, {"text", item.text}, {"enabled", item.enabled}};
      if (item.accelerator) entry["accelerator"] = *item.accelerator;
      menu.push_back(std::move(entry));
    }
    return nlohmann::json{{"ok", true},
                          {"tooltip", tray->tooltip},
                          {"menuOnLeftClick", tray->menu_on_left_click},
                          {"icon", {{"width", tray->icon.width}, {"height", tray->icon.height}}},
                          {"menu", std::move(menu)}}
        .dump();
  };
  verbs["tray-icon"] = [app](const nlohmann::json& request) {
    shell::TrayIconEvent event;
    auto kind = named(request, "kind", kKinds);
    auto button = named(request, "button", kButtons);
    if (!kind || !button)
      return reply_error(
          "\"tray-icon\" needs a \"kind\" (click, double-click, enter, move, leave) and a "
          "\"button\" (left, right, middle).");
    event.kind = *kind;
    event.button = *button;
    // The state is optional: left out, the event keeps its default, but a wrong one is refused
    // rather than ignored.
    if (request.contains("state")) {
      auto state = named(request, "state", kStates);
      if (!state) return reply_error("\"state\" is pressed or released.");
      event.state = *state;
    }
    auto held = app.lock();
    if (!held || !held->deliver_tray_icon_event(event)) return reply_error(std::string(kNoTray));
    return nlohmann::json{{"ok", true}}.dump();
  };
  verbs["tray-menu"] = [app](const nlohmann::json& request) {
    if (!request.contains("id") || !request["id"].is_string())
      return reply_error("\"tray-menu\" needs a text \"id\".");
    auto held = app.lock();
    if (!held || !held->deliver_tray_menu_choice(request["id"].get<std::string>()))
      return reply_error(std::string(kNoTray));
    return nlohmann::json{{"ok", true}}.dump();
  };
  return verbs;
}

}  // namespace zorvane::lib
