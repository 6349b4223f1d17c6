// A later start for the single-instance tests: takes the guard as the program
// does, with its own arguments and working folder, and says what happened.
// Usage: instance_helper <identifier> [arguments...]

#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/single_instance.hpp"
#include "platform/win32/wide_text.hpp"
#include "platform/windows_command_line.hpp"

int main() {
  using namespace zorvane::platform;
  const auto arguments = split_windows_command_line(reinterpret_cast<const char16_t*>(::GetCommandLineW()));
  if (arguments.size() < 2) return 64;
  StartRequest start;
  for (std::size_t i = 2; i < arguments.size(); ++i)
    start.arguments.push_back(win32::narrow(std::wstring(arguments[i].begin(), arguments[i].end())));
  wchar_t folder[MAX_PATH * 4];
  const DWORD length = ::GetCurrentDirectoryW(MAX_PATH * 4, folder);
  start.working_folder = win32::narrow(std::wstring(folder, length));
  const std::string identifier = win32::narrow(std::wstring(arguments[1].begin(), arguments[1].end()));
  auto outcome =
      acquire_single_instance(SingleInstanceOptions{identifier, std::nullopt}, start, [](StartRequest) {});
  if (!outcome) {
    std::printf("error: %s\n", outcome.error().c_str());
    return 2;
  }
  std::printf(outcome->handed_over() ? "handed-over\n" : "first\n");
  return outcome->handed_over() ? 0 : 3;
}
