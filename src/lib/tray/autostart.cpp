/*
 * Keeps the user's sign-in entry in the registry in step with the launch_at_startup setting.
 * AutostartRegistration builds the command text and writes or deletes it; the command and the
 * refresh at start both go through its add and remove, so the entry has the same form whichever
 * path wrote it. The command changes the registry before it stores the setting, while the refresh
 * only reads the setting.
 */
#include "lib/tray/autostart.hpp"

#include <filesystem>
#include <system_error>

#include "lib/commands/settings_record.hpp"
#include "lib/core/log_service.hpp"
#include "lib/desktop/window_commands.hpp"
#include "platform/unicode_units.hpp"
#include "settings/settings_store.hpp"
#include "windows/utf16_text.hpp"

namespace zorvane::lib {

std::vector<std::uint8_t> enabled_approval_value() {
  std::vector<std::uint8_t> value(12, 0);
  value[0] = 0x02;
  return value;
}

AutostartRegistration::AutostartRegistration(std::string entry_name, std::string program_path,
                                             std::vector<std::string> arguments)
    : entry_name_(platform::units_from_utf8(entry_name)),
      program_path_(std::move(program_path)),
      arguments_(std::move(arguments)) {}

// Arguments are appended as they stand, each after one blank: the path C:\My Apps\a.exe with the
// argument --hidden gives "C:\My Apps\a.exe" --hidden.
std::u16string AutostartRegistration::entry_text() const {
  // Quoted, so that a path with blanks is not split into a program and
  // arguments by whoever starts it at sign-in.
  std::string text = "\"" + program_path_ + "\"";
  for (const auto& argument : arguments_) text += " " + argument;
  return platform::units_from_utf8(text);
}

// The Run value is written before the approval, so an error from the approval write is returned
// with the Run value already in place.
Status AutostartRegistration::add(platform::Registry& registry) const {
  const auto root = platform::RegistryRoot::current_user;
  auto run = registry.open_key(root, std::u16string(kRunKey));
  if (!run) return make_error(run.error().message);
  if (auto written = run.value()->set_text(entry_name_, entry_text()); !written)
    return make_error(written.error().message);
  auto approval = registry.open_key(root, std::u16string(kStartupApprovedKey));
  if (!approval) return {};  // no start-up list to approve the entry in
  if (auto approved = approval.value()->set_binary(entry_name_, enabled_approval_value()); !approved)
    return make_error(approved.error().message);
  return {};
}

Status AutostartRegistration::remove(platform::Registry& registry) const {
  // Only the Run value is deleted here; an approval value stays behind and the next add overwrites
  // it.
  auto run = registry.open_key(platform::RegistryRoot::current_user, std::u16string(kRunKey));
  if (!run) return make_error(run.error().message);
  auto removed = run.value()->delete_value(entry_name_);
  // Nothing to remove is what removing wants, so switching off always works.
  if (!removed && removed.error().code != platform::win_code::file_not_found)
    return make_error(removed.error().message);
  return {};
}

// The error_code overload does not throw, so a link that cannot be read shows up as an empty
// string, which callers have to test for.
std::string running_executable_path() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : path.string();
}

// Settings that cannot be read are treated like the option being off: nothing is touched or
// logged.
void refresh_autostart_registration(const shell::App& app, const AutostartRegistration& registration) {
  auto copy = read_settings_copy(app);
  if (!copy || !copy->launch_at_startup) return;
  platform::Registry& registry = program_desktop(app).registry;
  Status done = registration.remove(registry);
  // Adding runs only after a successful removal, so done holds the first failure for the warning.
  if (done) done = registration.add(registry);
  if (!done) log_warning(std::string(kAutostartRefreshFailed) + done.error());
}

void add_autostart_commands(CommandTable& table, std::shared_ptr<const AutostartRegistration> registration) {
  table.add("set_launch_at_startup", CommandRuns::main_thread,
            [registration](const CommandCall& call) -> CommandResult {
              const bool enabled = call.args.boolean("enabled");
              platform::Registry& registry = program_desktop(call.app).registry;
              // The registry goes first: when it refuses, the command returns here and the stored
              // setting keeps its old value.
              if (auto changed = enabled ? registration->add(registry) : registration->remove(registry);
                  !changed)
                return std::move(changed).take_error();
              return settings_record_reply(store_changed_settings(
                  call.app, [enabled](settings::AppSettings& copy) { copy.launch_at_startup = enabled; }));
            });
}

}  // namespace zorvane::lib
