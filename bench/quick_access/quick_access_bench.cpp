// "get_quick_access" holds the main loop for its whole run: these figures are
// how long, over the built-in desktop and over a Start menu at the 1500-entry
// bound, with the icon cache cold (emptied before each run) and warm; and how
// long reading a 4 MiB Start-apps output takes.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/sim/scenario.hpp"
#include "platform/unicode_units.hpp"
#include "quick_access/quick_access_scan.hpp"
#include "quick_access/start_apps.hpp"

namespace {

using namespace zorvane;

// Spreads the shortcuts over 40 folders by remainder: groups 0 to 19 get 38 each and groups 20 to
// 39 get 37. Every shortcut has its own icon under the same path.
platform::sim::Scenario large_start_menu() {
  auto scenario = platform::sim::default_scenario();
  const std::u16string menu = u"C:\\Users\\Ada\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs";
  for (int i = 0; i < 1500; ++i) {
    platform::sim::SimFile file;
    file.path = menu + u"\\Group " + platform::units_from_utf8(std::to_string(i % 40)) + u"\\App " +
                platform::units_from_utf8(std::to_string(i)) + u".lnk";
    scenario.files.push_back(file);
    platform::sim::SimIcon icon;
    icon.path = file.path;
    // 4096 bytes of one value, the low byte of i, so entry 256 has the same pixels as entry 0.
    icon.bgra.assign(32 * 32 * 4, static_cast<std::uint8_t>(i));
    scenario.icons.push_back(icon);
  }
  return scenario;
}

// The call before the loop fills the cache, so a warm run is warm from its first timed pass. A
// cold run empties it again before each pass with the timer paused, which keeps the clearing out
// of the figure.
void run_quick_access(benchmark::State& state, const platform::sim::Scenario& scenario, bool cold) {
  platform::sim::SimulatedDesktop desktop(scenario);
  windows::ShellIconCache cache;
  quick_access::QuickAccessServices services{desktop, desktop, desktop, desktop, cache};
  (void)quick_access::get_quick_access(services);
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      cache.guarded().write()->clear();
      desktop.clear_calls();
      state.ResumeTiming();
    }
    auto result = quick_access::get_quick_access(services);
    benchmark::DoNotOptimize(result);
  }
}

void BM_GetQuickAccessBuiltInDesktop(benchmark::State& state) {
  run_quick_access(state, platform::sim::default_scenario(), state.range(0) == 1);
}
BENCHMARK(BM_GetQuickAccessBuiltInDesktop)->ArgName("cold")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_GetQuickAccess1500Entries(benchmark::State& state) {
  // Static, because the function is entered again for the other argument and the scenario need not
  // be rebuilt.
  static const auto scenario = large_start_menu();
  run_quick_access(state, scenario, state.range(0) == 1);
}
BENCHMARK(BM_GetQuickAccess1500Entries)->ArgName("cold")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_ReadFourMebibyteStartAppsOutput(benchmark::State& state) {
  std::string output = "[";
  // Stopping 200 bytes short leaves room for the record that crosses the mark, its comma and the
  // closing bracket, so the text stays within the limit.
  while (output.size() < quick_access::kStartAppsOutputLimit - 200) {
    if (output.size() > 1) output += ',';
    // The current length serves as a number that only grows, so no two names match: the first
    // record is "Example App 1", the second "Example App 57".
    output +=
        R"({"Name":"Example App )" + std::to_string(output.size()) + R"(","AppID":"Example.App_8x2k!App"})";
  }
  output += "]";
  for (auto _ : state) {
    auto records = quick_access::read_start_apps_output(output);
    benchmark::DoNotOptimize(records);
  }
  // Total bytes over all passes, from which the library derives the throughput.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * output.size()));
}
BENCHMARK(BM_ReadFourMebibyteStartAppsOutput)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
