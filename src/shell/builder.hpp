#pragma once

// Collects what the application is made of (managed states, services, hooks)
// and builds it from the application context. Nothing collected runs before
// build().

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "shell/app.hpp"
#include "shell/backend.hpp"
#include "shell/invocation.hpp"
#include "shell/state.hpp"
#include "shell/window.hpp"

namespace zorvane::shell {

// A platform service added to the application; initialised during build()
// in the order added. A failure stops the build with its message.
class Service {
 public:
  virtual ~Service() = default;
  virtual std::string_view name() const = 0;
  virtual Status initialize(App& app) = 0;
};

// Runs once on the main loop after the declared windows exist.
using SetupHook = std::function<Status(App& app)>;
// Window events of the application's windows, on the main loop.
using WindowEventHook = std::function<void(App& app, const Window& window, WindowEvent& event)>;
// The program's own commands, on the main loop. Returns true when the name is
// one of the program's; the handler then answers through the responder (at
// once, or later from any thread after moving it away). Returns false to
// leave the invocation alone: the shell answers "Command <name> not found".
using CommandHandler = std::function<bool(App& app, Invocation& invocation)>;

class Builder {
 public:
  explicit Builder(std::unique_ptr<Backend> backend);
  Builder(Builder&&) noexcept;
  Builder& operator=(Builder&&) noexcept;
  ~Builder();

  // Registers a managed state (one per type; a second of the same type is
  // ignored and false returned).
  template <typename T>
  bool manage(T value) {
    return states_->manage<T>(std::make_shared<T>(std::move(value)));
  }
  template <typename T>
  bool manage_shared(std::shared_ptr<T> value) {
    return states_->manage<T>(std::move(value));
  }
  std::vector<std::string> state_registration_order() const { return states_->registration_order(); }

  Builder& add_service(std::unique_ptr<Service> service);
  Builder& setup(SetupHook hook);
  Builder& on_window_event(WindowEventHook hook);
  Builder& invoke_handler(CommandHandler handler);

  // Starts the backend, then initialises the services in the order added.
  // Call on the thread that will run the loop; the builder is spent after.
  Result<App> build(AppContext context);

 private:
  std::unique_ptr<Backend> backend_;
  std::shared_ptr<StateRegistry> states_;
  std::vector<std::unique_ptr<Service>> services_;
  SetupHook setup_;
  WindowEventHook window_event_;
  CommandHandler command_handler_;
};

}  // namespace zorvane::shell
