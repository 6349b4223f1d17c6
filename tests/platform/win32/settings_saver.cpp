// Saves the settings file over and over, two records in turn, until it is
// ended from outside. Signals the event named in its second argument once the
// first save is done. Usage: settings_saver <settings file> <event name>

#include <windows.h>

#include <string>

#include "platform/win32/win32_clock.hpp"
#include "platform/win32/win32_filesystem.hpp"
#include "platform/win32/win32_random_names.hpp"
#include "platform/windows_command_line.hpp"
#include "settings/app_settings.hpp"
#include "settings/settings_file.hpp"

int main() {
  const auto arguments =
      zorvane::platform::split_windows_command_line(reinterpret_cast<const char16_t*>(::GetCommandLineW()));
  if (arguments.size() != 3) return 64;
  const std::wstring target(arguments[1].begin(), arguments[1].end());
  const std::wstring event(arguments[2].begin(), arguments[2].end());
  zorvane::platform::win32::Win32FileSystem files;
  zorvane::platform::win32::Win32Clock clock;
  zorvane::platform::win32::Win32RandomNames names;
  const zorvane::settings::SettingsFileServices services{files, clock, names};
  zorvane::settings::AppSettings records[2] = {zorvane::settings::default_settings(),
                                               zorvane::settings::default_settings()};
  records[1].hold_to_switch = !records[1].hold_to_switch;
  HANDLE first_done = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, event.c_str());
  for (unsigned round = 0;; ++round) {
    if (!zorvane::settings::save_settings_file(services, target, records[round % 2])) return 2;
    if (round == 0 && first_done != nullptr) ::SetEvent(first_done);
  }
}
