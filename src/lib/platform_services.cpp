/*
 * Connects two platform facilities to the application's build: the guard against a second running
 * instance and the global-shortcut handler. The guard passes later starts to the main loop, and a
 * failed initialize reports that this start is itself the later one.
 */
#include "lib/platform_services.hpp"

#include "lib/shortcut_handler.hpp"

#include <exception>
#include <string>

#include "lib/log_service.hpp"

namespace zorvane::lib {

SingleInstanceService::SingleInstanceService(platform::SingleInstanceOptions options,
                                             platform::StartRequest this_start,
                                             SecondInstanceCallback callback,
                                             std::shared_ptr<SingleInstanceSlot> slot)
    : options_(std::move(options)),
      this_start_(std::move(this_start)),
      callback_(std::move(callback)),
      slot_(std::move(slot)) {}

Status SingleInstanceService::initialize(shell::App& app) {
  // The guard's listener thread only queues the call; the callback itself runs
  // on the main loop.
  auto on_second_start = [app, callback = callback_](platform::StartRequest request) {
    // The application handle is captured by value because the queued call runs after this function
    // has returned. The lambda is mutable so that the request can be moved into the callback.
    app.run_on_main_thread([app, callback, request = std::move(request)]() mutable {
      shell::App handle = app;
      try {
        callback(handle, std::move(request));
      } catch (const std::exception& failure) {
        log_error(std::string("Handling a second start failed: ") + failure.what());
      }
    });
  };
  auto outcome = platform::acquire_single_instance(options_, this_start_, std::move(on_second_start));
  if (!outcome) return std::move(outcome).take_error();
  if (outcome->handed_over()) {
    // Set before failing, so that the holder of the slot can tell a hand-over from a real error.
    slot_->handed_over.store(true);
    return make_error("This start was handed over to the running instance.");
  }
  // Moved to the slot because the guard must outlive this service.
  slot_->guard = std::move(outcome->guard);
  return {};
}

Status GlobalShortcutService::initialize(shell::App& app) {
  install_global_shortcut_handler(app);
  return {};
}

}  // namespace zorvane::lib
