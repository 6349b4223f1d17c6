// Figures of the Windows system services on the real disk, printed for the
// reader: the default settings document's load and save, and the later
// start's hand-over to a running first instance (in this process and from a
// second process).

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/single_instance.hpp"
#include "platform/win32/win32_child_processes.hpp"
#include "platform/win32/win32_clock.hpp"
#include "platform/win32/win32_filesystem.hpp"
#include "platform/win32/win32_random_names.hpp"
#include "settings/app_settings.hpp"
#include "settings/settings_file.hpp"
#include "settings/settings_store.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Sorts the samples and reads the figures by index, without interpolation: 200 rounds give the
// median at index 100 and p90 at index 180, 20 rounds give 10 and 18. At least one round is
// needed, since an empty vector has no element to read.
template <typename F>
void report(const char* what, int rounds, F&& body) {
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    body();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  std::printf("%-44s median %8.3f ms  p90 %8.3f ms  (%d rounds)\n", what, times[times.size() / 2],
              times[times.size() * 9 / 10], rounds);
}

}  // namespace

int main() {
  using namespace zorvane;
  platform::win32::Win32FileSystem files;
  platform::win32::Win32Clock clock;
  platform::win32::Win32RandomNames names;
  const settings::SettingsFileServices services{files, clock, names};
  wchar_t temp[MAX_PATH + 1];
  // The call fills temp and returns the length without the terminator, so the string takes just
  // the characters written. The accented letter puts a non-ASCII path through the file calls.
  const std::filesystem::path folder =
      std::filesystem::path(std::wstring(temp, ::GetTempPathW(MAX_PATH + 1, temp))) /
      L"zorvane-figures-\u00e9";
  (void)files.create_directories(folder);
  const auto defaults = settings::default_settings();
  // Saves come before loads, so that the loads find a document in the folder; the folder is
  // removed only after both.
  report("save of the default settings document", 200,
         [&] { (void)settings::save_settings_file(services, folder / "settings.json", defaults); });
  report("load of the default settings document", 200,
         [&] { (void)settings::load_settings(services, folder); });
  (void)files.remove_all(folder);

  // The process id keeps two runs at the same time from meeting under one id.
  const std::string id = "org.zorvane.figures." + std::to_string(::GetCurrentProcessId());
  // Held until main returns, because both hand-over figures need a running first instance to
  // answer them.
  auto first = platform::acquire_single_instance({id, std::nullopt}, {}, [](platform::StartRequest) {});
  if (!first || first->handed_over()) return 1;
  report("hand-over of a later start (same process)", 100, [&] {
    (void)platform::acquire_single_instance({id, std::nullopt}, {{"--hidden"}, "C:\\"}, {});
  });
  wchar_t self[MAX_PATH * 4];
  std::u16string helper(self, self + ::GetModuleFileNameW(nullptr, self, MAX_PATH * 4));
  // Keeps the separator and swaps the file name, so C:\b\figures.exe leads to
  // C:\b\zorvane_instance_helper.exe. With no separator, npos + 1 wraps to 0 and the bare helper
  // name is left.
  helper = helper.substr(0, helper.find_last_of(u"\\/") + 1) + u"zorvane_instance_helper.exe";
  // The id is plain ASCII, so widening it character by character is enough.
  const std::wstring wide_id(id.begin(), id.end());
  platform::RunRequest second;
  second.executable = helper;
  second.arguments = {std::u16string(wide_id.begin(), wide_id.end()), u"--hidden"};
  platform::win32::Win32ChildProcesses children;
  report("second start as a process, start to end", 20, [&] { (void)children.run_and_wait(second); });
  return 0;
}
