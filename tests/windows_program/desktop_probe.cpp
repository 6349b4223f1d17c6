// The desktop as a user at the keyboard sees it, for the end-to-end driver.
//   zorvane_desktop_probe window <class> <seconds>
//     waits for a visible top-level window of the class; prints "<hwnd> <pid>" (hwnd in decimal);
//   zorvane_desktop_probe foreground
//     prints the foreground window's handle in decimal (0 when there is none) and its class;
//   zorvane_desktop_probe keys <virtual key> ...
//     presses the keys in order with SendInput and lets them go in reverse;
//   zorvane_desktop_probe windows
//     prints each visible top-level window: "<hwnd> <pid> <class>\t<title>";
//   zorvane_desktop_probe state <hwnd>
//     prints "<exists> <iconic> <visible> <left> <top> <right> <bottom>" of the window;
//   zorvane_desktop_probe hold <modifiers> <virtual key> <file>
//     holds the hot key, as another application would, from printing "held" until <file> exists.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

long long decimal(HWND window) { return static_cast<long long>(reinterpret_cast<INT_PTR>(window)); }

void send(const std::vector<WORD>& keys, bool up) {
  std::vector<INPUT> inputs;
  for (WORD key : keys) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    inputs.push_back(input);
  }
  ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "window") == 0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[3]));
    for (;;) {
      HWND window = ::FindWindowA(argv[2], nullptr);
      if (window != nullptr && ::IsWindowVisible(window)) {
        DWORD pid = 0;
        ::GetWindowThreadProcessId(window, &pid);
        std::printf("%lld %lu\n", decimal(window), pid);
        return 0;
      }
      if (std::chrono::steady_clock::now() > deadline) return 1;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  if (argc == 2 && std::strcmp(argv[1], "foreground") == 0) {
    HWND window = ::GetForegroundWindow();
    char name[128] = {};
    if (window != nullptr) ::GetClassNameA(window, name, sizeof name);
    std::printf("%lld %s\n", decimal(window), name);
    return 0;
  }
  if (argc >= 3 && std::strcmp(argv[1], "keys") == 0) {
    std::vector<WORD> keys;
    for (int i = 2; i < argc; ++i) keys.push_back(static_cast<WORD>(std::strtoul(argv[i], nullptr, 0)));
    send(keys, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    send(std::vector<WORD>(keys.rbegin(), keys.rend()), true);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "windows") == 0) {
    ::EnumWindows(
        [](HWND window, LPARAM) -> BOOL {
          if (!::IsWindowVisible(window)) return TRUE;
          DWORD pid = 0;
          ::GetWindowThreadProcessId(window, &pid);
          char name[128] = {};
          char title[256] = {};
          ::GetClassNameA(window, name, sizeof name);
          ::GetWindowTextA(window, title, sizeof title);
          std::printf("%lld %lu %s\t%s\n", decimal(window), pid, name, title);
          return TRUE;
        },
        0);
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "state") == 0) {
    HWND window = reinterpret_cast<HWND>(static_cast<INT_PTR>(std::strtoll(argv[2], nullptr, 10)));
    RECT rect{};
    const bool exists = ::IsWindow(window) != FALSE;
    if (exists) ::GetWindowRect(window, &rect);
    std::printf("%d %d %d %ld %ld %ld %ld\n", exists, exists && ::IsIconic(window),
                exists && ::IsWindowVisible(window), rect.left, rect.top, rect.right, rect.bottom);
    return 0;
  }
  if (argc == 5 && std::strcmp(argv[1], "hold") == 0) {
    const auto modifiers = static_cast<UINT>(std::strtoul(argv[2], nullptr, 0));
    const auto key = static_cast<UINT>(std::strtoul(argv[3], nullptr, 0));
    if (!::RegisterHotKey(nullptr, 1, modifiers | MOD_NOREPEAT, key)) return 3;
    std::printf("held\n");
    std::fflush(stdout);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    while (::GetFileAttributesA(argv[4]) == INVALID_FILE_ATTRIBUTES &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::UnregisterHotKey(nullptr, 1);
    return 0;
  }
  return 2;
}
