/*
 * Connects the page's settings commands to the settings store. Reads, saves and imports all end in
 * settings_record_reply, which writes the resulting record as JSON or passes the error on, while
 * an export answers null. Commands that change a single field go through store_changed_settings,
 * which reads a copy, edits it and stores it.
 */
#include "lib/commands/settings_record.hpp"

#include <filesystem>
#include <string>
#include <utility>

#include "settings/settings_commands.hpp"
#include "settings/settings_json_reader.hpp"
#include "settings/settings_json_writer.hpp"
#include "settings/settings_store.hpp"

namespace zorvane::lib {

Result<settings::AppSettings> read_settings_copy(const shell::App& app) {
  auto copy = app.state<settings::SettingsStore>().read_settings();
  if (!copy) return make_error(std::string(settings::kSettingsUnavailable));
  return copy;
}

Result<settings::AppSettings> store_changed_settings(
    const shell::App& app, const std::function<void(settings::AppSettings&)>& change) {
  auto copy = read_settings_copy(app);
  if (!copy) return copy;
  // The change works on the copy alone, so if it throws, store_settings is not reached and the
  // stored record stays as it was.
  change(copy.value());
  return app.state<settings::SettingsStore>().store_settings(std::move(copy).value());
}

CommandResult settings_record_reply(Result<settings::AppSettings> stored) {
  if (!stored) return std::move(stored).take_error();
  auto text = settings::app_settings_to_json(stored.value());
  if (!text) return std::move(text).take_error();
  return reply_raw(std::move(text).value());
}

void add_settings_commands(CommandTable& table) {
  table.add("get_settings", CommandRuns::main_thread, [](const CommandCall& call) {
    return settings_record_reply(call.app.state<settings::SettingsStore>().read_settings());
  });
  table.add("save_settings", CommandRuns::main_thread, [](const CommandCall& call) {
    auto record = settings::app_settings_from_json_ref(call.args.value("settings"));
    // The next statement takes the record's value without another check, so it relies on fail not
    // returning.
    if (!record) call.args.fail("settings", record.error());
    return settings_record_reply(
        settings::save_settings(call.app.state<settings::SettingsStore>(), std::move(record).value()));
  });
  table.add("import_settings", CommandRuns::main_thread, [](const CommandCall& call) {
    const std::filesystem::path path = call.args.text("path");
    return settings_record_reply(settings::import_settings(call.app.state<settings::SettingsStore>(), path));
  });
  // The return type is spelled out because the two returns have different types, an error and a
  // JsonReply, which a lambda cannot deduce.
  table.add("export_settings", CommandRuns::main_thread, [](const CommandCall& call) -> CommandResult {
    const std::filesystem::path path = call.args.text("path");
    if (Status exported = settings::export_settings(call.app.state<settings::SettingsStore>(), path);
        !exported) {
      return std::move(exported).take_error();
    }
    return reply_null();
  });
}

}  // namespace zorvane::lib
