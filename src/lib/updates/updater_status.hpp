#pragma once

// The two update channels, their release feeds, and the status the front end
// shows. No network is involved here: the check and the installation use the
// feed address and the fixed updater configuration.

#include <string>
#include <string_view>

#include "common/result.hpp"
#include "settings/settings_store.hpp"

namespace zorvane::lib {

inline constexpr std::string_view kStableChannel = "stable";
inline constexpr std::string_view kTestChannel = "test";
// Both feeds lie under the release host, account and repository that the
// build sets (the manifest's "releaseRepository"; the running program reads it
// from its context).
inline constexpr std::string_view kStableFeedPath = "releases/latest/download/latest.json";
inline constexpr std::string_view kTestFeedPath = "releases/download/updater-test/latest-test.json";
inline constexpr std::string_view kInvalidChannel = "The selected update channel is invalid.";

inline constexpr std::string_view kInvalidEndpointPrefix = "The update endpoint is invalid: ";

// The test feed for exactly "test"; the stable feed for every other text.
std::string update_endpoint(std::string_view channel, std::string_view repository);

// Reads the text as an absolute web address (scheme, host, optional port, then
// any path); the failure names what does not parse, as "invalid port number".
Status parse_absolute_address(std::string_view address);

struct UpdaterStatus {
  bool configured = true;
  bool signing_ready = true;
  std::string channel;
  std::string endpoint;
  std::string message;
};

UpdaterStatus updater_status_for(std::string channel, std::string_view repository);
// The JSON object with the keys in their fixed order.
std::string updater_status_to_json(const UpdaterStatus& status);

// "get_updater_status": reports the stored channel as it is.
Result<UpdaterStatus> get_updater_status(const settings::SettingsStore& store, std::string_view repository);
// "set_update_channel": stores a valid channel and answers the stored settings
// as compact JSON, or the refusal or the store's message.
Result<std::string> set_update_channel(settings::SettingsStore& store, const std::string& channel);

}  // namespace zorvane::lib
