#pragma once

// The lists behind the launcher's application and folder categories: the
// Start menus and desktops scanned for shortcuts and programs, the installed
// Start apps, and the user's standard profile folders.

#include <cstddef>
#include <string>

#include "quick_access/quick_access_entry.hpp"

namespace zorvane::quick_access {

inline constexpr std::size_t kDeepestScanLevel = 8;
inline constexpr std::size_t kMostScannedEntries = 1500;

// Reads one folder and its subfolders into `entries`, in the order the file
// system lists them; whatever cannot be read is skipped silently.
void scan_start_menu_folder(const QuickAccessServices& services, const std::u16string& folder,
                            std::size_t depth, std::vector<QuickAccessEntry>& entries);

// The title a scanned item shows, or none when the item is not offered
// (wrong extension, empty title, an uninstaller or a readme).
std::optional<std::string> scanned_item_title(std::u16string_view name);

// Scans, merges the Start apps, sorts and removes repeated paths; never fails.
QuickAccessResult get_quick_access(const QuickAccessServices& services);

}  // namespace zorvane::quick_access
