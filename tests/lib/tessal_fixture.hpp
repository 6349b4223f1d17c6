#pragma once

// The program on the headless shell with a scripted desktop behind the
// Tessal, and the page listening to every event the Tessal emits.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "lib/core/managed_states.hpp"
#include "lib/program_fixture.hpp"
#include "lib/tessal/tessal_desktop.hpp"
#include "lib/tessal/tessal_trace.hpp"
#include "settings/settings_store.hpp"

namespace zorvane::lib::testing {

struct ScriptedDesktop {
  std::optional<WindowHandle> foreground = WindowHandle{0x500};
  std::optional<CursorPoint> cursor = CursorPoint{100, 100};
  std::vector<MonitorArea> monitors{{"\\\\.\\DISPLAY1", 0, 0, 1920, 1080, 0, 0, 1920, 1040, true}};
  Status activation;
  // Runs inside every activation, before its answer (a test may throw here).
  std::function<void()> on_activate;
  std::vector<std::string> calls;  // "activate 0x..." and "previews-cleared"
};

inline const std::vector<std::string> kTessalEvents{"window-mode", "tessal-open", "tessal-hidden",
                                                    "dock-compact", "zorvane-notification"};

class TessalFixture {
 public:
  explicit TessalFixture(std::vector<std::string> arguments = {"zorvane"}) : program(std::move(arguments)) {}

  // Starts the program; `options` may change how it is started first.
  void start(const std::function<void(RunOptions&)>& adjust = {}) {
    RunOptions options = program.options();
    if (adjust) adjust(options);
    program.start(std::move(options));
    std::uint64_t handler = 1;
    // Only a page can listen, and without the main window there is none.
    for (const auto& event : backend().window_state("main") ? kTessalEvents : std::vector<std::string>{}) {
      auto listened = program.call("event.listen", nlohmann::json{{"event", event}, {"handler", handler++}});
      EXPECT_TRUE(listened.ok) << listened.body;
    }
    TessalDesktop seam;
    seam.foreground_window = [d = desktop] { return d->foreground; };
    seam.cursor_position = [d = desktop] { return d->cursor; };
    seam.list_monitors = [d = desktop] { return d->monitors; };
    seam.activate_target_window = [d = desktop](WindowHandle target) {
      d->calls.push_back("activate " + std::to_string(target));
      if (d->on_activate) d->on_activate();
      return d->activation;
    };
    seam.unregister_all_previews = [d = desktop](const shell::App&) {
      d->calls.push_back("previews-cleared");
    };
    // Put in the program's place before any operation reads it.
    app().state<TessalDesktop>() = std::move(seam);
    clear();
  }

  shell::App& app() { return program.app(); }
  shell::headless::HeadlessBackend& backend() { return own_backend ? *own_backend : program.backend(); }
  settings::SettingsStore& store() { return app().state<settings::SettingsStore>(); }
  shell::headless::HeadlessWindowState& window() { return *backend().window_state("main"); }
  WindowHandle own_handle() { return window().native_handle; }

  void change_settings(const std::function<void(settings::AppSettings&)>& change) {
    auto copy = store().read_settings().value();
    change(copy);
    auto stored = store().store_settings(std::move(copy));
    ASSERT_TRUE(stored.ok()) << stored.error();
  }

  void clear() {
    backend().run_pending();
    backend().clear_window_operations();
    backend().clear_page_callbacks();
    desktop->calls.clear();
    trace_seen = visibility_trace_snapshot(app()).size();
  }

  // The window changes in order, queries left out; a failed one is marked.
  std::vector<std::string> operations() {
    std::vector<std::string> out;
    for (const auto& op : backend().window_operations()) {
      if (op.operation.rfind("is_", 0) == 0 || op.operation == "scale_factor" ||
          op.operation == "native_handle") {
        continue;
      }
      std::string text = op.operation;
      if (!op.argument.empty()) text += " " + op.argument;
      if (!op.succeeded) text += " (failed)";
      out.push_back(text);
    }
    return out;
  }

  // "name" or "name:payload" for each event delivered since the last clear.
  std::vector<std::string> events() {
    backend().run_pending();
    std::vector<std::string> out;
    for (const auto& call : backend().page_callbacks()) {
      std::string text = call.argument.at("event").get<std::string>();
      const auto& payload = call.argument.at("payload");
      if (!payload.is_null())
        text += ":" + (payload.is_string() ? payload.get<std::string>() : payload.dump());
      out.push_back(text);
    }
    return out;
  }

  // "command nextMode reason" for each entry recorded since the last clear.
  std::vector<std::string> trace() {
    std::vector<std::string> out;
    const auto entries = visibility_trace_snapshot(app());
    for (std::size_t i = trace_seen; i < entries.size(); ++i) {
      out.push_back(entries[i].command + " " + entries[i].next_mode + " " + entries[i].reason);
    }
    return out;
  }

  std::string mode() { return std::string(tessal_mode_text(*app().state<WindowModeState>().mode.read())); }

  template <typename T>
  static void poison(Guarded<T>& guarded) {
    try {
      auto held = guarded.write();
      throw std::runtime_error("writer failed");
    } catch (const std::runtime_error&) {
    }
  }

  ProgramFixture program;
  std::shared_ptr<ScriptedDesktop> desktop = std::make_shared<ScriptedDesktop>();
  std::size_t trace_seen = 0;
  // Set by a test that makes the backend itself.
  shell::headless::HeadlessBackend* own_backend = nullptr;
};

}  // namespace zorvane::lib::testing
