/*
 * Puts an icon with a menu into the desktop's tray and takes it away again. GtkTray::create first
 * clears icon folders left by ended processes, then fills an Impl step by step: the icon as a PNG
 * in a new temporary folder, the GTK menu, and last the indicator that refers to both. The Impl
 * owns all of these, so an early return on failure undoes the steps already taken. A chosen menu
 * entry travels from GTK's "activate" signal through its ItemChoice to the BackendHost, which must
 * therefore outlive the tray.
 */
#include "shell/gtk/tray.hpp"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvane::shell::gtk {

namespace {

// Serves as both the PNG's base name and the icon name given to the indicator; the two must agree
// for the lookup in the icon folder to succeed.
constexpr const char* kIconName = "zorvane-tray";
// "zorvane-tray-{process id}-XXXXXX" in the temporary folder.
constexpr std::string_view kFolderPrefix = "zorvane-tray-";

// The process id in a folder name of ours; none for any other name.
std::optional<pid_t> folder_owner(std::string_view name) {
  if (!name.starts_with(kFolderPrefix)) return std::nullopt;
  name.remove_prefix(kFolderPrefix.size());
  const auto dash = name.find('-');
  // For "zorvane-tray-4711-a1B2c3" the rest is "4711-a1B2c3": the dash is at 4 and 11 - 4 - 1
  // leaves the six characters that replaced XXXXXX.
  if (dash == 0 || dash == std::string_view::npos || name.size() - dash - 1 != 6) return std::nullopt;
  pid_t pid = 0;
  for (const char c : name.substr(0, dash)) {
    // Checked before the multiplication, so the largest result is 100,000,000 * 10 + 9, which
    // still fits a 32-bit pid_t.
    if (c < '0' || c > '9' || pid > 100'000'000) return std::nullopt;
    pid = pid * 10 + (c - '0');
  }
  // Zero is refused because kill would take it as the caller's own process group.
  return pid > 0 ? std::optional<pid_t>(pid) : std::nullopt;
}

// A process that was killed or crashed could not remove its icon folder; each
// start removes those of this user whose process is gone. A folder whose
// process id now names another process stays.
void sweep_folders_of_ended_processes(const std::filesystem::path& temp) {
  std::error_code failed;
  for (const auto& entry : std::filesystem::directory_iterator(temp, failed)) {
    const std::string name = entry.path().filename().string();
    const auto pid = folder_owner(name);
    if (!pid) continue;
    struct stat info {};
    // lstat looks at the entry itself, so a symbolic link is passed over, even one that leads to a
    // folder.
    if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
      continue;
    // Signal 0 delivers nothing and only tests for existence. An error such as EPERM still means
    // that the process exists, so ESRCH alone lets the removal go on.
    if (::kill(*pid, 0) == 0 || errno != ESRCH) continue;
    std::error_code ignored;
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

// The data behind one menu entry's "activate" handler, which receives only a raw pointer to it.
struct ItemChoice {
  BackendHost* host;
  std::string id;
};

}  // namespace

struct GtkTray::Impl {
  std::filesystem::path icon_folder;
  AppIndicator* indicator = nullptr;
  GtkWidget* menu = nullptr;
  std::vector<std::unique_ptr<ItemChoice>> choices;

  // The members go after this body, so the choices are still there while the menu whose handlers
  // point at them is destroyed. An empty icon_folder means that none was made.
  ~Impl() {
    if (indicator != nullptr) g_object_unref(indicator);
    if (menu != nullptr) gtk_widget_destroy(menu);
    if (!icon_folder.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(icon_folder, ignored);
    }
  }

  // The indicator names its icon by file, so the pixels go to a PNG in a
  // folder of our own that only this user can read.
  Status write_icon(const Icon& icon) {
    // GdkPixbuf gets no buffer length and relies on the dimensions, so the size must match
    // exactly: 32 x 32 pixels need 4096 bytes.
    if (icon.width == 0 || icon.height == 0 ||
        icon.rgba.size() != static_cast<std::size_t>(icon.width) * icon.height * 4)
      return make_error("the window icon is empty");
    GError* error = nullptr;
    const std::string pattern = std::string(kFolderPrefix) + std::to_string(::getpid()) + "-XXXXXX";
    gchar* folder = g_dir_make_tmp(pattern.c_str(), &error);
    if (folder == nullptr) {
      std::string message = error != nullptr ? error->message : "unknown error";
      g_clear_error(&error);
      return make_error("the icon folder could not be made: " + message);
    }
    // Stored before the PNG is written, so the destructor removes the folder even when saving
    // fails.
    icon_folder = folder;
    g_free(folder);
    // The pixbuf borrows the pixels without copying them, so it must be released before the icon
    // goes away. A row takes width * 4 bytes, with no padding.
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                 static_cast<int>(icon.width), static_cast<int>(icon.height),
                                                 static_cast<int>(icon.width * 4), nullptr, nullptr);
    const std::string file = (icon_folder / (std::string(kIconName) + ".png")).string();
    const gboolean saved = gdk_pixbuf_save(pixbuf, file.c_str(), "png", &error, nullptr);
    g_object_unref(pixbuf);
    if (saved == FALSE) {
      std::string message = error != nullptr ? error->message : "unknown error";
      g_clear_error(&error);
      return make_error("the icon could not be written: " + message);
    }
    return {};
  }

  void build_menu(const TrayMenu& items, BackendHost& host) {
    menu = gtk_menu_new();
    // A new menu has only a floating reference; sinking it gives the Impl a reference of its own
    // before the indicator gets the menu.
    g_object_ref_sink(menu);
    for (const TrayMenuItem& item : items.items) {
      GtkWidget* widget =
          item.separator ? gtk_separator_menu_item_new() : gtk_menu_item_new_with_label(item.text.c_str());
      gtk_widget_set_sensitive(widget, item.enabled ? TRUE : FALSE);
      if (!item.separator) {
        // Each choice has its own heap allocation, so the pointer handed to GTK stays valid when
        // the vector grows.
        choices.push_back(std::make_unique<ItemChoice>(ItemChoice{&host, item.id}));
        g_signal_connect(widget, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
                           auto* choice = static_cast<ItemChoice*>(data);
                           choice->host->tray_menu_chosen(choice->id);
                         }),
                         choices.back().get());
      }
      gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
    }
    gtk_widget_show_all(menu);
  }
};

