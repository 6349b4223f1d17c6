#include "platform/win32/win32_random_names.hpp"

#include <windows.h>
// windows.h first: bcrypt.h builds on its types.
#include <bcrypt.h>

#include <cstdlib>

namespace zorvane::platform::win32 {

std::string Win32RandomNames::alphanumeric(std::size_t length) {
  // Bytes at or above the largest multiple of 62 are drawn again, so every
  // character is equally likely.
  constexpr unsigned kAccepted = 256 - 256 % kAlphanumerics.size();
  std::string name;
  name.reserve(length);
  unsigned char bytes[64];
  while (name.size() < length) {
    if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
      // Without the system's generator no name is safe to use; this does not
      // happen on a working system.
      std::abort();
    }
    for (unsigned char byte : bytes) {
      if (byte >= kAccepted || name.size() == length) continue;
      name.push_back(kAlphanumerics[byte % kAlphanumerics.size()]);
    }
  }
  return name;
}

}  // namespace zorvane::platform::win32
