#pragma once

// Verbs a program adds to a desktop's control channel, which outside drivers
// (the end-to-end tests) use to act as the user would: each answers the whole
// reply line to its request, on the channel's thread.

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace zorvane::platform {

using ControlVerb = std::function<std::string(const nlohmann::json& request)>;
using ControlVerbs = std::map<std::string, ControlVerb, std::less<>>;

}  // namespace zorvane::platform
