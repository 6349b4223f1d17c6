/*
 * Turns pad readings into Tessal toggles on a thread of its own. Each cycle brings its copy of the
 * summon settings up to date, runs the poll over settings, pads and latches, settles the edges
 * that come out, and then publishes the status. The latches and the settings copy belong to the
 * loop alone and need no lock, while ControllerRuntime is shared with other code and guarded. Only
 * one cycle's failure, a vanished program or the pause hook ends the loop.
 */
#include "lib/controller/controller_poll.hpp"

#include <exception>
#include <system_error>
#include <thread>

#include "lib/core/log_service.hpp"
#include "lib/core/managed_states.hpp"
#include "lib/desktop/window_commands.hpp"
#include "lib/tessal/tessal_trace.hpp"
#include "lib/tessal/tessal_window.hpp"
#include "platform/sized_thread.hpp"
#include "settings/settings_store.hpp"

namespace zorvane::lib {

ControllerPollHooks default_controller_poll_hooks() {
  return {[](std::chrono::milliseconds pause) {
    std::this_thread::sleep_for(pause);
    // With these hooks the answer is constantly true, so they never end the loop themselves.
    return true;
  }};
}

std::chrono::milliseconds controller_pause_after(const ControllerCycleMemory& memory) {
  return memory.pad_answered ? kControllerPollPause : kControllerSearchPause;
}

controller::PadAnswers read_controller_pads(const shell::App& app) {
  controller::PadAnswers answers{};
  auto& pads = program_desktop(app).pads;
  for (std::uint32_t index = 0; index < platform::controller_pad_count; ++index) {
    auto pad = pads.pad_state(index);
    // A failed read leaves the slot as it was value-initialised, and the other pads keep their own
    // index.
    if (pad) answers[index] = pad.value();
  }
  return answers;
}

Status run_controller_cycle(const shell::App& app, ControllerCycleMemory& memory) {
  return run_controller_cycle(app, memory, read_controller_pads(app));
}

Status run_controller_cycle(const shell::App& app, ControllerCycleMemory& memory,
                            const controller::PadAnswers& pads) {
  auto& store = app.state<settings::SettingsStore>();
  // The revision is read before the copy: a store in between only costs one
  // more copy on the next cycle.
  auto read_revision = store.revision();
  if (!read_revision) return std::move(read_revision).take_error();
  const std::uint64_t revision = read_revision.value();
  // The stored revision starts empty, which compares unequal to any number, so the first cycle
  // copies the settings.
  if (memory.settings_revision != revision) {
    auto copy = store.read_settings();
    if (!copy) return std::move(copy).take_error();
    memory.settings.controller_enabled = copy->controller_enabled;
    memory.settings.controller_summon = copy->controller_summon;
    memory.settings.binding = std::move(copy->controller_summon_binding);
    // Suppose revision 7 is read and a store makes it 8 before the copy: the new settings are kept
    // under 7, and the next cycle sees 8 and copies again. Recording a revision read after the
    // copy could mark a store as seen that was missed.
    memory.settings_revision = revision;
  }
  const controller::SummonSettings& settings = memory.settings;
  auto& latches = memory.latches;
  const bool capture_active = app.state<ControllerCaptureState>().active.load();
  auto outcome = controller::poll_cycle(settings, capture_active, pads, latches);
  auto& runtime = app.state<ControllerRuntime>();
  // The toggles run before the status is stored and without any lock held.
  controller::settle_rising_edges(outcome, settings.binding, runtime.test_armed,
                                  [&app] { toggle_tessal_from_controller(app); });
  latches = outcome.latches;
  memory.pad_answered = outcome.status.connected;
  auto stored = runtime.status.write();
  // A poisoned status lock does not fail the cycle: the latches are already kept, so polling and
  // toggling go on and only the published status stands still.
  if (stored.poisoned()) return {};
  // The whole status is replaced on each cycle, so an earlier test result must be carried over or
  // the next poll would wipe it.
  if (!outcome.status.last_test_result) outcome.status.last_test_result = stored->last_test_result;
  *stored = std::move(outcome.status);
  return {};
}

void controller_poll_loop(const shell::WeakApp& app, const ControllerPollHooks& hooks) {
  ControllerCycleMemory memory;
  for (;;) {
    {
      // Held for one cycle only, so the program can still be released.
      const auto running = app.lock();
      if (!running) return;
      if (auto cycled = run_controller_cycle(*running, memory); !cycled) {
        log_error("The controller poll thread stopped: " + cycled.error());
        return;
      }
    }
    // The pause follows from the cycle just run: 16 ms if a pad answered, 500 ms if none did.
    if (hooks.pause && !hooks.pause(controller_pause_after(memory))) return;
  }
}

// An exception leaving a thread's body would terminate the process, so both handlers end it here.
void controller_poll_thread_main(const shell::WeakApp& app, const ControllerPollHooks& hooks) noexcept {
  try {
    platform::name_this_thread(std::string(kControllerPollThreadName));
    controller_poll_loop(app, hooks);
  } catch (const std::exception& failure) {
    log_error(std::string("The controller poll thread stopped: ") + failure.what());
  } catch (...) {
    log_error("The controller poll thread stopped.");
  }
}

void toggle_tessal_from_controller(const shell::App& app) {
  // Read before the lock is taken, so a caller that had to wait can hold an instant older than the
  // stored one; it then counts as a repeat and is dropped.
  const auto now = app.state<settings::SettingsStore>().services().clock.steady_now();
  {
    auto last = app.state<ControllerRuntime>().last_controller_toggle.write();
    if (last.poisoned()) return;
    if (last->has_value()) {
      // A clock that reads earlier than the stored instant counts as no time.
      const auto since = now > **last ? now - **last : std::chrono::steady_clock::duration::zero();
      // A dropped request leaves the stored instant alone, so repeats do not lengthen the guard.
      // After one accepted at 1000 ms, 1200 is dropped and 1350 passes, since 350 is not below
      // 350.
      if (since < kControllerToggleGuard) return;
    }
    *last = now;
  }
  // This text goes to the trace alone; toggle_tessal is not given it. Every mode other than
  // compact, unknown included, is recorded as going to compact.
  const std::string next_mode = current_window_mode(app) == TessalMode::compact ? "orbit" : "compact";
  record_visibility_trace(app, next_mode, "controller", "saved-controller-chord",
                          "toggle_tessal_from_controller");
  toggle_tessal(app);
}

Status start_detached_thread(std::function<void()> body) {
  try {
    // Nobody joins the thread, so the body must own what it uses and catch its own exceptions.
    std::thread(std::move(body)).detach();
    return {};
  } catch (const std::system_error& failure) {
    return make_error(failure.what());
  }
}

}  // namespace zorvane::lib
