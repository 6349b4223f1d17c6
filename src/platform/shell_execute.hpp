#pragma once

// Opening files, programs and addresses the way the shell does, the folders
// the shell knows by name, and the user's environment as Windows sees it.

// windows.h makes ShellExecute a macro for ShellExecuteW; in a file that
// included it first the interface would be renamed.
#ifdef ShellExecute
#undef ShellExecute
#endif

#include <cstdint>
#include <optional>
#include <string>

#include "platform/win_error.hpp"

namespace zorvane::platform {

enum class KnownFolder { roaming_app_data, local_app_data, temporary, windows, system };

// The show commands a shell call can ask for.
enum class ShellShow : std::int32_t { normal = 1 };

// One ShellExecute call: every field it takes apart from the owner window,
// which the program never passes.
struct ShellExecuteCall {
  std::u16string operation = u"open";
  std::u16string file;
  std::optional<std::u16string> parameters;
  ShellShow show = ShellShow::normal;
};

// A raw shell result above this value means success; at or below it, the
// value is the shell's error code.
inline constexpr std::intptr_t kShellExecuteSuccessAbove = 32;

class ShellExecute {
 public:
  virtual ~ShellExecute() = default;

  // The shell's raw answer (see kShellExecuteSuccessAbove).
  virtual std::intptr_t execute(const ShellExecuteCall& call) = 0;
  // The folder's path, or an error when the shell does not know it here.
  virtual WinResult<std::u16string> known_folder(KnownFolder folder) = 0;
  // The user's environment variable as Windows programs see it; none when unset.
  virtual std::optional<std::u16string> environment_variable(const std::u16string& name) = 0;
};

}  // namespace zorvane::platform
