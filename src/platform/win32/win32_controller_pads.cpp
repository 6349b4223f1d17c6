#include <windows.h>
// After windows.h, which it needs; only its types are used: the function
// comes from the library loaded at run time.
#include <xinput.h>

#include "platform/win32/win32_desktop.hpp"
#include "platform/win32/win32_handles.hpp"

namespace zorvane::platform::win32 {

namespace {

using GetState = DWORD(WINAPI*)(DWORD, XINPUT_STATE*);

}  // namespace

// The library stays loaded for the rest of the process: its first read starts
// a thread of its own, which outlived an unload under Wine and then ran where
// the library's code had been (a page fault at exit, after the last pad read).
Win32ControllerPads::~Win32ControllerPads() = default;

WinResult<PadState> Win32ControllerPads::pad_state(std::uint32_t index) {
  std::call_once(loaded_, [this] {
    HMODULE library = ::LoadLibraryW(L"xinput1_4.dll");
    if (library == nullptr) {
      load_error_ = ::GetLastError();
      return;
    }
    FARPROC function = ::GetProcAddress(library, "XInputGetState");
    if (function == nullptr) {
      load_error_ = ::GetLastError();
      ::FreeLibrary(library);
      return;
    }
    library_ = library;
    get_state_ = reinterpret_cast<void*>(function);
  });
  if (get_state_ == nullptr) return system_win_error(load_error_ != 0 ? load_error_ : ERROR_MOD_NOT_FOUND);
  XINPUT_STATE state{};
  const DWORD code = reinterpret_cast<GetState>(get_state_)(index, &state);
  if (code != ERROR_SUCCESS) return system_win_error(code);
  const XINPUT_GAMEPAD& pad = state.Gamepad;
  return PadState{state.dwPacketNumber, pad.wButtons, pad.bLeftTrigger, pad.bRightTrigger,
                  pad.sThumbLX,         pad.sThumbLY, pad.sThumbRX,     pad.sThumbRY};
}

}  // namespace zorvane::platform::win32
