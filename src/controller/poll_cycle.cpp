/*
 * Derives status, latches and rising edges from one set of pad answers, then spends the edges on
 * an armed test or on the toggle. Call poll_cycle first, carry its latches into the next poll, and
 * run settle_rising_edges before publishing the status, since it may still write the test result
 * there.
 */
#include "controller/poll_cycle.hpp"

#include <cstdlib>

#include "controller/button_table.hpp"

namespace zorvane::controller {

namespace {

// Widening to int gives -32768 a magnitude that can be represented.
bool stick_at_rest(std::int16_t axis) { return std::abs(static_cast<int>(axis)) <= kStickRestMax; }

}  // namespace

bool is_neutral(const platform::PadState& pad) {
  return pad.buttons == 0 && pad.left_trigger <= kTriggerRestMax && pad.right_trigger <= kTriggerRestMax &&
         stick_at_rest(pad.left_x) && stick_at_rest(pad.left_y) && stick_at_rest(pad.right_x) &&
         stick_at_rest(pad.right_y);
}

CycleOutcome poll_cycle(const SummonSettings& settings, bool capture_active, const PadAnswers& pads,
                        const SummonLatches& latches) {
  CycleOutcome outcome;
  outcome.latches = latches;
  ControllerStatus& status = outcome.status;
  status.saved_chord = settings.binding;
  const bool summon_active = !capture_active && settings.controller_enabled && settings.controller_summon;
  const std::uint16_t chord_mask = chord_button_mask(settings.binding);
  std::optional<std::uint32_t> reported;
  for (std::uint32_t index = 0; index < platform::controller_pad_count; ++index) {
    bool& latch = outcome.latches[index];
    // A pad that does not answer loses its latch, so a chord already held when it returns counts
    // as a new press.
    if (!pads[index]) {
      latch = false;
      continue;
    }
    const platform::PadState& pad = *pads[index];
    const std::uint16_t buttons = pad.buttons;
    const bool menu_held = (buttons & platform::pad_button::menu) != 0;
    const bool chord_held = (buttons & chord_mask) != 0;
    const bool pressed = summon_active && menu_held && chord_held;
    const bool released = !menu_held && !chord_held;
    // The first pad that answers fills the status; later pads can still fire their chord without
    // appearing there.
    if (!reported) {
      reported = index;
      status.connected = true;
      status.controller_name = "XInput Controller " + std::to_string(index + 1);
      status.backend = "XInput";
      status.live_buttons = live_button_names(buttons);
      if (auto chord = held_chord(buttons)) status.captured_chord = std::string(*chord);
      status.neutral = is_neutral(pad);
    }
    // The latch limits a held chord to one edge, and it clears only once both buttons are up.
    // Holding Options/Menu while tapping D-pad up twice therefore fires once.
    if (pressed && !latch) {
      latch = true;
      outcome.rising_edges.push_back(index);
    } else if (!pressed && released) {
      latch = false;
    }
    if (reported == index) status.latched = latch;
  }
  return outcome;
}

std::string xinput_test_passed_text(const std::string& binding) {
  return "Passed: " + binding + " was detected globally through XInput.";
}

void settle_rising_edges(CycleOutcome& outcome, const std::string& binding, std::atomic<bool>& test_armed,
                         const std::function<void()>& toggle) {
  for (std::size_t edge = 0; edge < outcome.rising_edges.size(); ++edge) {
    // With a test armed and two edges in one poll, the first edge completes the test and the
    // second calls the toggle.
    if (test_armed.exchange(false)) {
      outcome.status.last_test_result = xinput_test_passed_text(binding);
    } else if (toggle) {
      toggle();
    }
  }
}

}  // namespace zorvane::controller
