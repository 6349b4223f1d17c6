/*
 * Asks PowerShell for the installed apps, reads its output into name and id pairs and turns those
 * into entries. A missing program path, a failed run, a non-zero exit code and unreadable output
 * all give an empty list, so a caller cannot tell them from having no apps. A malformed record
 * spoils the whole array, while a record with a blank name or id is well formed and is left out
 * only when the entries are made.
 */
#include "quick_access/start_apps.hpp"

#include <regex>

#include "model/text_case.hpp"
#include "platform/unicode_units.hpp"
#include "quick_access/windows_programs.hpp"
#include "windows/utf16_text.hpp"

namespace zorvane::quick_access {

namespace {

// Matches whole pointers, so a repeat deeper down or of another member does not count: "/3/Name"
// matches within an array and "/Name" for a single record, but "/3/Name/x" matches neither.
bool is_repeat_of_record_member(const std::string& pointer, bool in_array) {
  static const std::regex in_array_form("^/[0-9]+/(Name|AppID)$");
  static const std::regex single_form("^/(Name|AppID)$");
  return std::regex_match(pointer, in_array ? in_array_form : single_form);
}

// The closing slash in the prefix keeps element 1 from matching "/12/Name".
bool repeats_in_element(const std::vector<std::string>& repeated, std::size_t index) {
  const std::string prefix = "/" + std::to_string(index) + "/";
  for (const auto& pointer : repeated)
    if (pointer.rfind(prefix, 0) == 0 && is_repeat_of_record_member(pointer, true)) return true;
  return false;
}

// UTF-8 with every ill-formed sequence replaced by U+FFFD.
std::string decode_utf8(std::string_view bytes) {
  return platform::utf8_from_units(platform::units_from_utf8(bytes));
}

}  // namespace

std::optional<StartAppEntry> read_start_app_entry(const json::JsonValue& value, bool member_repeated) {
  if (value.is_object()) {
    if (member_repeated) return std::nullopt;
    const auto name = value.find("Name");
    const auto id = value.find("AppID");
    if (name == value.end() || id == value.end() || !name->is_string() || !id->is_string())
      return std::nullopt;
    return StartAppEntry{name->get<std::string>(), id->get<std::string>()};
  }
  // The pair form needs exactly two strings; a third element makes the record unreadable.
  if (value.is_array() && value.size() == 2 && value[0].is_string() && value[1].is_string())
    return StartAppEntry{value[0].get<std::string>(), value[1].get<std::string>()};
  return std::nullopt;
}

std::vector<StartAppEntry> read_start_apps_output(std::string_view output) {
  const std::string decoded = decode_utf8(output);
  // This view points into the decoded string, which therefore has to live until parsing is done.
  std::string_view text = model::trim_unicode_white_space(decoded);
  static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  while (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  std::vector<std::string> repeated;
  auto parsed = json::parse_json_value(text, repeated);
  if (!parsed) return {};
  const json::JsonValue& value = parsed.value();
  if (value.is_array()) {
    std::vector<StartAppEntry> records;
    bool readable = true;
    for (std::size_t i = 0; i < value.size() && readable; ++i) {
      auto record = read_start_app_entry(value[i], repeats_in_element(repeated, i));
      if (record)
        records.push_back(std::move(*record));
      else
        readable = false;
    }
    // An empty array returns here with no records. An unreadable one goes on to the single-record
    // reading, because ["Paint","Demo!App"] is an array whose elements are not records but which
    // is itself one record.
    if (readable) return records;
  }
  bool repeated_member = false;
  for (const auto& pointer : repeated)
    repeated_member = repeated_member || is_repeat_of_record_member(pointer, false);
  if (auto record = read_start_app_entry(value, repeated_member)) return {std::move(*record)};
  return {};
}

std::vector<StartAppEntry> query_start_apps(const QuickAccessServices& services) {
  auto powershell = windows_powershell_path(services.shell);
  if (!powershell) return {};
  platform::RunRequest request;
  request.executable = *powershell;
  request.arguments = {u"-NoLogo", u"-NoProfile", u"-NonInteractive", u"-Command",
                       platform::units_from_utf8(kStartAppsScript)};
  request.output_limit = kStartAppsOutputLimit;
  auto run = services.children.run_and_wait(request);
  // Output from a run that ended with an error code is not parsed, even if it looks complete.
  if (!run || run->exit_code != 0) return {};
  return read_start_apps_output(run->standard_output);
}

std::vector<QuickAccessEntry> start_app_entries(const QuickAccessServices& services,
                                                const std::vector<StartAppEntry>& records) {
  std::vector<QuickAccessEntry> entries;
  for (const auto& record : records) {
    const std::string title(model::trim_unicode_white_space(record.name));
    const std::string id(model::trim_unicode_white_space(record.app_id));
    if (title.empty() || id.empty()) continue;
    // An id that is already a link becomes the path unchanged; others are addressed through the
    // apps folder, so "Demo!App" becomes "shell:AppsFolder\Demo!App".
    const bool used_as_is = id.find("://") != std::string::npos || id.rfind("mailto:", 0) == 0;
    std::string path = used_as_is ? id : "shell:AppsFolder\\" + id;
    auto icon = windows::shell_icon_data_url(services.icons, services.icon_cache, path);
    // The key is built from the id and not from the path, unlike the key of a scanned entry.
    entries.push_back(QuickAccessEntry{"startapp:" + model::to_lower_full(id), title, std::move(path),
                                       "application", std::move(icon)});
  }
  return entries;
}

}  // namespace zorvane::quick_access
