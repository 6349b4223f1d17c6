#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/win_error.hpp"

namespace zorvane::platform {

enum class RegistryRoot { current_user, local_machine };

// A key opened for setting values; it stays usable while the registry lives.
class RegistryKey {
 public:
  virtual ~RegistryKey() = default;

  virtual WinStatus set_text(const std::u16string& name, const std::u16string& value) = 0;
  virtual WinStatus set_binary(const std::u16string& name, const std::vector<std::uint8_t>& value) = 0;
  // A value that does not exist fails with "file not found" (2), as on Windows.
  virtual WinStatus delete_value(const std::u16string& name) = 0;
};

// The per-user settings database: keys holding text and binary values. Key
// paths and value names are compared without regard to ASCII letter case.
class Registry {
 public:
  virtual ~Registry() = default;

  // Opens an existing key for setting values; a missing key fails with
  // "file not found" (2).
  virtual WinResult<std::unique_ptr<RegistryKey>> open_key(RegistryRoot root, const std::u16string& key) = 0;
};

}  // namespace zorvane::platform
