#pragma once

// The controller's commands: chord capture and its poll, the saved summon
// chord, the status, the web view's pad and its summon fallback, the test and
// the native summon; and the private diagnostics export.

#include <string>
#include <vector>

#include "lib/commands/dispatcher.hpp"
#include "lib/core/managed_states.hpp"
#include "shell/app.hpp"

namespace zorvane::lib {

inline constexpr std::size_t kWebControllerNameChars = 128;
inline constexpr std::string_view kTestArmedText =
    "Armed: press the saved chord once. Zorvane will not open or close during this test.";
inline constexpr std::string_view kWebTestPassedStatus =
    "Passed: the saved chord was detected through the WebView Gamepad API fallback.";
inline constexpr std::string_view kWebTestPassedReply =
    "Controller shortcut test passed through the WebView Gamepad API fallback.";
inline constexpr std::string_view kWebSummonIgnored =
    "Ignored WebView duplicate because XInput owns this controller.";
inline constexpr std::string_view kWebSummonHandled =
    "Controller shortcut handled through the WebView Gamepad API fallback.";

// The status as readers see it: the saved chord set, and the web view's pad
// shown while no XInput pad answers.
ControllerStatus controller_status_snapshot(ControllerRuntime& runtime, const std::string& binding);

// The chord held with Options/Menu on the lowest pad that has one, and the
// buttons held on any connected pad (standard-gamepad numbers), read from the
// pads now.
struct ControllerCapture {
  bool connected = false;
  std::optional<std::string> binding;
  std::vector<int> buttons;
};
ControllerCapture poll_controller_capture(const shell::App& app);

// Arms the test: the next chord, native or web, completes it instead of
// toggling the Tessal.
void test_controller_shortcut(const shell::App& app);

// Answers one of the three texts above.
std::string controller_web_summon(const shell::App& app);

// The private diagnostics file: version, visibility trace and controller
// status, as indented JSON.
Result<std::string> visibility_export_text(const shell::App& app);
Status export_visibility_diagnostics(const shell::App& app, const std::string& path);

void add_controller_commands(CommandTable& table);

}  // namespace zorvane::lib
