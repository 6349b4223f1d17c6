#pragma once

// Opening files, programs and addresses the way the shell does, and the
// folders the shell knows by name.

#include <string>
#include <vector>

#include "platform/win_error.hpp"

namespace zorvane::platform {

enum class KnownFolder { roaming_app_data, local_app_data, temporary, start_menu_programs, common_start_menu_programs,
                         desktop, documents, downloads };

class ShellExecute {
 public:
  virtual ~ShellExecute() = default;

  // Opens the target (a path, program or address) with the shell's default verb.
  virtual WinStatus open(const std::u16string& target, const std::u16string& arguments) = 0;
  // The folder's path, or an error when the shell does not know it here.
  virtual WinResult<std::u16string> known_folder(KnownFolder folder) = 0;
};

}  // namespace zorvane::platform
