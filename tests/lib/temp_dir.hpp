#pragma once

// A fresh private folder per test, removed afterwards.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#if defined(_WIN32)
#include <random>
#else
#include <stdlib.h>
#endif

namespace zorvane::lib::testing {

class TempDir {
 public:
  TempDir() {
#if defined(_WIN32)
    // The user's own temporary folder is private already; only the name must be new.
    std::random_device random;
    std::error_code failed;
    for (int attempt = 0; attempt < 100; ++attempt) {
      path_ = std::filesystem::temp_directory_path() / ("zorvane-lib-" + std::to_string(random()));
      if (std::filesystem::create_directory(path_, failed)) return;
    }
    std::abort();
#else
    std::string pattern = (std::filesystem::temp_directory_path() / "zorvane-lib-XXXXXX").string();
    char* made = ::mkdtemp(pattern.data());
    if (made == nullptr) std::abort();
    path_ = made;
#endif
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace zorvane::lib::testing
