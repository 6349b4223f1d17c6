// enumerate_windows through the Windows adapters over 50 and 500 windows of
// another process (the tests' window host), with a fresh icon cache for every
// run (cold) or one kept filled (warm). Prints the median and the fastest run
// of each; run it in the Windows test stage's Wine session, window_host.exe
// beside it.

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "../../tests/platform/win32/test_processes.hpp"
#include "platform/win32/win32_desktop.hpp"
#include "windows/window_enumeration.hpp"

namespace {

using namespace zorvane;

constexpr int kRuns = 21;

struct Figures {
  double median_ms = 0;
  double fastest_ms = 0;
  std::size_t listed = 0;
};

Figures measure(platform::win32::Win32Desktop& desktop, DWORD host, bool warm) {
  windows::ShellIconCache kept;
  std::vector<double> times;
  std::size_t listed = 0;
  for (int run = -1; run < kRuns; ++run) {
    windows::ShellIconCache fresh;
    windows::ShellIconCache& cache = warm ? kept : fresh;
    const windows::EnumerationServices services{desktop.windows, desktop.monitors, desktop.processes,
                                                desktop.shell_icons, cache};
    const auto start = std::chrono::steady_clock::now();
    const auto entries = windows::enumerate_windows(services, platform::no_window);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    if (run < 0) continue;  // the first run fills the warm cache and the system's own
    times.push_back(took.count());
    listed = static_cast<std::size_t>(
        std::count_if(entries.begin(), entries.end(), [&](const auto& e) { return e.processId == host; }));
  }
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times.front(), listed};
}

}  // namespace

int main() {
  platform::win32::Win32Desktop desktop;
  for (int count : {50, 500}) {
    platform::win32::testing::WindowHost host(L"plain " + std::to_wstring(count));
    if (!host.ready()) {
      std::fprintf(stderr, "the window host did not start\n");
      return 1;
    }
    for (bool warm : {false, true}) {
      const Figures f = measure(desktop, host.id(), warm);
      std::printf(
          "enumerate_windows %4d windows of another process, %s icon cache: median %.2f ms, fastest %.2f ms"
          " (%zu listed)\n",
          count, warm ? "warm" : "cold", f.median_ms, f.fastest_ms, f.listed);
    }
  }
  return 0;
}
