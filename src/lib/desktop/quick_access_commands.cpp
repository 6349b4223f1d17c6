#include "lib/desktop/quick_access_commands.hpp"

#include "lib/desktop/window_commands.hpp"
#include "quick_access/launching.hpp"
#include "quick_access/quick_access_scan.hpp"
#include "settings/settings_json_reader.hpp"
#include "settings/settings_store.hpp"
#include "windows/shell_icon_cache.hpp"

namespace zorvane::lib {

namespace {

Result<quick_access::QuickAccessServices> services_of(const shell::App& app) {
  auto* state = app.try_state<DesktopState>();
  if (state == nullptr) return make_error(std::string(kNoDesktopText));
  auto& d = state->desktop;
  return quick_access::QuickAccessServices{d.files, d.shell_execute, d.child_processes, d.shell_icons,
                                           windows::process_shell_icon_cache()};
}

CommandResult get_quick_access(const CommandCall& call) {
  auto services = services_of(call.app);
  // The command has no error of its own: without a desktop the lists are empty.
  if (!services) return reply_raw(quick_access::quick_access_result_to_json({}));
  return reply_raw(
      quick_access::quick_access_result_to_json(quick_access::get_quick_access(services.value())));
}

CommandResult open_quick_path(const CommandCall& call) {
  const std::string path = call.args.text("path");
  auto services = services_of(call.app);
  if (!services) return std::move(services).take_error();
  auto opened = quick_access::open_shell_target(services->shell, path);
  if (!opened) return std::move(opened).take_error();
  // The item just opened keeps the focus: nothing is handed back to the
  // window that was active before the Tessal.
  auto stored = call.app.state<settings::SettingsStore>().read_settings();
  if (!stored) return std::move(stored).take_error();
  const bool dock_persistent = stored->dock_persistent;
  if (auto* after = call.app.try_state<AfterActivation>(); after != nullptr && after->run)
    after->run(call.app, dock_persistent);
  return reply_null();
}

CommandResult reveal_quick_path(const CommandCall& call) {
  const std::string path = call.args.text("path");
  auto services = services_of(call.app);
  if (!services) return std::move(services).take_error();
  if (auto message = quick_access::reveal_quick_path(services.value(), path))
    return make_error(std::move(*message));
  return reply_null();
}

CommandResult launch_workspace(const CommandCall& call) {
  auto apps = settings::workspace_app_list_from_json_ref(call.args.value("apps"));
  if (!apps) call.args.fail("apps", apps.error());
  auto services = services_of(call.app);
  if (!services) return std::move(services).take_error();
  return reply_value(nlohmann::json(quick_access::launch_workspace_apps(services.value(), apps.value())));
}

}  // namespace

std::vector<std::string> launch_workspace_apps(const shell::App& app,
                                               const std::vector<settings::WorkspaceApp>& apps) {
  auto services = services_of(app);
  if (!services) return {services.error()};
  return quick_access::launch_workspace_apps(services.value(), apps);
}

void add_quick_access_commands(CommandTable& table) {
  table.add("get_quick_access", CommandRuns::main_thread, get_quick_access);
  table.add("open_quick_path", CommandRuns::main_thread, open_quick_path);
  table.add("reveal_quick_path", CommandRuns::main_thread, reveal_quick_path);
  table.add("launch_workspace", CommandRuns::main_thread, launch_workspace);
}

}  // namespace zorvane::lib
