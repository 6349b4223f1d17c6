/*
 * Registers the commands that list, open and reveal quick access items and launch a workspace's
 * apps. The handlers share one QuickAccessDesktop, which keeps the desktop alive together with the
 * services drawn from it. The public launch_workspace_apps does not use that shared object: it
 * builds its services on each call from the desktop of the app it is given.
 */
#include "lib/desktop/quick_access_commands.hpp"

#include "lib/desktop/window_commands.hpp"
#include "quick_access/launching.hpp"
#include "quick_access/quick_access_scan.hpp"
#include "settings/settings_json_reader.hpp"
#include "settings/settings_store.hpp"
#include "windows/shell_icon_cache.hpp"

namespace zorvane::lib {

namespace {

quick_access::QuickAccessServices services_of(const platform::Desktop& d) {
  return quick_access::QuickAccessServices{d.files, d.shell_execute, d.child_processes, d.shell_icons,
                                           windows::process_shell_icon_cache()};
}

// The services of the desktop the commands were registered with, held alive
// by it.
struct QuickAccessDesktop {
  // Declared before the services so that it is destroyed after them.
  SharedDesktop desktop;
  quick_access::QuickAccessServices services;
};

CommandResult quick_access_lists(const quick_access::QuickAccessServices& services) {
  return reply_raw(quick_access::quick_access_result_to_json(quick_access::get_quick_access(services)));
}

CommandResult open_quick_path(const CommandCall& call, const quick_access::QuickAccessServices& services) {
  const std::string path = call.args.text("path");
  auto opened = quick_access::open_shell_target(services.shell, path);
  // A failed open returns here, so the after-activation step runs only for an item that was
  // opened.
  if (!opened) return std::move(opened).take_error();
  // The item just opened keeps the focus: nothing is handed back to the
  // window that was active before the Tessal.
  auto stored = call.app.state<settings::SettingsStore>().read_settings();
  // The item is already open by now, so an error from here means only that the after-activation
  // step was not run.
  if (!stored) return std::move(stored).take_error();
  const bool dock_persistent = stored->dock_persistent;
  call.app.state<AfterActivation>().run(call.app, dock_persistent);
  return reply_null();
}

CommandResult reveal_quick_path(const CommandCall& call, const quick_access::QuickAccessServices& services) {
  const std::string path = call.args.text("path");
  // The test is the reverse of the one for a Result: a returned message means failure, and an
  // empty optional means success.
  if (auto message = quick_access::reveal_quick_path(services, path)) return make_error(std::move(*message));
  return reply_null();
}

CommandResult launch_workspace(const CommandCall& call, const quick_access::QuickAccessServices& services) {
  auto apps = settings::workspace_app_list_from_json_ref(call.args.value("apps"));
  // The call to fail has to leave the handler, because the next line takes the value without
  // checking again.
  if (!apps) call.args.fail("apps", apps.error());
  // The strings the launch returns become a JSON array, and the command succeeds whether or not it
  // is empty.
  return reply_value(nlohmann::json(quick_access::launch_workspace_apps(services, apps.value())));
}

}  // namespace

std::vector<std::string> launch_workspace_apps(const shell::App& app,
                                               const std::vector<settings::WorkspaceApp>& apps) {
  return quick_access::launch_workspace_apps(services_of(program_desktop(app)), apps);
}

void add_quick_access_commands(CommandTable& table, const SharedDesktop& desktop) {
  // Each handler below copies this pointer, so the desktop lives at least until the last of them
  // is destroyed. The services are built here once, which means the desktop passed in must not be
  // null.
  auto held =
      std::make_shared<const QuickAccessDesktop>(QuickAccessDesktop{desktop, services_of(desktop->desktop)});
  table.add("get_quick_access", CommandRuns::main_thread,
            [held](const CommandCall&) { return quick_access_lists(held->services); });
  table.add("open_quick_path", CommandRuns::main_thread,
            [held](const CommandCall& call) { return open_quick_path(call, held->services); });
  table.add("reveal_quick_path", CommandRuns::main_thread,
            [held](const CommandCall& call) { return reveal_quick_path(call, held->services); });
  table.add("launch_workspace", CommandRuns::main_thread,
            [held](const CommandCall& call) { return launch_workspace(call, held->services); });
}

}  // namespace zorvane::lib