GtkTray::GtkTray(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares that type.
GtkTray::~GtkTray() = default;

Result<std::unique_ptr<GtkTray>> GtkTray::create(const TrayIconSpec& spec, const AppContext& /*context*/,
                                                 BackendHost& host) {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");  // NOLINT(concurrency-mt-unsafe)
  if (bus == nullptr || bus[0] == '\0') return make_error("there is no session bus to reach a tray host on");
  // Our own process is running, so the sweep leaves alone a folder that this process made for an
  // earlier tray.
  sweep_folders_of_ended_processes(g_get_tmp_dir());
  auto impl = std::make_unique<Impl>();
  if (auto written = impl->write_icon(spec.icon); !written) return std::move(written).take_error();
  impl->build_menu(spec.menu, host);
  impl->indicator = app_indicator_new("zorvane", kIconName, APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  if (impl->indicator == nullptr) return make_error("the tray indicator could not be made");
  const std::string folder = impl->icon_folder.string();
  app_indicator_set_icon_theme_path(impl->indicator, folder.c_str());
  app_indicator_set_icon_full(impl->indicator, kIconName, spec.title.c_str());
  app_indicator_set_title(impl->indicator, spec.title.c_str());
  app_indicator_set_menu(impl->indicator, GTK_MENU(impl->menu));
  // A new indicator is passive. It turns active last, when its icon, title and menu are in place.
  app_indicator_set_status(impl->indicator, APP_INDICATOR_STATUS_ACTIVE);
  return std::unique_ptr<GtkTray>(new GtkTray(std::move(impl)));
}

}  // namespace zorvane::shell::gtk
