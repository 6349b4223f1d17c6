/*
 * Spells the reply's JSON out by hand into one growing string, so the keys and their order sit in
 * the literals. The outer function adds the braces and the comma between the two lists; the list
 * writer adds a quoted name, a colon and an array.
 */
#include "quick_access/quick_access_entry.hpp"

#include "json/json_text.hpp"

namespace zorvane::quick_access {

void write_quick_access_entries(std::string& out, std::string_view name,
                                const std::vector<QuickAccessEntry>& entries) {
  json::append_json_string(out, name);
  out += ":[";
  bool first = true;
  for (const auto& entry : entries) {
    // The comma goes before an entry rather than after it, so an empty list comes out as [].
    if (!first) out.push_back(',');
    first = false;
    out += "{\"key\":";
    json::append_json_string(out, entry.key);
    out += ",\"title\":";
    json::append_json_string(out, entry.title);
    out += ",\"path\":";
    json::append_json_string(out, entry.path);
    out += ",\"kind\":";
    json::append_json_string(out, entry.kind);
    out += ",\"iconDataUrl\":";
    if (entry.icon_data_url)
      json::append_json_string(out, *entry.icon_data_url);
    else
      out += "null";
    out.push_back('}');
  }
  out.push_back(']');
}

std::string quick_access_result_to_json(const QuickAccessResult& result) {
  std::string out = "{";
  write_quick_access_entries(out, "apps", result.apps);
  out.push_back(',');
  write_quick_access_entries(out, "folders", result.folders);
  out.push_back('}');
  return out;
}

}  // namespace zorvane::quick_access
