#pragma once

// The hash behind the embedded asset table. The build-time packer and the
// program share it, so a seed chosen by the packer finds the same slots here.

#include <cstdint>
#include <string_view>

namespace zorvane::assets {

constexpr std::uint64_t path_hash(std::uint64_t seed, std::string_view path) noexcept {
  std::uint64_t h = 0xcbf29ce484222325ULL ^ (seed * 0x9e3779b97f4a7c15ULL);
  for (char c : path) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  // Final avalanche so that the low bits used as the slot depend on every byte.
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  return h;
}

}  // namespace zorvane::assets
