#pragma once

// The controller poll thread: about sixty polls a second of the four pads for
// the whole life of the process while one answers (a slower look for one while
// none does), turning the saved summon chord into a Tessal
// toggle, completing an armed test, and publishing the controller status.
// Also the one entry every controller summon goes through, with its shared
// 350 ms guard.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "common/result.hpp"
#include "controller/poll_cycle.hpp"
#include "shell/app.hpp"

namespace zorvane::lib {

inline constexpr std::chrono::milliseconds kControllerPollPause{16};
// While no pad answers, a poll only looks for one being plugged in: waking sixty
// times a second for that was most of a parked program's processor time. A
// chord already held when its pad is found still fires on that first poll.
inline constexpr std::chrono::milliseconds kControllerSearchPause{500};
inline constexpr std::chrono::milliseconds kControllerToggleGuard{350};
// The poll thread's name in the system's thread lists.
inline constexpr std::string_view kControllerPollThreadName = "controller-poll";

struct ControllerPollHooks {
  // Runs between two polls with the pause the last poll asks for; the
  // program's sleeps that long. False ends the loop, which only tests ask for.
  std::function<bool(std::chrono::milliseconds)> pause;
};
ControllerPollHooks default_controller_poll_hooks();

// What the pads answer now; a pad that fails counts as absent. Without a
// desktop every pad is absent.
controller::PadAnswers read_controller_pads(const shell::App& app);

// What the poll thread carries from one cycle to the next: the pads' latches,
// and the summon settings with the settings revision they were read at, so a
// cycle copies them again only after a store.
struct ControllerCycleMemory {
  controller::SummonLatches latches{};
  controller::SummonSettings settings;
  std::optional<std::uint64_t> settings_revision;
  // Whether any pad answered the last poll.
  bool pad_answered = false;
};

// The pause after a poll: the summon's rate while a pad answers, the search's
// while none does.
std::chrono::milliseconds controller_pause_after(const ControllerCycleMemory& memory);

// One poll: the summon settings (copied again only when they changed), the
// capture flag, the pads, then the toggles or the test, then the status is
// stored. Fails, and changes nothing, when the settings cannot be copied.
Status run_controller_cycle(const shell::App& app, ControllerCycleMemory& memory);
// The same over pads already read.
Status run_controller_cycle(const shell::App& app, ControllerCycleMemory& memory,
                            const controller::PadAnswers& pads);

// Polls until the hooks end it, the program is gone or a cycle fails (logged).
void controller_poll_loop(const shell::WeakApp& app, const ControllerPollHooks& hooks);

// The thread's body: a failure ends this thread alone and is logged. It holds
// the program only while a cycle runs.
void controller_poll_thread_main(const shell::WeakApp& app, const ControllerPollHooks& hooks) noexcept;

// Safe from any thread. A request within 350 ms of the last accepted one, or
// with the guard's lock poisoned, is dropped without a trace entry.
void toggle_tessal_from_controller(const shell::App& app);

// Starts a body on a new detached thread; fails with the system's reason.
using ThreadStarter = std::function<Status(std::function<void()>)>;
Status start_detached_thread(std::function<void()> body);

}  // namespace zorvane::lib
