#pragma once

// The helper programs of these tests lie beside the test executable.

#include <windows.h>

#include <string>

namespace zorvane::testing {

inline std::u16string beside_this_program(std::u16string_view name) {
  wchar_t self[MAX_PATH * 4];
  const DWORD length = ::GetModuleFileNameW(nullptr, self, static_cast<DWORD>(std::size(self)));
  std::u16string path(self, self + length);
  path.resize(path.find_last_of(u"\\/") + 1);
  return path + std::u16string(name);
}

}  // namespace zorvane::testing
