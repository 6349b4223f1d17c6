#pragma once

// The installed Start apps, as Windows PowerShell's Get-StartApps lists them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_value.hpp"
#include "quick_access/quick_access_entry.hpp"

namespace zorvane::quick_access {

struct StartAppEntry {
  std::string name;
  std::string app_id;

  bool operator==(const StartAppEntry&) const = default;
};

// The script PowerShell runs: UTF-8 without a byte-order mark, only the two
// properties, compact JSON.
inline constexpr std::string_view kStartAppsScript =
    "[Console]::OutputEncoding=[System.Text.UTF8Encoding]::new($false); @(Get-StartApps | Select-Object "
    "Name,AppID) | ConvertTo-Json -Compress";
inline constexpr std::size_t kStartAppsOutputLimit = 4 * 1024 * 1024;

// One record: {"Name": text, "AppID": text, ...others ignored} or
// [name, app id]; `name_repeated` tells whether either member was given twice.
std::optional<StartAppEntry> read_start_app_entry(const json::JsonValue& value, bool member_repeated);

// PowerShell's output: decoded (bad bytes become U+FFFD), trimmed, byte-order
// marks dropped, then read as an array of records or else as one record.
// Anything unreadable gives no records at all.
std::vector<StartAppEntry> read_start_apps_output(std::string_view output);

// Runs PowerShell from the system folder and reads its output; an empty list
// on any failure.
std::vector<StartAppEntry> query_start_apps(const QuickAccessServices& services);

// The usable records as quick-access entries, in record order.
std::vector<QuickAccessEntry> start_app_entries(const QuickAccessServices& services,
                                                const std::vector<StartAppEntry>& records);

}  // namespace zorvane::quick_access
