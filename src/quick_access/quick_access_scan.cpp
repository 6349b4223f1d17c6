/*
 * Gathers launchable items from the Start menu and desktop folders, adds Start apps with titles
 * not seen yet, sorts, drops repeated paths and then lists the profile folders that exist. Scanned
 * entries go in first, so they win over a Start app of the same title. Paths are compared only
 * after the sort, so of two equal paths the one earlier in title order stays. All roots fill one
 * vector, so the entry limit covers them together.
 */
#include "quick_access/quick_access_scan.hpp"

#include <algorithm>
#include <set>

#include "model/text_case.hpp"
#include "platform/unicode_units.hpp"
#include "quick_access/start_apps.hpp"
#include "windows/utf16_text.hpp"

namespace zorvane::quick_access {

namespace {

constexpr std::u16string_view kStartMenuPrograms = u"Microsoft\\Windows\\Start Menu\\Programs";

// Accepts only well-formed UTF-16: a high surrogate must be followed at once by a low one, and a
// low one may not stand alone. D83D DE00 passes, D83D by itself does not.
bool is_valid_text(std::u16string_view units) {
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) return false;
      // Steps over the low half just checked, which the next pass would otherwise reject as a lone
      // one.
      ++i;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

// Adds a backslash only when the folder does not already end in a separator. An empty folder gives
// the bare name.
std::u16string join(std::u16string_view folder, std::u16string_view name) {
  std::u16string out(folder);
  if (!out.empty() && out.back() != u'\\' && out.back() != u'/') out.push_back(u'\\');
  out.append(name);
  return out;
}

bool is_directory(platform::WindowsFiles& files, const std::u16string& path) {
  auto info = files.file_info(path);
  return info && info->kind == platform::WindowsFileKind::directory;
}

std::string lowered_title(std::string_view title) {
  return model::to_lower_full(model::trim_unicode_white_space(title));
}

}  // namespace

// Cuts the name at its last dot, checks the extension without regard to ASCII case and cleans up
// the rest: "Paint - Shortcut.LNK" gives "Paint".
std::optional<std::string> scanned_item_title(std::u16string_view name) {
  const std::size_t dot = name.rfind(u'.');
  if (dot == std::u16string_view::npos || dot == 0) return std::nullopt;
  const std::u16string_view extension = name.substr(dot + 1);
  if (!is_valid_text(extension)) return std::nullopt;
  const std::string lowered = model::to_ascii_lower(platform::utf8_from_units(extension));
  if (lowered != "lnk" && lowered != "exe" && lowered != "url") return std::nullopt;

  const std::u16string_view stem = name.substr(0, dot);
  // A stem with broken surrogates still yields an item, under a generic title, whereas a broken
  // extension refuses it.
  std::string title = stem.empty() || !is_valid_text(stem) ? "Application" : platform::utf8_from_units(stem);
  static constexpr std::string_view kShortcutSuffix = " - Shortcut";
  // Loops because the suffix can be stacked: "Paint - Shortcut - Shortcut" ends as "Paint". The
  // match is case-sensitive.
  while (title.size() >= kShortcutSuffix.size() &&
         std::string_view(title).substr(title.size() - kShortcutSuffix.size()) == kShortcutSuffix)
    title.resize(title.size() - kShortcutSuffix.size());
  title = std::string(model::trim_unicode_white_space(title));
  if (title.empty()) return std::nullopt;
  const std::string ascii_lower = model::to_ascii_lower(title);
  // "uninstall" counts only at the start, the other two words anywhere: "Uninstall Foo" and "Foo
  // Uninstaller" are refused, "Foo Uninstall" is kept.
  if (ascii_lower.rfind("uninstall", 0) == 0 || ascii_lower.find("uninstaller") != std::string::npos ||
      ascii_lower.find("readme") != std::string::npos)
    return std::nullopt;
  return title;
}

void scan_start_menu_folder(const QuickAccessServices& services, const std::u16string& folder,
                            std::size_t depth, std::vector<QuickAccessEntry>& entries) {
  // The root is level 0, so levels 0 to 8 are read and anything deeper is ignored.
  if (depth > kDeepestScanLevel || entries.size() >= kMostScannedEntries) return;
  auto names = services.files.list_folder(folder);
  if (!names) return;
  for (const auto& name : names.value()) {
    const std::u16string full = join(folder, name);
    // Asked before the name is judged, so a folder called "Tools.exe" is entered and not offered
    // as a program.
    if (is_directory(services.files, full)) {
      scan_start_menu_folder(services, full, depth + 1, entries);
      if (entries.size() >= kMostScannedEntries) return;
      continue;
    }
    auto title = scanned_item_title(name);
    if (!title) continue;
    std::string path = platform::utf8_from_units(full);
    auto icon = windows::shell_icon_data_url(services.icons, services.icon_cache, path);
    // Braced initialisers run left to right, so the key is made from the path before the path is
    // moved away.
    entries.push_back(QuickAccessEntry{model::to_lower_full(path), std::move(*title), std::move(path),
                                       "application", std::move(icon)});
    if (entries.size() >= kMostScannedEntries) return;
  }
}

QuickAccessResult get_quick_access(const QuickAccessServices& services) {
  auto variable = [&](const char16_t* name) { return services.shell.environment_variable(name); };
  // An unset variable adds no root. The order counts: it decides which entries come first when
  // titles compare equal.
  std::vector<std::u16string> roots;
  if (auto value = variable(u"APPDATA")) roots.push_back(join(*value, kStartMenuPrograms));
  if (auto value = variable(u"PROGRAMDATA")) roots.push_back(join(*value, kStartMenuPrograms));
  const auto profile = variable(u"USERPROFILE");
  if (profile) roots.push_back(join(*profile, u"Desktop"));
  if (auto value = variable(u"PUBLIC")) roots.push_back(join(*value, u"Desktop"));

  QuickAccessResult result;
  for (const auto& root : roots) scan_start_menu_folder(services, root, 0, result.apps);

  std::set<std::string> titles;
  for (const auto& entry : result.apps) titles.insert(lowered_title(entry.title));
  for (auto& entry : start_app_entries(services, query_start_apps(services))) {
    // The set also takes in each accepted title, so a second Start app of the same title is
    // dropped too. The scan's entry limit does not apply here.
    if (titles.insert(lowered_title(entry.title)).second) result.apps.push_back(std::move(entry));
  }

  // A stable sort keeps equal titles in the order they were gathered, which makes the choice among
  // repeated paths below predictable.
  std::stable_sort(result.apps.begin(), result.apps.end(),
                   [](const QuickAccessEntry& a, const QuickAccessEntry& b) {
                     return model::compare_names_ignoring_case(a.title, b.title);
                   });
  std::set<std::string> paths;
  std::erase_if(result.apps, [&](const QuickAccessEntry& entry) {
    return !paths.insert(model::to_lower_full(entry.path)).second;
  });

  // Without a profile the folder list stays empty. The folders found keep the order written here
  // and are not sorted.
  if (profile) {
    for (const char16_t* name : {u"Desktop", u"Downloads", u"Documents", u"Pictures", u"Music", u"Videos"}) {
      const std::u16string full = join(*profile, name);
      if (!is_directory(services.files, full)) continue;
      std::string path = platform::utf8_from_units(full);
      auto icon = windows::shell_icon_data_url(services.icons, services.icon_cache, path);
      result.folders.push_back(QuickAccessEntry{model::to_lower_full(path), platform::utf8_from_units(name),
                                                std::move(path), "folder", std::move(icon)});
    }
  }
  return result;
}

}  // namespace zorvane::quick_access
