// A start of the program for the single-instance tests, which takes the guard
// as the program does, with its own arguments and working folder.
// Usage: instance_helper <identifier> [arguments...]
//   says whether it handed over or was first (then it ends at once);
// instance_helper --first <identifier>
//   must be first: says "first", waits for one later start (twenty seconds at
//   most) and writes its request, an "argument:" line for each argument and a
//   "folder:" line. The guard only hands over to a server of its own executable,
//   so the tests' first instance is this program too.

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

#include "platform/single_instance.hpp"
#include "platform/win32/wide_text.hpp"
#include "platform/windows_command_line.hpp"

namespace {

using namespace zorvane::platform;

std::string narrow(const std::u16string& text) {
  return win32::narrow(std::wstring(text.begin(), text.end()));
}

int serve_one(const std::string& identifier) {
  std::mutex mutex;
  std::condition_variable arrived;
  std::optional<StartRequest> received;
  auto outcome =
      acquire_single_instance(SingleInstanceOptions{identifier, std::nullopt}, {}, [&](StartRequest request) {
        std::lock_guard lock(mutex);
        received = std::move(request);
        arrived.notify_all();
      });
  if (!outcome || outcome->handed_over()) {
    std::printf("error: %s\n", outcome ? "not first" : outcome.error().c_str());
    return 2;
  }
  std::printf("first\n");
  std::fflush(stdout);
  std::unique_lock lock(mutex);
  if (!arrived.wait_for(lock, std::chrono::seconds(20), [&] { return received.has_value(); })) return 3;
  for (const auto& argument : received->arguments) std::printf("argument:%s\n", argument.c_str());
  std::printf("folder:%s\n", received->working_folder.c_str());
  std::fflush(stdout);
  // The guard's end waits for its thread, which acknowledges the later start.
  return 0;
}

}  // namespace

int main() {
  const auto arguments = split_windows_command_line(reinterpret_cast<const char16_t*>(::GetCommandLineW()));
  if (arguments.size() < 2) return 64;
  if (arguments[1] == u"--first") return arguments.size() == 3 ? serve_one(narrow(arguments[2])) : 64;
  StartRequest start;
  for (std::size_t i = 2; i < arguments.size(); ++i) start.arguments.push_back(narrow(arguments[i]));
  wchar_t folder[MAX_PATH * 4];
  const DWORD length = ::GetCurrentDirectoryW(MAX_PATH * 4, folder);
  start.working_folder = win32::narrow(std::wstring(folder, length));
  auto outcome = acquire_single_instance(SingleInstanceOptions{narrow(arguments[1]), std::nullopt}, start,
                                         [](StartRequest) {});
  if (!outcome) {
    std::printf("error: %s\n", outcome.error().c_str());
    return 2;
  }
  std::printf(outcome->handed_over() ? "handed-over\n" : "first\n");
  return outcome->handed_over() ? 0 : 3;
}
