/*
 * Implements the controller commands: recording a summon binding, reporting controller status,
 * testing the shortcut, summoning from the web view and exporting diagnostics. The handlers share
 * ControllerRuntime, which holds the polled status, the name of a web pad and the armed test flag,
 * while the binding itself lives in the settings store. Both the diagnostics command and the
 * export build their status with controller_status_snapshot, so they merge the native and web pads
 * in the same way.
 */
#include "lib/controller/controller_commands.hpp"

#include "controller/button_table.hpp"
#include "lib/controller/controller_poll.hpp"
#include "lib/desktop/window_commands.hpp"
#include "lib/tessal/tessal_trace.hpp"
#include "lib/tessal/tessal_window.hpp"
#include "model/text_case.hpp"
#include "platform/filesystem.hpp"
#include "settings/settings_json_writer.hpp"
#include "settings/settings_store.hpp"

namespace zorvane::lib {

namespace {

settings::SettingsStore& store_of(const shell::App& app) { return app.state<settings::SettingsStore>(); }

Result<std::string> saved_binding(const shell::App& app) {
  auto stored = store_of(app).read_settings();
  if (!stored) return std::move(stored).take_error();
  return std::move(stored->controller_summon_binding);
}

void set_last_test_result(ControllerRuntime& runtime, std::string_view text) {
  auto status = runtime.status.write();
  // A poisoned lock drops the text without an error, so callers cannot rely on the result having
  // been recorded.
  if (!status.poisoned()) status->last_test_result = std::string(text);
}

bool xinput_owns_controller(const shell::App& app) {
  auto& runtime = app.state<ControllerRuntime>();
  {
    // The read lock ends with this block, before the pads are queried, so a slow query does not
    // hold up writers of the status.
    auto status = runtime.status.read();
    if (!status.poisoned() && status->connected && status->backend == "XInput") return true;
  }
  // A pad plugged in since the last poll counts too.
  auto& pads = program_desktop(app).pads;
  for (std::uint32_t index = 0; index < platform::controller_pad_count; ++index) {
    if (pads.pad_state(index)) return true;
  }
  return false;
}

CommandResult set_controller_summon_binding(const shell::App& app, std::string binding) {
  // Capture ends before anything that can fail, so a failed read or store still leaves the
  // recorder off.
  app.state<ControllerCaptureState>().active.store(false);
  auto& store = store_of(app);
  auto copy = store.read_settings();
  if (!copy) return std::move(copy).take_error();
  copy->controller_summon_binding = std::move(binding);
  // Saving a binding also turns on the controller and its summon, even if the user had switched
  // either off.
  copy->controller_enabled = true;
  copy->controller_summon = true;
  auto stored = store.store_settings(std::move(copy).value());
  if (!stored) return std::move(stored).take_error();
  auto text = settings::app_settings_to_json(std::move(stored));
  if (!text) return std::move(text).take_error();
  return reply_raw(std::move(text).value());
}

void report_web_controller(const shell::App& app, std::optional<std::string> name) {
  if (name) *name = std::string(model::first_code_points(*name, kWebControllerNameChars));
  auto stored = app.state<ControllerRuntime>().web_controller_name.write();
  // A missing name clears the stored one, after which controller_status_snapshot no longer reports
  // a web pad.
  if (!stored.poisoned()) *stored = std::move(name);
}

}  // namespace

void test_controller_shortcut(const shell::App& app) {
  auto& runtime = app.state<ControllerRuntime>();
  runtime.test_armed.store(true);
  set_last_test_result(runtime, kTestArmedText);
}

// A connected native pad wins over a web pad. With no native pad and a web name of "Pad", the copy
// becomes connected, named "Pad", with the web backend, and its remaining fields keep their polled
// values. The runtime's own status is not changed.
ControllerStatus controller_status_snapshot(ControllerRuntime& runtime, const std::string& binding) {
  ControllerStatus copy;
  {
    auto status = runtime.status.read();
    copy = status.poisoned() ? default_controller_status() : *status;
  }
  copy.saved_chord = binding;
  if (copy.connected) return copy;
  auto web_name = runtime.web_controller_name.read();
  if (web_name.poisoned() || !web_name->has_value()) return copy;
  copy.connected = true;
  copy.controller_name = **web_name;
  copy.backend = "WebView Gamepad API";
  return copy;
}

ControllerCapture poll_controller_capture(const shell::App& app) {
  ControllerCapture capture;
  std::uint16_t held = 0;
  for (const auto& pad : read_controller_pads(app)) {
    if (!pad) continue;
    capture.connected = true;
    held |= pad->buttons;
    // Chords are looked up pad by pad, and the first pad with one sets the binding. Buttons are
    // merged instead: pads holding 0x0001 and 0x1000 give 0x1001 in `held`, but that mix across
    // two pads is not tried as a chord.
    if (auto chord = controller::held_chord(pad->buttons); chord && !capture.binding)
      capture.binding = std::string(*chord);
  }
  // A pad the web view cannot see confirms and cancels the recorder with these.
  capture.buttons = controller::standard_gamepad_buttons(held);
  return capture;
}

std::string controller_web_summon(const shell::App& app) {
  // This check comes before the test flag is touched, so a summon ignored here leaves an armed
  // test waiting.
  if (xinput_owns_controller(app)) return std::string(kWebSummonIgnored);
  auto& runtime = app.state<ControllerRuntime>();
  // exchange reads and clears the flag in one step, so one arming answers a single summon, and
  // that summon does not toggle the window.
  if (runtime.test_armed.exchange(false)) {
    set_last_test_result(runtime, kWebTestPassedStatus);
    return std::string(kWebTestPassedReply);
  }
  // The mode must be read before the toggle below. Compact is traced as going to "orbit", and any
  // other mode as going to "compact".
  const std::string next_mode = current_window_mode(app) == TessalMode::compact ? "orbit" : "compact";
  record_visibility_trace(app, next_mode, "controller", "webview-controller-fallback",
                          "controller_web_summon");
  toggle_tessal_from_controller(app);
  return std::string(kWebSummonHandled);
}

Result<std::string> visibility_export_text(const shell::App& app) {
  const auto trace = visibility_trace_snapshot(app);
  const auto binding = saved_binding(app);
  if (!binding) return make_error(binding.error());
  nlohmann::ordered_json report;
  report["appVersion"] = "0.4.2";
  // Creating the array first makes an empty trace appear as [], since otherwise the key would be
  // left out.
  report["visibility"] = nlohmann::ordered_json::array();
  for (const auto& entry : trace) report["visibility"].push_back(visibility_trace_entry_to_json(entry));
  report["controller"] = controller::controller_status_to_json(
      controller_status_snapshot(app.state<ControllerRuntime>(), binding.value()));
  try {
    // dump throws when a string is not valid UTF-8, which the catch turns into an ordinary error.
    return report.dump(2);
  } catch (const nlohmann::json::exception& failure) {
    return make_error(std::string("Diagnostics could not be serialized: ") + failure.what());
  }
}

Status export_visibility_diagnostics(const shell::App& app, const std::string& path) {
  if (auto refusal = platform::chosen_path_refusal(path))
    return make_error("Diagnostics could not be exported: " + *refusal);
  // The text is complete before the file is created, so a failure to read the settings or build
  // the report does not touch the chosen path.
  auto text = visibility_export_text(app);
  if (!text) return std::move(text).take_error();
  const auto failed = [](const platform::IoError& error) {
    return make_error("Diagnostics could not be exported: " + error.message);
  };
  auto& files = store_of(app).services().files;
  auto file = files.create_file(path);
  if (!file) return failed(file.error());
  if (auto written = file.value()->write(text.value()); !written) return failed(written.error());
  // Some write failures may only show up at close, so its result decides the export's outcome too.
  if (auto closed = file.value()->close(); !closed) return failed(closed.error());
  return {};
}

void add_controller_commands(CommandTable& table) {
  const auto on_main = CommandRuns::main_thread;
  table.add("set_controller_capture", on_main, [](const CommandCall& call) -> CommandResult {
    const bool active = call.args.boolean("active");
    call.app.state<ControllerCaptureState>().active.store(active);
    return reply_null();
  });
  table.add("poll_controller_capture", on_main, [](const CommandCall& call) -> CommandResult {
    const auto capture = poll_controller_capture(call.app);
    nlohmann::ordered_json reply;
    reply["connected"] = capture.connected;
    reply["binding"] =
        capture.binding ? nlohmann::ordered_json(*capture.binding) : nlohmann::ordered_json(nullptr);
    reply["buttons"] = capture.buttons;
    // Sent raw to keep the order connected, binding, buttons; reply_value takes a plain
    // nlohmann::json, which would sort the keys.
    return reply_raw(reply.dump());
  });
  table.add("set_controller_summon_binding", on_main, [](const CommandCall& call) {
    return set_controller_summon_binding(call.app, call.args.text("binding"));
  });
  table.add("controller_diagnostics", on_main, [](const CommandCall& call) -> CommandResult {
    const auto binding = saved_binding(call.app);
    if (!binding) return make_error(binding.error());
    const auto status = controller_status_snapshot(call.app.state<ControllerRuntime>(), binding.value());
    return reply_raw(controller::controller_status_to_json(status).dump());
  });
  table.add("report_web_controller", on_main, [](const CommandCall& call) -> CommandResult {
    report_web_controller(call.app, call.args.optional_text("name"));
    return reply_null();
  });
  table.add("test_controller_shortcut", on_main, [](const CommandCall& call) -> CommandResult {
    test_controller_shortcut(call.app);
    return reply_null();
  });
  // Toggles directly, without the XInput check, the armed test or the trace entry that
  // controller_web_summon adds.
  table.add("controller_summon", on_main, [](const CommandCall& call) -> CommandResult {
    toggle_tessal_from_controller(call.app);
    return reply_null();
  });
  table.add("controller_web_summon", on_main, [](const CommandCall& call) -> CommandResult {
    // reply_value turns the plain text into a quoted JSON string, which reply_raw would not do.
    return reply_value(controller_web_summon(call.app));
  });
  table.add("export_visibility_diagnostics", on_main, [](const CommandCall& call) -> CommandResult {
    const std::string path = call.args.text("path");
    if (auto written = export_visibility_diagnostics(call.app, path); !written)
      return std::move(written).take_error();
    return reply_null();
  });
}

}  // namespace zorvane::lib
