// Looks at a running Windows program from outside, as the desktop sees it,
// for the scripts that start it under Wine. Each wait polls until its
// condition holds or its seconds are up (exit 1).
//   zorvane_program_probe tray <seconds> [<pid to skip>]
//     waits for a notification-area window of the program and prints its process id;
//   zorvane_program_probe gone <seconds>
//     waits until no process of the program has one;
//   zorvane_program_probe shown <seconds> <pid>
//     waits until the process's Tessal window is visible on a monitor and prints its rectangle;
//   zorvane_program_probe menu <pid> <item id>
//     chooses the tray menu's item (lib::kTrayMenu's id) as a click on it does;
//   zorvane_program_probe message-box <seconds>
//     waits for the program's message box, prints its text and presses its OK.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#include "lib/tray/tray_menu.hpp"
#include "shell/win32/tray.hpp"

namespace {

constexpr wchar_t kTrayClass[] = L"ZorvaneTray";
constexpr wchar_t kTessalClass[] = L"ZorvaneWindow";
// The class of a dialog box, and the id of a message box's text in it.
constexpr wchar_t kDialogClass[] = L"#32770";
constexpr int kMessageBoxText = 0xFFFF;

// The first top-level window of the class whose process passes `wanted`.
HWND find_window(const wchar_t* class_name, const std::function<bool(DWORD pid)>& wanted) {
  struct Search {
    const wchar_t* class_name;
    const std::function<bool(DWORD)>* wanted;
    HWND found;
  } search{class_name, &wanted, nullptr};
  ::EnumWindows(
      [](HWND window, LPARAM context) -> BOOL {
        auto* s = reinterpret_cast<Search*>(context);
        wchar_t name[64] = {};
        if (::GetClassNameW(window, name, 64) == 0 || std::wcscmp(name, s->class_name) != 0) return TRUE;
        DWORD pid = 0;
        ::GetWindowThreadProcessId(window, &pid);
        if (!(*s->wanted)(pid)) return TRUE;
        s->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

bool wait_until(double seconds, const std::function<bool()>& holds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (holds()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

DWORD window_pid(HWND window) {
  DWORD pid = 0;
  ::GetWindowThreadProcessId(window, &pid);
  return pid;
}

// The command id the tray gives the item: its place among the menu's items.
int menu_command(const char* id) {
  UINT command = zorvane::shell::win32::Win32Tray::kFirstCommand;
  for (const auto& entry : zorvane::lib::kTrayMenu) {
    if (entry.id.empty()) continue;
    if (entry.id == id) return static_cast<int>(command);
    ++command;
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const char* verb = argv[1];
  if (std::strcmp(verb, "tray") == 0) {
    const DWORD skip = argc > 3 ? static_cast<DWORD>(std::strtoul(argv[3], nullptr, 10)) : 0;
    HWND tray = nullptr;
    if (!wait_until(std::atof(argv[2]), [&] {
          tray = find_window(kTrayClass, [skip](DWORD pid) { return pid != skip; });
          return tray != nullptr;
        }))
      return 1;
    std::printf("%lu\n", window_pid(tray));
    return 0;
  }
  if (std::strcmp(verb, "gone") == 0) {
    return wait_until(std::atof(argv[2]),
                      [] { return find_window(kTrayClass, [](DWORD) { return true; }) == nullptr; })
               ? 0
               : 1;
  }
  if (std::strcmp(verb, "shown") == 0 && argc == 4) {
    const DWORD pid = static_cast<DWORD>(std::strtoul(argv[3], nullptr, 10));
    RECT rect{};
    if (!wait_until(std::atof(argv[2]), [&] {
          HWND window = find_window(kTessalClass, [pid](DWORD owner) { return owner == pid; });
          return window != nullptr && ::IsWindowVisible(window) && ::GetWindowRect(window, &rect) &&
                 ::MonitorFromRect(&rect, MONITOR_DEFAULTTONULL) != nullptr;
        }))
      return 1;
    std::printf("%ld %ld %ld %ld\n", rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    return 0;
  }
  if (std::strcmp(verb, "message-box") == 0) {
    HWND box = nullptr;
    if (!wait_until(std::atof(argv[2]), [&] {
          box = find_window(kDialogClass, [](DWORD) { return true; });
          wchar_t title[64] = {};
          return box != nullptr && ::GetWindowTextW(box, title, 64) > 0 &&
                 std::wcscmp(title, L"Zorvane") == 0;
        }))
      return 1;
    wchar_t text[2048] = {};
    ::GetDlgItemTextW(box, kMessageBoxText, text, 2048);
    char utf8[8192] = {};
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
    std::printf("%s\n", utf8);
    std::fflush(stdout);
    HWND ok = ::GetDlgItem(box, IDOK);
    return ok != nullptr &&
                   ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(ok))
               ? 0
               : 1;
  }
  if (std::strcmp(verb, "menu") == 0 && argc == 4) {
    const DWORD pid = static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10));
    const int command = menu_command(argv[3]);
    HWND tray = find_window(kTrayClass, [pid](DWORD owner) { return owner == pid; });
    if (command < 0 || tray == nullptr) return 1;
    return ::PostMessageW(tray, WM_COMMAND, MAKEWPARAM(command, 0), 0) ? 0 : 1;
  }
  return 2;
}
