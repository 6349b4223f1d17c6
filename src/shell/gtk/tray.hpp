#pragma once

// The tray icon on a Linux desktop: a StatusNotifierItem through
// libayatana-appindicator, with a GTK menu that the tray host shows. The host
// reports no click on the icon itself, only menu choices.

#include <memory>

#include "common/result.hpp"
#include "shell/backend.hpp"

namespace zorvane::shell::gtk {

class GtkTray {
 public:
  // Fails without a session bus (the indicator would otherwise make GLib
  // start a bus daemon of its own) or when the icon cannot be written.
  static Result<std::unique_ptr<GtkTray>> create(const TrayIconSpec& spec, const AppContext& context,
                                                 BackendHost& host);
  ~GtkTray();
  GtkTray(const GtkTray&) = delete;
  GtkTray& operator=(const GtkTray&) = delete;

  struct Impl;

 private:
  explicit GtkTray(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace zorvane::shell::gtk
