// A process of its own for the desktop tests. "styles" opens the
// enumeration's style table as real top-level windows, "plain N" opens N
// ordinary ones; it writes "ready" once they are shown and closes them all when
// its standard input ends. "arguments FILE ..." writes the arguments after
// FILE, as its C runtime split them, into FILE (UTF-16, each ended by a NUL).

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <thread>
#include <vector>

#include "../../windows/enumeration_style_cases.hpp"

namespace {

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  return ::DefWindowProcW(window, message, w, l);
}

void register_class(const std::u16string& name) {
  WNDCLASSEXW type{};
  type.cbSize = sizeof(type);
  type.lpfnWndProc = window_procedure;
  type.hInstance = ::GetModuleHandleW(nullptr);
  type.lpszClassName = reinterpret_cast<const wchar_t*>(name.c_str());
  ::RegisterClassExW(&type);  // a second registration of one name fails harmlessly
}

HWND open(const std::u16string& class_name, const std::u16string& title, DWORD ex_style, int x, int width,
          int height, HWND owner) {
  // Pop-up windows have no smallest tracking size, so the size cases keep theirs.
  return ::CreateWindowExW(ex_style, reinterpret_cast<const wchar_t*>(class_name.c_str()),
                           reinterpret_cast<const wchar_t*>(title.c_str()), WS_POPUP, x, 100, width, height,
                           owner, nullptr, ::GetModuleHandleW(nullptr), nullptr);
}

void open_style_cases() {
  const auto cases = zorvane::windows::testing::enumeration_style_cases();
  // Opened bottom first: each new window goes on top, so the z-order is the table's.
  std::vector<HWND> opened(cases.size(), nullptr);
  for (std::size_t i = cases.size(); i-- > 0;) {
    const auto& c = cases[i];
    register_class(c.class_name);
    HWND owner = c.owned && i + 1 < cases.size() ? opened[i + 1] : nullptr;
    HWND window = open(c.class_name, c.title, static_cast<DWORD>(c.ex_style), 100, c.width, c.height, owner);
    opened[i] = window;
    if (!c.visible) continue;
    ::ShowWindow(window,
                 c.minimised ? SW_SHOWMINNOACTIVE : (c.maximised ? SW_SHOWMAXIMIZED : SW_SHOWNOACTIVATE));
  }
}

void open_plain(int count) {
  register_class(u"ZorvanePlainWindow");
  for (int i = 0; i < count; ++i) {
    const std::string text = "Document " + std::to_string(i);
    const std::u16string title(text.begin(), text.end());
    HWND window = open(u"ZorvanePlainWindow", title, 0, 100 + (i % 10) * 20, 800, 600, nullptr);
    ::ShowWindow(window, SW_SHOWNOACTIVATE);
  }
}

}  // namespace

void write_arguments(int argc, wchar_t** argv) {
  std::wstring text;
  for (int i = 3; i < argc; ++i) text.append(argv[i]).push_back(L'\0');
  HANDLE file = ::CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  ::WriteFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written, nullptr);
  ::CloseHandle(file);
}

int wmain(int argc, wchar_t** argv) {
  if (argc >= 3 && std::wcscmp(argv[1], L"arguments") == 0) {
    write_arguments(argc, argv);
    return 0;
  }
  if (argc >= 2 && std::wcscmp(argv[1], L"styles") == 0) {
    open_style_cases();
  } else if (argc >= 3 && std::wcscmp(argv[1], L"plain") == 0) {
    open_plain(static_cast<int>(std::wcstol(argv[2], nullptr, 10)));
  } else {
    std::fprintf(stderr, "usage: window_host styles | plain N | arguments FILE ...\n");
    return 2;
  }
  const DWORD main_thread = ::GetCurrentThreadId();
  std::thread watch([main_thread] {
    char buffer[64];
    while (std::fgets(buffer, sizeof buffer, stdin) != nullptr) {
    }
    ::PostThreadMessageW(main_thread, WM_QUIT, 0, 0);
  });
  std::printf("ready\n");
  std::fflush(stdout);
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  watch.join();
  return 0;
}
