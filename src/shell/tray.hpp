#pragma once

// The program's icon in the notification area and its context menu, as the
// shell builds them. The menu's items and the icon's events are plain records;
// the handlers run on the main loop, one event at a time.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/context.hpp"

namespace zorvane::shell {

class App;

// One entry of the tray menu: an item (id and text) or a separator.
struct TrayMenuItem {
  std::string id;
  std::string text;
  bool enabled = true;
  std::optional<std::string> accelerator;
  bool separator = false;
};

struct TrayMenu {
  std::vector<TrayMenuItem> items;
};

enum class TrayIconEventKind { click, double_click, enter, move, leave };
enum class TrayMouseButton { left, right, middle };
enum class TrayButtonState { pressed, released };

struct TrayIconEvent {
  TrayIconEventKind kind = TrayIconEventKind::click;
  TrayMouseButton button = TrayMouseButton::left;
  TrayButtonState state = TrayButtonState::released;  // clicks only
};

struct TrayMenuEvent {
  std::string id;
};

using TrayIconHandler = std::function<void(App& app, const TrayIconEvent& event)>;
using TrayMenuHandler = std::function<void(App& app, const TrayMenuEvent& event)>;

// What the backend shows; the handlers stay with the core.
struct TrayIconSpec {
  Icon icon;
  std::string tooltip;
  // The name the tray host lists the icon under (hosts without tooltips show it).
  std::string title;
  TrayMenu menu;
  bool menu_on_left_click = true;
};

struct TrayIconOptions {
  TrayIconSpec spec;
  TrayIconHandler on_icon_event;
  TrayMenuHandler on_menu_event;
};

}  // namespace zorvane::shell
