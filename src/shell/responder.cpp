/*
 * Carries one answer from whichever thread gives it to the main loop. A Responder forwards to its
 * shared state, which lets the first answer through and either calls the sink directly or posts it
 * through the LoopPoster. The poster guards its backend pointer with a mutex, and after detach its
 * calls return false.
 */
#include "shell/core.hpp"
#include "shell/invocation.hpp"

namespace zorvane::shell {
namespace detail {

bool LoopPoster::post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  // The lock stays held during the backend call, so detach cannot return while another thread is
  // still using the backend.
  return backend_ != nullptr && backend_->post(std::move(task));
}

bool LoopPoster::post_after(std::chrono::milliseconds delay, std::function<void()> task) {
  std::lock_guard lock(mutex_);
  return backend_ != nullptr && backend_->post_after(delay, std::move(task));
}

bool LoopPoster::is_main_thread() const {
  std::lock_guard lock(mutex_);
  return backend_ != nullptr && backend_->is_main_thread();
}

void LoopPoster::detach() {
  std::lock_guard lock(mutex_);
  backend_ = nullptr;
}

bool ResponderState::answer(Reply reply) {
  // The atomic exchange picks a single winner among racing threads, so only that one touches sink_
  // below.
  if (answered_.exchange(true)) return false;
  if (!sink_) return true;
  if (poster_ && !poster_->is_main_thread()) {
    // The page can only be answered from the loop; a loop that has ended
    // has no page left to answer.
    poster_->post([sink = std::move(sink_), reply = std::move(reply)]() mutable { sink(std::move(reply)); });
    return true;
  }
  ReplySink sink = std::move(sink_);
  sink(std::move(reply));
  return true;
}

}  // namespace detail

Responder::Responder(std::shared_ptr<detail::ResponderState> state) : state_(std::move(state)) {}
Responder::Responder(Responder&&) noexcept = default;

Responder& Responder::operator=(Responder&& other) noexcept {
  if (this != &other) {
    // The call held so far would lose its last chance of an answer once state_ is replaced, so it
    // is rejected first.
    if (state_ && !state_->answered()) state_->answer(Reply{false, std::string(kUnansweredCommandText)});
    state_ = std::move(other.state_);
  }
  return *this;
}

Responder::~Responder() {
  if (state_ && !state_->answered()) state_->answer(Reply{false, std::string(kUnansweredCommandText)});
}

bool Responder::resolve(const nlohmann::json& value) {
  if (!state_) return false;
  std::string text;
  try {
    text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  } catch (const nlohmann::json::exception&) {
    return state_->answer(Reply{false, "The reply could not be written as JSON."});
  }
  return state_->answer(Reply{true, std::move(text)});
}

bool Responder::resolve_raw_json(std::string compact_json) {
  return state_ && state_->answer(Reply{true, std::move(compact_json)});
}

bool Responder::reject(std::string message) {
  return state_ && state_->answer(Reply{false, std::move(message)});
}

// An empty or moved-from responder counts as answered, as it has no call left.
bool Responder::answered() const { return !state_ || state_->answered(); }

}  // namespace zorvane::shell
