#pragma once

// Starts the real start-up sequence on the headless shell, with every folder
// inside a temporary one, and lets a test send commands to it.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "assets/context_assets.hpp"
#include "lib/program_services.hpp"
#include "lib/start/startup.hpp"
#include "lib/temp_dir.hpp"
#include "manifest/generate_context.hpp"
#include "platform/sized_thread.hpp"
#include "shell/headless/headless_backend.hpp"

namespace zorvane::lib::testing {

class ProgramFixture {
 public:
  explicit ProgramFixture(std::vector<std::string> arguments = {"zorvane"})
      : arguments_(std::move(arguments)) {
    environment_ = {{"XDG_CONFIG_HOME", (root_.path() / "config").string()},
                    {"XDG_DATA_HOME", (root_.path() / "data").string()},
                    {"HOME", (root_.path() / "home").string()},
                    {"TMPDIR", (root_.path() / "tmp").string()},
                    // The simulated desktop's control channel, out of the
                    // temporary folder that tests look into.
                    {"ZORVANE_SIM_CONTROL_DIR", (root_.path() / "sim").string()}};
    // A temporary folder exists, as the real one does.
    std::filesystem::create_directories(root_.path() / "tmp");
  }

  std::map<std::string, std::string>& environment() { return environment_; }
  const std::filesystem::path& root() const { return root_.path(); }
  std::filesystem::path settings_file() const {
    return root_.path() / "config/Halvorn/Zorvane/config/settings.json";
  }
  std::filesystem::path log_file() const {
    return root_.path() / "data/com.halvorn.zorvane/logs/Zorvane.log";
  }

  RunOptions options() {
    RunOptions options;
    options.arguments = arguments_;
    options.environment = [env = environment_](const char* name) -> std::optional<std::string> {
      auto found = env.find(name);
      if (found == env.end()) return std::nullopt;
      return found->second;
    };
    options.files = real_file_services();
    // Every start has a desktop: the built-in simulated one unless a test
    // brings its own.
    options.make_desktop = simulated_desktops();
    options.https_client = real_https_client();
    options.make_backend = [this]() -> Result<std::unique_ptr<shell::Backend>> {
      auto backend = std::make_unique<shell::headless::HeadlessBackend>();
      backend_ = backend.get();
      return std::unique_ptr<shell::Backend>(std::move(backend));
    };
    // The embedded assets carry the window icon the tray shows.
    options.create_context = [] { return manifest::generate_context(assets::embedded_assets_for_context()); };
    options.run_thread = platform::run_on_sized_thread;
    options.instance_folder = root_.path() / "instance";
    options.log_to_stdout = false;
    // Threads the program would start are kept for the test to run, or not.
    options.start_thread = [this](std::function<void()> body) -> Status {
      started_threads_.push_back(std::move(body));
      return {};
    };
    return options;
  }

  // Starts and runs the setup step; the loop is then stepped by the test.
  void start(RunOptions options) {
    StartOutcome outcome = start_program(std::move(options));
    ASSERT_TRUE(outcome.program.has_value()) << "exit code " << outcome.exit_code;
    program_.emplace(std::move(*outcome.program));
    auto ran = program_->app.run();
    ASSERT_TRUE(ran.ok()) << ran.error();
  }
  void start() { start(options()); }
  // Releases the program the way its end does; the folders stay.
  void stop() {
    program_.reset();
    backend_ = nullptr;
  }

  shell::App& app() { return program_->app; }
  std::shared_ptr<SingleInstanceSlot> instance() { return program_->instance; }
  std::vector<std::function<void()>>& started_threads() { return started_threads_; }
  shell::headless::HeadlessBackend& backend() { return *backend_; }

  // Sends a command from the page of "main" and waits for its answer.
  shell::Reply call(std::string_view command, shell::Payload payload = nlohmann::json::object()) {
    const auto id = backend_->invoke("main", command, std::move(payload));
    backend_->run_until([&] { return backend_->reply(id).has_value(); });
    auto reply = backend_->reply(id);
    EXPECT_TRUE(reply.has_value()) << command;
    return reply.value_or(shell::Reply{false, "<no reply>"});
  }

  // The same with the arguments as the page's JSON text.
  shell::Reply call_text(std::string_view command, std::string_view args_json) {
    const auto id = backend_->invoke_text("main", command, args_json);
    backend_->run_until([&] { return backend_->reply(id).has_value(); });
    auto reply = backend_->reply(id);
    EXPECT_TRUE(reply.has_value()) << command;
    return reply.value_or(shell::Reply{false, "<no reply>"});
  }

 private:
  TempDir root_;
  std::vector<std::string> arguments_;
  std::map<std::string, std::string> environment_;
  shell::headless::HeadlessBackend* backend_ = nullptr;
  std::optional<StartedProgram> program_;
  std::vector<std::function<void()>> started_threads_;
};

}  // namespace zorvane::lib::testing
