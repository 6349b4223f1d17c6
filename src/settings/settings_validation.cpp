#include "settings/settings_validation.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/shortcut_normalizer.hpp"
#include "model/text_case.hpp"

namespace zorvane::settings {

namespace {

constexpr std::size_t kMaxListEntries = 512;
constexpr std::size_t kMaxWorkspaces = 64;
constexpr std::size_t kMaxAppNameBytes = 1024;
constexpr std::size_t kPathBytesLimit = 32768;  // a path must be shorter than this
constexpr std::size_t kMaxWorkspaceNameChars = 64;
constexpr std::size_t kMaxWorkspaceApps = 64;
constexpr std::size_t kMaxExecutableBytes = 1024;
constexpr std::size_t kMaxArguments = 32;
constexpr std::size_t kMaxArgumentBytes = 512;
constexpr std::uint32_t kMinRepeatMs = 120;
constexpr std::uint32_t kMaxRepeatMs = 800;

template <std::size_t N>
bool is_one_of(const std::string& value, const std::array<std::string_view, N>& allowed) {
  return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

struct ChoiceCheck {
  const std::string AppSettings::*field;
  std::vector<std::string_view> allowed;
  std::string_view message;
};

// Fields are checked in this order and the first failure is the answer.
const std::vector<ChoiceCheck>& choice_checks() {
  static const std::vector<ChoiceCheck> checks = {
      {&AppSettings::theme, {"neon", "void", "reactor"}, "Unknown theme."},
      {&AppSettings::particle_density, {"off", "low", "medium", "high"}, "Invalid particle density."},
      {&AppSettings::animation_quality, {"low", "medium", "high"}, "Invalid animation quality."},
      {&AppSettings::default_filter, {"all", "favorites", "companion"}, "Invalid default filter."},
      {&AppSettings::sort_by, {"title", "recent", "favorites", "application"}, "Invalid window sort order."},
      {&AppSettings::dock_edge, {"top", "left", "right", "bottom"}, "Invalid dock edge."},
      {&AppSettings::dock_size, {"small", "medium", "large"}, "Invalid dock size."},
      {&AppSettings::default_dock_ring,
       {"running", "favorites", "companion", "workspaces"},
       "Invalid default orbital ring."},
  };
  return checks;
}

constexpr std::array<std::string_view, 11> kSummonBindings = {
    "menu+view",        "menu+square",      "menu+triangle",     "menu+dpad-up",
    "menu+dpad-down",   "menu+dpad-left",   "menu+dpad-right",   "menu+left-stick",
    "menu+right-stick", "menu+left-bumper", "menu+right-bumper",
};
constexpr std::array<std::string_view, 2> kUpdateChannels = {"stable", "test"};

// Inclusive; a NaN is outside every range.
bool in_range(float value, float low, float high) { return value >= low && value <= high; }

void drop_longer_than(std::vector<std::string>& list, std::size_t max_bytes) {
  std::erase_if(list, [&](const std::string& entry) { return entry.size() > max_bytes; });
}

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// For ASCII text the full lower-case form is the ASCII one, so two entries can
// be compared letter by letter without making lower-case copies.
bool ascii_lower_less(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return ascii_lower(x) < ascii_lower(y); });
}

// Whether sort_and_deduplicate would keep the list as it is: all ASCII, each
// entry strictly after the one before it, so no neighbour equal up to case. A
// list the program stored itself is always like this.
bool already_sorted_and_unique(const std::vector<std::string>& list) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!is_ascii(list[i])) return false;
    if (i > 0 && !ascii_lower_less(list[i - 1], list[i])) return false;
  }
  return true;
}

