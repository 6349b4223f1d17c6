#include "lib/commands/settings_record.hpp"

#include <string>
#include <utility>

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
  change(copy.value());
  return app.state<settings::SettingsStore>().store_settings(std::move(copy).value());
}

CommandResult settings_record_reply(Result<settings::AppSettings> stored) {
  if (!stored) return std::move(stored).take_error();
  auto text = settings::app_settings_to_json(stored.value());
  if (!text) return std::move(text).take_error();
  return reply_raw(std::move(text).value());
}

}  // namespace zorvane::lib
