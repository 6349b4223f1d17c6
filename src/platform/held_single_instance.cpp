// A single-instance guard taken before the handler of later starts exists:
// the same on every system, over acquire_single_instance.

#include <memory>
#include <mutex>
#include <vector>

#include "platform/single_instance.hpp"

namespace zorvane::platform {

namespace {

// Keeps the later starts that arrive before the handler is named. Each is
// handed on under the lock, so they reach the handler in the order they came.
class StartRelay {
 public:
  void deliver(StartRequest request) {
    std::lock_guard lock(mutex_);
    if (handler_) {
      handler_(std::move(request));
    } else {
      waiting_.push_back(std::move(request));
    }
  }

  void forward_to(SecondStartHandler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
    if (!handler_) return;
    for (auto& request : waiting_) handler_(std::move(request));
    waiting_.clear();
  }

 private:
  std::mutex mutex_;
  SecondStartHandler handler_;
  std::vector<StartRequest> waiting_;
};

class HeldGuard final : public HeldSingleInstance {
 public:
  HeldGuard(std::shared_ptr<StartRelay> relay, std::unique_ptr<SingleInstanceGuard> guard)
      : relay_(std::move(relay)), guard_(std::move(guard)) {}
  void forward_to(SecondStartHandler handler) override { relay_->forward_to(std::move(handler)); }

 private:
  std::shared_ptr<StartRelay> relay_;
  std::unique_ptr<SingleInstanceGuard> guard_;
};

}  // namespace

Result<std::unique_ptr<HeldSingleInstance>> hold_single_instance(const SingleInstanceOptions& options,
                                                                 const StartRequest& this_start) {
  auto relay = std::make_shared<StartRelay>();
  auto outcome = acquire_single_instance(
      options, this_start, [relay](StartRequest request) { relay->deliver(std::move(request)); });
  if (!outcome) return std::move(outcome).take_error();
  if (outcome->handed_over()) return std::unique_ptr<HeldSingleInstance>();
  return std::unique_ptr<HeldSingleInstance>(std::make_unique<HeldGuard>(relay, std::move(outcome->guard)));
}

}  // namespace zorvane::platform
