#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zorvane::platform {

inline constexpr std::string_view kAlphanumerics =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Random parts for names of temporary files and folders. Safe to call from
// several threads at once.
class RandomNames {
 public:
  virtual ~RandomNames() = default;
  // `length` characters, each drawn from kAlphanumerics.
  virtual std::string alphanumeric(std::size_t length) = 0;
};

}  // namespace zorvane::platform
