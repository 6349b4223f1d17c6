#pragma once

// One launchable item of quick access and the reply of "get_quick_access".

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/child_processes.hpp"
#include "platform/shell_execute.hpp"
#include "platform/shell_icons.hpp"
#include "platform/windows_files.hpp"
#include "windows/shell_icon_cache.hpp"

namespace zorvane::quick_access {

struct QuickAccessEntry {
  std::string key;
  std::string title;
  std::string path;
  std::string kind;  // "application" or "folder"
  std::optional<std::string> icon_data_url;

  bool operator==(const QuickAccessEntry&) const = default;
};

struct QuickAccessResult {
  std::vector<QuickAccessEntry> apps;
  std::vector<QuickAccessEntry> folders;
};

// The desktop services quick access reads and starts things through.
struct QuickAccessServices {
  platform::WindowsFiles& files;
  platform::ShellExecute& shell;
  platform::ChildProcesses& children;
  platform::ShellIcons& icons;
  windows::ShellIconCache& icon_cache;
};

// Appends "name":[{...},...] with the entry keys in their fixed order.
void write_quick_access_entries(std::string& out, std::string_view name,
                                const std::vector<QuickAccessEntry>& entries);

// {"apps":[...],"folders":[...]}, compact.
std::string quick_access_result_to_json(const QuickAccessResult& result);

}  // namespace zorvane::quick_access
