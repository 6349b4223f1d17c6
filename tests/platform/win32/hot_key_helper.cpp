// Registers one hot key in a process of its own, as another application would.
//   zorvane_hot_key_helper <modifiers> <virtual key>
//     exits 0 when the registration succeeds, else with the error code;
//   zorvane_hot_key_helper <modifiers> <virtual key> <ready event> <quit event>
//     keeps the key registered from setting <ready event> until <quit event> is set.
#include <windows.h>

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5) return 2;
  const auto modifiers = static_cast<UINT>(std::strtoul(argv[1], nullptr, 0));
  const auto key = static_cast<UINT>(std::strtoul(argv[2], nullptr, 0));
  if (!::RegisterHotKey(nullptr, 1, modifiers | MOD_NOREPEAT, key)) return static_cast<int>(::GetLastError());
  if (argc == 5) {
    HANDLE ready = ::OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[3]);
    HANDLE quit = ::OpenEventA(SYNCHRONIZE, FALSE, argv[4]);
    if (ready == nullptr || quit == nullptr) return 3;
    ::SetEvent(ready);
    if (::WaitForSingleObject(quit, 30000) != WAIT_OBJECT_0) return 4;
  }
  ::UnregisterHotKey(nullptr, 1);
  return 0;
}
