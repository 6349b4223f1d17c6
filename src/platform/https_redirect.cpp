/*
 * Turns a redirect's Location into a full address in three steps: both texts are cut into parts,
 * each part is taken from the location or the base, and the chosen parts are joined again. The
 * parts are views into the callers' texts, so nothing is copied until the path is rebuilt. Dot
 * segments are removed from paths the location supplies, while a path taken over from the base
 * stays as it is.
 */
#include "platform/https_redirect.hpp"

#include <cctype>
#include <vector>

namespace zorvane::platform {

namespace {

// Views into the text given to split(), which must outlive them. The two flags tell a part that is
// present but empty from one that is absent: "p?" has a query, "p" has none.
struct Reference {
  std::string_view scheme;  // without ':'
  bool has_authority = false;
  std::string_view authority;
  std::string_view path;
  bool has_query = false;
  std::string_view query;  // without '?'
};

// A letter first, then letters, digits, '+', '-' or '.'. The cast to unsigned char is needed
// because the cctype functions are undefined for negative values.
bool is_scheme(std::string_view text) {
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text.front()))) return false;
  for (char c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

Reference split(std::string_view text) {
  Reference ref;
  // The fragment goes first, so a '?', ':' or '/' behind the '#' is never taken for a delimiter.
  // Without a '#', find gives npos and substr keeps the whole text.
  text = text.substr(0, text.find('#'));
  // A colon alone does not make a scheme: in "a/b:c" the text before it holds a slash, so the
  // whole stays a path.
  if (auto colon = text.find(':'); colon != std::string_view::npos && is_scheme(text.substr(0, colon)) &&
                                   text.substr(0, colon).find_first_of("/?") == std::string_view::npos) {
    ref.scheme = text.substr(0, colon);
    text.remove_prefix(colon + 1);
  }
  if (text.starts_with("//")) {
    text.remove_prefix(2);
    const auto end = text.find_first_of("/?");
    ref.has_authority = true;
    ref.authority = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end);
  }
  // Only the first '?' divides; later ones belong to the query.
  if (auto question = text.find('?'); question != std::string_view::npos) {
    ref.has_query = true;
    ref.query = text.substr(question + 1);
    text = text.substr(0, question);
  }
  ref.path = text;
  return ref;
}

// RFC 3986, section 5.2.4: "." and ".." segments are taken out.
std::string remove_dot_segments(std::string_view path) {
  std::vector<std::string_view> kept;
  const bool absolute = path.starts_with('/');
  if (absolute) path.remove_prefix(1);
  // Set when the last segment is "." or "..", which names a folder: "/a/b/.." must become "/a/",
  // not "/a".
  bool ends_in_folder = false;
  while (true) {
    const auto slash = path.find('/');
    const std::string_view segment = path.substr(0, slash);
    const bool last = slash == std::string_view::npos;
    if (segment == ".") {
      ends_in_folder = last;
    } else if (segment == "..") {
      // A ".." with nothing left to remove is dropped, so a path cannot climb above its root:
      // "/../x" becomes "/x".
      if (!kept.empty()) kept.pop_back();
      ends_in_folder = last;
    } else {
      // Empty segments are kept too; the one behind a final slash is what preserves that slash
      // when the parts are joined.
      kept.push_back(segment);
      ends_in_folder = false;
    }
    if (last) break;
    path.remove_prefix(slash + 1);
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out += '/';
    out += kept[i];
  }
  if (ends_in_folder && !out.empty() && out.back() != '/') out += '/';
  return out;
}

}  // namespace

std::string resolve_location(std::string_view base_text, std::string_view location) {
  const Reference base = split(base_text);
  const Reference ref = split(location);
  std::string scheme(ref.scheme.empty() ? base.scheme : ref.scheme);
  std::string authority;
  std::string path;
  std::string_view query;
  bool has_query = false;
  if (!ref.scheme.empty() || ref.has_authority) {
    authority = ref.has_authority ? ref.authority : base.authority;
    path = remove_dot_segments(ref.path);
    has_query = ref.has_query;
    query = ref.query;
  } else {
    authority = base.authority;
    // A location without a path stays on the base's path: "?page=2" against "/list?page=1" gives
    // "/list?page=2", and an empty location keeps the base's query as well.
    if (ref.path.empty()) {
      path = base.path;
      has_query = ref.has_query || base.has_query;
      query = ref.has_query ? ref.query : base.query;
    } else {
      if (ref.path.starts_with('/')) {
        path = remove_dot_segments(ref.path);
      } else {
        // Merged with the base's folder (section 5.2.3).
        const auto slash = base.path.rfind('/');
        // The folder is everything up to the last slash. For base "/a/b/c" and location "../d" it
        // is "/a/b/", the merged path "/a/b/../d", and the result "/a/d".
        const std::string folder =
            slash == std::string_view::npos ? "/" : std::string(base.path.substr(0, slash + 1));
        path = remove_dot_segments(folder + std::string(ref.path));
      }
      has_query = ref.has_query;
      query = ref.query;
    }
  }
  if (path.empty()) path = "/";
  std::string out = scheme + "://" + authority + path;
  if (has_query) out += "?" + std::string(query);
  return out;
}

}  // namespace zorvane::platform
