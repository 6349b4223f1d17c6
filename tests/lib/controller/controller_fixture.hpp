#pragma once

// The program with the Tessal's scripted desktop, the simulated pads, a manual
// monotonic clock and a file system that can be made to fail.

#include <memory>

#include "lib/controller/controller_commands.hpp"
#include "lib/controller/controller_poll.hpp"
#include "lib/tessal_fixture.hpp"
#include "platform/testing/faulty_filesystem.hpp"
#include "platform/testing/manual_clock.hpp"

namespace zorvane::settings {
struct SettingsStoreTestAccess {
  static void poison_settings(SettingsStore& store) { lib::testing::TessalFixture::poison(store.settings_); }
};
}  // namespace zorvane::settings

namespace zorvane::lib::testing {

class ControllerFixture {
 public:
  ControllerFixture() {
    tessal.start([this](RunOptions& options) {
      options.files.clock = clock;
      options.files.files = files;
    });
    // The default desktop connects pad 0; each test connects what it needs.
    pads().set_pad(0, {});
  }

  shell::App& app() { return tessal.app(); }
  platform::sim::SimulatedDesktop& pads() {
    return *std::static_pointer_cast<testing::SimulatedRun>(app().state<DesktopState>().owner)->desktop;
  }
  ControllerRuntime& runtime() { return app().state<ControllerRuntime>(); }
  shell::Reply call(std::string_view command, nlohmann::json args = nlohmann::json::object()) {
    return tessal.program.call(command, std::move(args));
  }
  void hold(std::uint32_t index, std::uint16_t buttons) {
    platform::sim::SimPad pad;
    pad.connected = true;
    pad.state.buttons = buttons;
    pads().set_pad(index, pad);
  }
  std::optional<Instant> last_toggle() { return *runtime().last_controller_toggle.read(); }

  // Declared before the program, which uses them until it is gone.
  RealFileSystem real_files;
  std::shared_ptr<platform::testing::ManualClock> clock = std::make_shared<platform::testing::ManualClock>();
  std::shared_ptr<platform::testing::FaultyFileSystem> files =
      std::make_shared<platform::testing::FaultyFileSystem>(real_files);
  TessalFixture tessal;
};

}  // namespace zorvane::lib::testing
