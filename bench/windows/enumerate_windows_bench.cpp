// enumerate_windows over a simulated desktop of 50, 500 and 2,000 windows,
// with the icon cache emptied before every run (cold) or kept filled (warm).
// Each window belongs to its own program, so a cold run encodes one icon per
// window; a warm run asks the shell for none, up to the cache's capacity.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/sim/simulated_desktop.hpp"
#include "windows/icon_png.hpp"
#include "windows/window_enumeration.hpp"

namespace {

using namespace zorvane;

platform::sim::Scenario scenario(int count) {
  platform::sim::Scenario s;
  s.current_process_id = 4000;
  platform::sim::SimMonitor primary;
  primary.handle = 1;
  primary.info.bounds = {0, 0, 1920, 1080};
  primary.info.work_area = {0, 0, 1920, 1040};
  primary.info.primary = true;
  primary.info.device_name = u"\\\\.\\DISPLAY1";
  platform::sim::SimMonitor second = primary;
  second.handle = 2;
  second.info.bounds = {1920, 0, 3840, 1080};
  second.info.work_area = {1920, 0, 3840, 1040};
  second.info.primary = false;
  second.info.device_name = u"\\\\.\\DISPLAY2";
  s.monitors = {primary, second};
  for (int i = 0; i < count; ++i) {
    const auto process = static_cast<std::uint32_t>(10000 + i);
    std::u16string path = u"C:\\Apps\\Program";
    for (const char c : std::to_string(i)) path.push_back(static_cast<char16_t>(c));
    path += u".exe";
    s.processes.push_back({process, path});
    platform::sim::SimIcon icon;
    icon.path = path;
    icon.bgra.assign(32 * 32 * 4, static_cast<std::uint8_t>(i));
    s.icons.push_back(icon);
    platform::sim::SimWindow w;
    w.handle = 0x10000 + i;
    w.process_id = process;
    w.bounds = {(i % 2) * 1920 + 100, 100, (i % 2) * 1920 + 900, 700};
    w.minimised = i % 5 == 0;
    w.title = u"Document " + path;
    s.windows.push_back(w);
  }
  return s;
}

void enumerate(benchmark::State& state, bool warm) {
  platform::sim::SimulatedDesktop desktop(scenario(static_cast<int>(state.range(0))));
  desktop.clear_calls();
  windows::ShellIconCache cache;
  const windows::EnumerationServices services{desktop, desktop, desktop, desktop, cache};
  if (warm) (void)windows::enumerate_windows(services, platform::no_window);
  std::size_t listed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!warm) cache.guarded().write()->clear();
    desktop.clear_calls();  // the call log would otherwise grow without bound
    state.ResumeTiming();
    listed = windows::enumerate_windows(services, platform::no_window).size();
    benchmark::DoNotOptimize(listed);
  }
  state.counters["windows"] = static_cast<double>(listed);
}

void BM_EnumerateWindowsColdIcons(benchmark::State& state) { enumerate(state, false); }
void BM_EnumerateWindowsWarmIcons(benchmark::State& state) { enumerate(state, true); }

// The floor of a cold run: the same icons' pixels turned into PNG data URLs,
// with nothing else of the enumeration around them.
void BM_EncodeIconsAlone(benchmark::State& state) {
  const auto icons = scenario(static_cast<int>(state.range(0))).icons;
  for (auto _ : state) {
    for (const auto& icon : icons) {
      auto png = windows::encode_rgba_png(windows::rgba_from_bgra(icon.bgra), 32, 32);
      auto url = windows::png_data_url(*png);
      benchmark::DoNotOptimize(url);
    }
  }
}
BENCHMARK(BM_EncodeIconsAlone)->Arg(50)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_EnumerateWindowsColdIcons)->Arg(50)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnumerateWindowsWarmIcons)->Arg(50)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
