// A child for the process tests: floods its outputs, hangs, reports what it
// was given. Its first argument names what it does.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void write_bytes(HANDLE to, unsigned long long count) {
  static char block[65536];
  std::memset(block, 'x', sizeof block);
  while (count > 0) {
    const DWORD now = static_cast<DWORD>(count < sizeof block ? count : sizeof block);
    DWORD written = 0;
    if (::WriteFile(to, block, now, &written, nullptr) == 0) std::exit(90);
    count -= written;
  }
}

void write_text(const std::string& text) {
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written,
              nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "flood" && argc == 5) {
    // The error output first, far past a pipe's buffer, then a word on the other.
    write_bytes(::GetStdHandle(STD_ERROR_HANDLE), std::strtoull(argv[2], nullptr, 10));
    write_bytes(::GetStdHandle(STD_OUTPUT_HANDLE), std::strtoull(argv[3], nullptr, 10));
    write_text("done");
    return std::atoi(argv[4]);
  }
  if (mode == "endless") {
    for (;;) write_bytes(::GetStdHandle(STD_OUTPUT_HANDLE), 65536);
  }
  if (mode == "nest") {
    // A grandchild that holds the outputs open too, then both hang.
    wchar_t self[MAX_PATH * 4];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
    std::wstring line = L"child_helper hang";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (::CreateProcessW(self, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                         &process) == 0)
      return 91;
    ::Sleep(30000);
    return 0;
  }
  if (mode == "hang") {
    ::Sleep(30000);
    return 0;
  }
  if (mode == "report") {
    // What standard input holds, the test variable, and whether a console window exists.
    char buffer[256];
    DWORD got = 0;
    unsigned long total = 0;
    while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) != 0 && got > 0)
      total += got;
    wchar_t value[256];
    const DWORD length = ::GetEnvironmentVariableW(L"ZORVANE_TEST_VALUE", value, 256);
    char utf8[1024];
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, value, static_cast<int>(length), utf8, sizeof utf8,
                                            nullptr, nullptr);
    write_text("stdin=" + std::to_string(total) + " value=" + (length > 0 ? std::string(utf8, bytes) : "-") +
               " window=" + (::GetConsoleWindow() != nullptr ? "yes" : "no"));
    return 0;
  }
  return 64;
}
