// The controller poll's costs: one cycle as the pure function and over the
// simulated pads in the running program, and the real loop's period over 500
// cycles (its mean and spread; the CPU time beside the wall time shows the
// loop sleeps rather than spins).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "controller/poll_cycle.hpp"
#include "lib/controller/controller_fixture.hpp"
#include "lib/controller/controller_poll.hpp"

namespace zorvane::lib {
namespace {

// Pad 1 holds Options/Menu and a stick off centre; the other three are absent.
controller::PadAnswers one_pad_held() {
  controller::PadAnswers pads{};
  platform::PadState held;
  held.buttons = platform::pad_button::menu;
  held.left_x = 12000;
  pads[1] = held;
  return pads;
}

void BM_PollCyclePure(benchmark::State& state) {
  const controller::SummonSettings settings{true, true, "menu+dpad-up"};
  const auto pads = one_pad_held();
  controller::SummonLatches latches{};
  for (auto _ : state) {
    auto outcome = controller::poll_cycle(settings, false, pads, latches);
    benchmark::DoNotOptimize(outcome);
  }
}
BENCHMARK(BM_PollCyclePure)->Unit(benchmark::kNanosecond);

void BM_PollCycleOverSimulatedPads(benchmark::State& state) {
  testing::ControllerFixture fixture;
  fixture.hold(1, platform::pad_button::menu);
  ControllerCycleMemory memory;
  for (auto _ : state) (void)run_controller_cycle(fixture.app(), memory);
}
BENCHMARK(BM_PollCycleOverSimulatedPads)->Unit(benchmark::kMicrosecond);

void BM_PollPeriod(benchmark::State& state) {
  constexpr std::size_t kCycles = 500;
  testing::ControllerFixture fixture;
  fixture.hold(1, platform::pad_button::menu);
  const auto sleep = default_controller_poll_hooks().pause;
  std::vector<std::chrono::steady_clock::time_point> ends;
  for (auto _ : state) {
    ends.clear();
    ends.reserve(kCycles + 1);
    ControllerPollHooks hooks{[&](std::chrono::milliseconds pause) {
      ends.push_back(std::chrono::steady_clock::now());
      return ends.size() <= kCycles && sleep(pause);
    }};
    controller_poll_loop(fixture.app().weak(), hooks);
  }
  std::vector<double> periods;
  for (std::size_t i = 1; i < ends.size(); ++i)
    periods.push_back(std::chrono::duration<double, std::milli>(ends[i] - ends[i - 1]).count());
  double mean = 0;
  for (double period : periods) mean += period;
  mean /= static_cast<double>(periods.size());
  double variance = 0;
  for (double period : periods) variance += (period - mean) * (period - mean);
  const double spread = std::sqrt(variance / static_cast<double>(periods.size()));
  const auto [low, high] = std::minmax_element(periods.begin(), periods.end());
  state.counters["period_mean_ms"] = mean;
  state.counters["period_stddev_ms"] = spread;
  state.counters["period_min_ms"] = *low;
  state.counters["period_max_ms"] = *high;
}
BENCHMARK(BM_PollPeriod)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace zorvane::lib
