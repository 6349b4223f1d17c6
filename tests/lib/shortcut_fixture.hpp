#pragma once

// The program on the headless shell over a small simulated desktop, with a
// file system that can fail or stall and a monotonic clock the test moves:
// what the shortcut commands, the handler and the start-up steps need.

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lib/shortcuts/shortcut_handler.hpp"
#include "lib/tessal_fixture.hpp"
#include "platform/sim/simulated_desktop.hpp"
#include "platform/testing/faulty_filesystem.hpp"
#include "platform/testing/manual_clock.hpp"
#include "settings/settings_json_writer.hpp"

namespace zorvane::lib::testing {

inline platform::sim::Scenario shortcut_desktop() {
  platform::sim::Scenario s;
  s.current_process_id = 10;
  s.tessal.handle = 5;
  platform::sim::SimMonitor primary;
  primary.handle = 1;
  primary.info = platform::MonitorInfo{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true, u"\\\\.\\DISPLAY1"};
  s.monitors = {primary};
  s.processes = {{20, u"C:\\Apps\\Tool.exe"}, {21, u"C:\\Apps\\Other.exe"}};
  platform::sim::SimWindow other;
  other.handle = 0x301;
  other.process_id = 21;
  other.title = u"Other";
  platform::sim::SimWindow tool;
  tool.handle = 0x300;
  tool.process_id = 20;
  tool.title = u"Tool";
  s.windows = {other, tool};
  s.foreground = 0x301;
  return s;
}

class ShortcutFixture : public TessalFixture {
 public:
  // Writes `before` as the settings file, then starts the program over `scenario`.
  void start_with(const settings::AppSettings& before, platform::sim::Scenario scenario = shortcut_desktop(),
                  const std::function<void(platform::sim::SimulatedDesktop&)>& prepare = {}) {
    std::filesystem::create_directories(program.settings_file().parent_path());
    {
      std::ofstream out(program.settings_file(), std::ios::binary);
      out << settings::app_settings_to_pretty_json(before).value();
    }
    sim = std::make_shared<platform::sim::SimulatedDesktop>(std::move(scenario));
    if (prepare) prepare(*sim);
    start([this](RunOptions& options) {
      options.files.files = files;
      options.files.clock = clock;
      options.make_desktop = testing::simulated_desktops(
          [this](const EnvironmentLookup&) -> Result<std::shared_ptr<testing::SimulatedRun>> {
            auto run = std::make_shared<testing::SimulatedRun>();
            run->desktop = sim;
            return run;
          });
    });
    EXPECT_EQ(store().read_settings().value(), before) << "the settings file was not taken";
    auto listened =
        program.call("event.listen", nlohmann::json{{"event", "hotkey-released"}, {"handler", 99}});
    EXPECT_TRUE(listened.ok) << listened.body;
    clear();
  }
  void start_with_defaults() { start_with(settings::default_settings()); }

  std::string file_bytes() {
    std::ifstream in(program.settings_file(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::optional<RegisteredHotkey> primary() { return *app().state<HotkeyState>().registered.read(); }
  std::map<std::uint32_t, SecondaryBinding> dedicated() {
    return *app().state<SecondaryHotkeys>().bindings.read();
  }
  std::uint32_t id(const std::string& text) { return sim->shortcut_id(text).value(); }

  // The user presses and lets go; the press runs on the loop, the release
  // on its own thread, and both have ended on return.
  void press(const std::string& text, bool release = true) {
    ASSERT_TRUE(sim->press_shortcut(text).ok()) << text;
    backend().run_pending();
    if (release) {
      ASSERT_TRUE(sim->release_shortcut(text).ok()) << text;
      sim->wait_for_shortcut_deliveries();
    }
    backend().run_pending();
  }

  std::shared_ptr<RealFileSystem> real_files = std::make_shared<RealFileSystem>();
  std::shared_ptr<platform::testing::FaultyFileSystem> files =
      std::make_shared<platform::testing::FaultyFileSystem>(*real_files);
  std::shared_ptr<platform::testing::ManualClock> clock = std::make_shared<platform::testing::ManualClock>();
  std::shared_ptr<platform::sim::SimulatedDesktop> sim;
};

}  // namespace zorvane::lib::testing
