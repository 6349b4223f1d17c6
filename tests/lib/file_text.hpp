#pragma once
// The whole of a file as bytes, for tests that check what the program wrote.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace zorvane::lib::testing {

inline std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace zorvane::lib::testing