// Stable sort by the full lower-case form, then drop every entry that equals the
// last one kept up to ASCII letter case. The lower-case keys are computed once
// per entry rather than once per comparison; the order is the same.
void sort_and_deduplicate(std::vector<std::string>& list) {
  if (already_sorted_and_unique(list)) return;
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(list.size());
  for (std::string& entry : list) {
    std::string key = model::to_lower_full(entry);
    keyed.emplace_back(std::move(key), std::move(entry));
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  list.clear();
  for (auto& [key, entry] : keyed) {
    if (!list.empty() && model::equals_ignoring_ascii_case(list.back(), entry)) continue;
    list.push_back(std::move(entry));
  }
}

Status normalize_in_place(std::string& shortcut) {
  Result<std::string> normalized = model::normalize_shortcut(shortcut);
  if (!normalized) return std::move(normalized).take_error();
  shortcut = std::move(normalized).value();
  return {};
}

bool valid_app(const WorkspaceApp& app) {
  if (app.executable.empty() || app.executable.size() > kMaxExecutableBytes) return false;
  if (app.arguments.size() > kMaxArguments) return false;
  return std::all_of(app.arguments.begin(), app.arguments.end(),
                     [](const std::string& argument) { return argument.size() <= kMaxArgumentBytes; });
}

Status normalize_workspace(Workspace& workspace) {
  // Trimmed again after the cut so that a cut landing just after a blank leaves no
  // trailing white space: the stored name stays trimmed, and a second pass changes
  // nothing.
  const std::string_view trimmed = model::trim_unicode_white_space(workspace.name);
  const std::string_view cut = model::first_code_points(trimmed, kMaxWorkspaceNameChars);
  workspace.name = std::string(model::trim_unicode_white_space(cut));

  if (workspace.id.empty() || workspace.name.empty() || workspace.apps.size() > kMaxWorkspaceApps) {
    return make_error("Each workspace needs a safe id, name, and at most 64 apps.");
  }
  if (!std::all_of(workspace.apps.begin(), workspace.apps.end(), valid_app)) {
    return make_error("A workspace contains an invalid application entry.");
  }
  if (workspace.shortcut) return normalize_in_place(*workspace.shortcut);
  return {};
}

}  // namespace

Result<AppSettings> validate_settings(AppSettings settings) {
  settings.version = kSchemaVersion;

  if (Status s = normalize_in_place(settings.hotkey); !s) return std::move(s).take_error();

  for (const ChoiceCheck& check : choice_checks()) {
    const std::string& value = settings.*check.field;
    if (std::find(check.allowed.begin(), check.allowed.end(), value) == check.allowed.end()) {
      return make_error(std::string(check.message));
    }
  }

  if (!in_range(settings.sound_volume, 0.0f, 1.0f) || !in_range(settings.animation_intensity, 0.0f, 1.0f) ||
      !in_range(settings.controller_deadzone, 0.2f, 0.9f)) {
    return make_error("A volume, animation, or controller range is invalid.");
  }
  if (settings.controller_repeat_ms < kMinRepeatMs || settings.controller_repeat_ms > kMaxRepeatMs) {
    return make_error("Controller repeat speed is outside the safe range.");
  }
  if (!is_one_of(settings.controller_summon_binding, kSummonBindings)) {
    return make_error("Controller shortcut is not a supported Options/Menu chord.");
  }
  if (!is_one_of(settings.update_channel, kUpdateChannels)) return make_error("Invalid update channel.");

  // Counted before the clean-up below, so that duplicates cannot smuggle in an
  // oversized list.
  if (settings.favorite_apps.size() > kMaxListEntries || settings.favorite_files.size() > kMaxListEntries ||
      settings.favorite_folders.size() > kMaxListEntries ||
      settings.favorite_shortcuts.size() > kMaxListEntries || settings.hidden_apps.size() > kMaxListEntries ||
      settings.workspaces.size() > kMaxWorkspaces) {
    return make_error("Imported settings exceed safe collection limits.");
  }

  drop_longer_than(settings.favorite_apps, kMaxAppNameBytes);
  drop_longer_than(settings.hidden_apps, kMaxAppNameBytes);
  drop_longer_than(settings.favorite_files, kPathBytesLimit - 1);
  drop_longer_than(settings.favorite_folders, kPathBytesLimit - 1);
  sort_and_deduplicate(settings.favorite_apps);
  sort_and_deduplicate(settings.favorite_files);
  sort_and_deduplicate(settings.favorite_folders);
  sort_and_deduplicate(settings.hidden_apps);

  // Only the values are shortcuts; the keys are the favourites' targets and stay as they are.
  for (auto& entry : settings.favorite_shortcuts) {
    if (Status s = normalize_in_place(entry.second); !s) return std::move(s).take_error();
  }

  for (Workspace& workspace : settings.workspaces) {
    if (Status s = normalize_workspace(workspace); !s) return std::move(s).take_error();
  }

  return settings;
}

}  // namespace zorvane::settings
