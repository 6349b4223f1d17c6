/*
 * Gathers a backend, managed states, services and hooks, then moves them into a detail::Core that
 * the returned App refers to. The setters store or append and return the builder for chaining. A
 * second build() fails at once because the first one moved the backend out.
 */
#include "shell/builder.hpp"

#include "shell/core.hpp"

namespace zorvane::shell {

Builder::Builder(std::unique_ptr<Backend> backend)
    : backend_(std::move(backend)), states_(std::make_shared<StateRegistry>()) {}
Builder::Builder(Builder&&) noexcept = default;
Builder& Builder::operator=(Builder&&) noexcept = default;
Builder::~Builder() = default;

Builder& Builder::add_service(std::unique_ptr<Service> service) {
  services_.push_back(std::move(service));
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

Builder& Builder::on_window_event(WindowEventHook hook) {
  window_event_ = std::move(hook);
  return *this;
}

Builder& Builder::invoke_handler(CommandHandler handler) {
  command_handler_ = std::move(handler);
  return *this;
}

Result<App> Builder::build(AppContext context) {
  if (!backend_) return make_error("The application was already built.");
  // Taken before the move below empties backend_; the core owns the object from then on.
  Backend* backend = backend_.get();
  auto core = std::make_shared<detail::Core>(
      detail::Core::Parts{std::move(context), std::move(backend_), std::move(states_), std::move(setup_),
                          std::move(window_event_), std::move(command_handler_)});
  if (Status started = backend->start(*core); !started) return make_error("event loop: " + started.error());
  App app(core);
  for (const auto& service : services_) {
    if (Status status = service->initialize(app); !status)
      return make_error(std::string(service->name()) + ": " + status.error());
  }
  // The services move to the core after the last initialize succeeded, so a failure above leaves
  // them with the builder.
  core->keep_services(std::move(services_));
  return app;
}

}  // namespace zorvane::shell
