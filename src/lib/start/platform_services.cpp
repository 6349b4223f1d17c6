/*
 * Carries later starts from the guard's listener to the main loop, and holds the start steps of
 * the shortcut and restart services. The handler made by receiver parks requests in the shared
 * Target until attach stores the application there; from then on each request goes straight to
 * deliver, which queues the callback on the main thread. The Target's mutex guards the application
 * handle, the waiting list and the callback.
 */
#include "lib/start/platform_services.hpp"

#include <cerrno>
#include <cstring>
#include <exception>
#include <string>

#include "lib/core/log_service.hpp"
#include "lib/shortcuts/shortcut_handler.hpp"
#include "platform/io_error.hpp"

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
  if (!slot_->acquired()) {
    // A start that was handed over also comes back as an error here, so attach is reached only
    // with a guard in hand.
    if (auto taken = slot_->acquire(options_, this_start_, callback_); !taken) return taken;
  }
  slot_->attach(app);
  return {};
}

platform::SecondStartHandler SingleInstanceSlot::receiver(SecondInstanceCallback callback) {
  {
    std::lock_guard lock(target_->mutex);
    target_->callback = std::move(callback);
  }
  // The guard's listener thread only queues the call; the callback itself runs
  // on the main loop.
  return [target = target_](platform::StartRequest request) {
    // The check and the push share one lock with the swap in attach, so a request either is in the
    // list before the swap or sees the application after it; none is left behind.
    std::unique_lock lock(target->mutex);
    if (!target->app) {
      target->waiting.push_back(std::move(request));
      return;
    }
    const shell::WeakApp app = *target->app;
    // Unlocked first because deliver takes the same mutex, which cannot be locked twice by one
    // thread.
    lock.unlock();
    deliver(target, app, std::move(request));
  };
}

Status SingleInstanceSlot::acquire(const platform::SingleInstanceOptions& options,
                                   const platform::StartRequest& this_start,
                                   SecondInstanceCallback callback) {
  auto outcome = platform::acquire_single_instance(options, this_start, receiver(std::move(callback)));
  if (!outcome) return std::move(outcome).take_error();
  if (outcome->handed_over()) {
    // A handover and a real failure both return an error; this flag is what tells them apart.
    handed_over_.store(true);
    return make_error("This start was handed over to the running instance.");
  }
  guard_ = std::move(outcome->guard);
  return {};
}

void SingleInstanceSlot::adopt(std::shared_ptr<platform::HeldSingleInstance> held,
                               SecondInstanceCallback callback) {
  held->forward_to(receiver(std::move(callback)));
  guard_ = std::move(held);
}

void SingleInstanceSlot::attach(const shell::App& app) {
  std::vector<platform::StartRequest> waiting;
  const shell::WeakApp weak = app.weak();
  {
    std::lock_guard lock(target_->mutex);
    target_->app = weak;
    waiting.swap(target_->waiting);
  }
  // Runs outside the lock, since deliver takes it for each request. The list keeps the order of
  // arrival.
  for (auto& request : waiting) deliver(target_, weak, std::move(request));
}

void SingleInstanceSlot::deliver(const std::shared_ptr<Target>& target, const shell::WeakApp& app,
                                 platform::StartRequest request) {
  SecondInstanceCallback callback;
  {
    std::lock_guard lock(target->mutex);
    callback = target->callback;
  }
  if (!callback) return;
  app.run_on_main_thread([app, callback, request = std::move(request)]() mutable {
    // The application may have ended between queueing and running; the request is then dropped.
    auto handle = app.lock();
    if (!handle) return;
    try {
      callback(*handle, std::move(request));
    } catch (const std::exception& failure) {
      log_error(std::string("Handling a second start failed: ") + failure.what());
    }
  });
}

Status GlobalShortcutService::initialize(shell::App& app) {
  install_global_shortcut_handler(app);
  return {};
}

std::function<void(const shell::App&)> ProcessService::restart_action() const {
  // Captures the shared Restart and not the service, so the callable still works after the service
  // is destroyed.
  return [restart = restart_](const shell::App& app) {
    if (restart->let_go) restart->let_go();
    // A missing starter becomes an error like any other, which is logged before the process exits.
    Status started = restart->start ? restart->start(restart->executable, restart->arguments)
                                    : make_error("no way to start a program is configured");
    if (!started)
      log_error("Zorvane could not be started again from " + restart->executable + ": " + started.error());
    // This process ends either way: the user asked for it to go.
    app.exit(0);
  };
}

}  // namespace zorvane::lib
