/*
 * Supplies the initial status and turns a status into JSON in which an absent optional text is
 * written as null, so the set of keys is the same in each reply.
 */
#include "controller/controller_status.hpp"

namespace zorvane::controller {

namespace {

nlohmann::ordered_json text_or_null(const std::optional<std::string>& text) {
  return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

}  // namespace

ControllerStatus default_controller_status() { return ControllerStatus{}; }

nlohmann::ordered_json controller_status_to_json(const ControllerStatus& status) {
  // An ordered_json object keeps insertion order, so moving an assignment below changes the order
  // of the keys in the output.
  nlohmann::ordered_json json;
  json["connected"] = status.connected;
  json["controllerName"] = status.controller_name;
  json["backend"] = status.backend;
  json["liveButtons"] = status.live_buttons;
  json["capturedChord"] = text_or_null(status.captured_chord);
  json["savedChord"] = status.saved_chord;
  json["neutral"] = status.neutral;
  json["latched"] = status.latched;
  json["lastTestResult"] = text_or_null(status.last_test_result);
  return json;
}

}  // namespace zorvane::controller
