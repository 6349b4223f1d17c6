#pragma once

// Reads back the resources a Windows executable carries (its icon group, its
// version record and its application manifest) from the file, through the calls
// Windows itself makes, so that a test can hold them against the configuration.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace zorvane::testing {

struct IconImage {
  int width = 0;  // the group entry's size, 256 where the entry says 0
  int height = 0;
  int bit_count = 0;
  std::string data;  // the image resource's bytes
};

struct VersionRecord {
  std::array<std::uint16_t, 4> file_version{};
  std::array<std::uint16_t, 4> product_version{};
  std::uint32_t file_type = 0;
  std::uint32_t file_flags = 0;  // under the record's own mask
  // The string table of the record's first translation, by name.
  std::map<std::string, std::string> strings;
};

struct ExecutableResources {
  std::vector<IconImage> icons;  // in the group's order
  VersionRecord version;
  std::string manifest;  // the process manifest's text
};

// Fails with a message naming what is missing or malformed.
Result<ExecutableResources> read_executable_resources(const std::filesystem::path& file, int icon_group);

}  // namespace zorvane::testing
