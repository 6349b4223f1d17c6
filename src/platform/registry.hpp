#pragma once

#include <optional>
#include <string>

#include "platform/win_error.hpp"

namespace zorvane::platform {

enum class RegistryRoot { current_user, local_machine };

// The per-user settings database, reduced to text values.
class Registry {
 public:
  virtual ~Registry() = default;

  // The text value, or nothing when the key or value does not exist.
  virtual WinResult<std::optional<std::u16string>> read_text(RegistryRoot root, const std::u16string& key,
                                                             const std::u16string& name) = 0;
  virtual WinStatus write_text(RegistryRoot root, const std::u16string& key, const std::u16string& name,
                               const std::u16string& value) = 0;
  // Removing a value that does not exist succeeds.
  virtual WinStatus delete_value(RegistryRoot root, const std::u16string& key, const std::u16string& name) = 0;
};

}  // namespace zorvane::platform
