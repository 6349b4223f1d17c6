#include "lib/updates/updater_status.hpp"

#include "json/json_text.hpp"
#include "settings/settings_json_writer.hpp"

namespace zorvane::lib {

std::string update_endpoint(std::string_view channel, std::string_view repository) {
  std::string endpoint(repository);
  endpoint.append(channel == kTestChannel ? kTestFeedPath : kStableFeedPath);
  return endpoint;
}

UpdaterStatus updater_status_for(std::string channel, std::string_view repository) {
  UpdaterStatus status;
  status.endpoint = update_endpoint(channel, repository);
  status.message = "Signed GitHub " + channel + " updates are enabled.";
  status.channel = std::move(channel);
  return status;
}

std::string updater_status_to_json(const UpdaterStatus& status) {
  std::string out = "{\"configured\":";
  out += status.configured ? "true" : "false";
  out += ",\"signingReady\":";
  out += status.signing_ready ? "true" : "false";
  out += ",\"channel\":";
  json::append_json_string(out, status.channel);
  out += ",\"endpoint\":";
  json::append_json_string(out, status.endpoint);
  out += ",\"message\":";
  json::append_json_string(out, status.message);
  out += '}';
  return out;
}

UpdaterStatus get_updater_status(const settings::SettingsStore& store, std::string_view repository) {
  return updater_status_for(store.read_settings().update_channel, repository);
}

Result<std::string> set_update_channel(settings::SettingsStore& store, const std::string& channel) {
  if (channel != kStableChannel && channel != kTestChannel) return make_error(std::string(kInvalidChannel));
  settings::AppSettings copy = store.read_settings();
  copy.update_channel = channel;
  return settings::app_settings_to_json(store.store_settings(std::move(copy)));
}

}  // namespace zorvane::lib
