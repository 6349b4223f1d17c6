#pragma once

// One poll of the four pads, as a pure function: what the pads answered and
// the summon latches kept between polls go in; the status to publish, the new
// latches and the pads whose summon chord has just been pressed come out.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "controller/controller_status.hpp"
#include "platform/controller_pads.hpp"

namespace zorvane::controller {

inline constexpr std::uint8_t kTriggerRestMax = 23;
inline constexpr int kStickRestMax = 7499;

// The settings a poll reads, copied from the stored record each time.
struct SummonSettings {
  bool controller_enabled = true;
  bool controller_summon = true;
  std::string binding;
};

using PadAnswers = std::array<std::optional<platform::PadState>, platform::controller_pad_count>;
using SummonLatches = std::array<bool, platform::controller_pad_count>;

struct CycleOutcome {
  ControllerStatus status;
  SummonLatches latches{};
  // The pads whose chord fired in this poll, in pad order.
  std::vector<std::uint32_t> rising_edges;
};

// No button held, both triggers at most 23, every stick axis within ±7499.
bool is_neutral(const platform::PadState& pad);

CycleOutcome poll_cycle(const SummonSettings& settings, bool capture_active, const PadAnswers& pads,
                        const SummonLatches& latches);

std::string xinput_test_passed_text(const std::string& binding);

// Each rising edge either completes an armed test (one atomic exchange per
// edge, so a test is used once) or calls `toggle`; a completed test's text
// goes into the outcome's status.
void settle_rising_edges(CycleOutcome& outcome, const std::string& binding, std::atomic<bool>& test_armed,
                         const std::function<void()>& toggle);

}  // namespace zorvane::controller
