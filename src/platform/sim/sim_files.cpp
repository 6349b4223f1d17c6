/*
 * Keeps a tree of Windows files, folders and links in memory and answers path queries with Windows
 * error codes. The nodes sit in one container, nodes_, and refer to each other by index, with the
 * nameless root at 0 and drives or servers as its children. Queries go through resolve, which
 * splits the path with components and walks down by child, while follow replaces a link by its
 * target; those two call each other and share the hop count that stops endless chains.
 * make_folders and put_file change the same nodes, so later queries see their results.
 */
#include "platform/sim/sim_files.hpp"

#include <algorithm>

namespace zorvane::platform::sim {

namespace {

// Returned by child for "no such name". Index 0 could not serve, as it is the root.
constexpr std::size_t npos = static_cast<std::size_t>(-1);
// Windows gives up on a chain of links after this many.
constexpr int kMostLinkHops = 31;

// Folds only A to Z, so names match without regard to case in ASCII alone; other letters must
// match exactly.
char16_t fold(char16_t unit) {
  return (unit >= u'A' && unit <= u'Z') ? static_cast<char16_t>(unit + 32) : unit;
}

bool same_name(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return fold(x) == fold(y); });
}

// "C:\A\B\" -> {"C:", "A", "B"}; the drive (or "\\server") is the first part.
// The extended-length forms "\\?\C:\..." and "\\?\UNC\server\..." name
// the same items.
std::vector<std::u16string> components(std::u16string_view path) {
  std::u16string unc_server;
  // The UNC form must be tested first, because it also begins with the shorter prefix. Its server
  // name then lacks the leading backslashes, which are put back so that "\\?\UNC\srv\x" and
  // "\\srv\x" both give {"\\srv", "x"}.
  if (path.starts_with(u"\\\\?\\UNC\\")) {
    path.remove_prefix(8);
    unc_server = u"\\\\";
  } else if (path.starts_with(u"\\\\?\\")) {
    path.remove_prefix(4);
  }
  std::vector<std::u16string> parts;
  std::size_t start = 0;
  if (!unc_server.empty() || (path.size() >= 2 && path[0] == u'\\' && path[1] == u'\\')) {
    const std::size_t from = unc_server.empty() ? 2 : 0;
    const std::size_t end = path.find(u'\\', from);
    parts.push_back(unc_server + std::u16string(path.substr(0, end)));
    if (end == std::u16string_view::npos) return parts;
    start = end + 1;
  }
  while (start <= path.size()) {
    const std::size_t end = path.find(u'\\', start);
    const auto part =
        path.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start);
    // Dropping empty parts makes doubled and trailing backslashes harmless: "C:\A" and "C:\\A\"
    // give the same parts.
    if (!part.empty()) parts.emplace_back(part);
    if (end == std::u16string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

}  // namespace

bool is_windows_path(std::u16string_view path) {
  if (path.size() >= 2 && path[0] == u'\\' && path[1] == u'\\') return true;
  return path.size() >= 2 && path[1] == u':' &&
         ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z'));
}

// Creates every missing parent on the way, so files may come in any order and need not list their
// folders. Links are not followed here; each path is laid down as written. If a path is listed
// twice, the later entry replaces the attributes while the children stay.
SimFileTree::SimFileTree(const std::vector<SimFile>& files) {
  nodes_.push_back(Node{});
  for (const auto& file : files) {
    const auto parts = components(file.path);
    if (parts.empty()) continue;
    std::size_t at = 0;
    for (const auto& part : parts) at = add_child(at, part);
    // The reference is taken only after the loop, because add_child may grow nodes_ and leave
    // earlier references dangling.
    Node& node = nodes_[at];
    node.name = std::u16string(parts.back());
    node.kind = file.kind;
    node.content = file.content.value_or(std::string());
    // Content decides the size when it is given; the listed size counts only without it.
    node.size = file.content ? file.content->size() : file.size;
    node.link_target = file.link_target;
    node.unlistable = file.unlistable;
    node.unexaminable = file.unexaminable;
  }
}

std::size_t SimFileTree::child(std::size_t folder, std::u16string_view name) const {
  for (std::size_t index : nodes_[folder].children)
    if (same_name(nodes_[index].name, name)) return index;
  return npos;
}

// Returns the existing child if the name matches, so no folder holds two names that differ only in
// ASCII case. A new node keeps the kind that Node starts with, which make_folders relies on and
// put_file overrides.
std::size_t SimFileTree::add_child(std::size_t folder, std::u16string_view name) {
  if (const std::size_t found = child(folder, name); found != npos) return found;
  Node node;
  node.name = std::u16string(name);
  node.parent = folder;
  nodes_.push_back(std::move(node));
  nodes_[folder].children.push_back(nodes_.size() - 1);
  return nodes_.size() - 1;
}

WinResult<std::size_t> SimFileTree::follow(std::size_t node, int hops) const {
  while (nodes_[node].kind == SimFileKind::link) {
    if (nodes_[node].unexaminable) return win_error(win_code::access_denied);
    // For a link that points to itself, each round goes through resolve and back with the count
    // one higher, so the 32nd hop ends it with cant_resolve_filename.
    if (++hops > kMostLinkHops) return win_error(win_code::cant_resolve_filename);
    auto target = resolve(nodes_[node].link_target, hops);
    if (!target) return target;
    node = target.value();
  }
  return node;
}

// Every part but the last must lead to a folder, through links if need be, and the final link is
// followed too, so a successful result is never a link. The last node may still be unexaminable,
// so callers check that themselves.
WinResult<std::size_t> SimFileTree::resolve(std::u16string_view path, int hops) const {
  if (!is_windows_path(path)) return win_error(win_code::invalid_name);
  const auto parts = components(path);
  std::size_t at = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) {
      auto folder = follow(at, hops);
      if (!folder) return folder;
      at = folder.value();
      if (nodes_[at].unexaminable) return win_error(win_code::access_denied);
      if (nodes_[at].kind != SimFileKind::folder) return win_error(win_code::path_not_found);
    }
    const std::size_t next = child(at, parts[i]);
    // Tells a missing item from a missing folder on the way. For "C:\A\x", no "A" gives
    // path_not_found, but no "x" inside "A" gives file_not_found.
    if (next == npos)
      return win_error(i + 1 == parts.size() ? win_code::file_not_found : win_code::path_not_found);
    at = next;
  }
  return follow(at, hops);
}

WinResult<std::vector<std::u16string>> SimFileTree::list(std::u16string_view folder) const {
  auto node = resolve(folder, 0);
  if (!node) return std::move(node).take_error();
  const Node& found = nodes_[node.value()];
  // unlistable blocks only this call: resolve does not look at it, so items inside such a folder
  // can still be reached by their full path.
  if (found.unexaminable || found.unlistable) return win_error(win_code::access_denied);
  if (found.kind != SimFileKind::folder) return win_error(win_code::directory_invalid);
  std::vector<std::u16string> names;
  names.reserve(found.children.size());
  for (std::size_t index : found.children) names.push_back(nodes_[index].name);
  return names;
}

WinResult<WindowsFileInfo> SimFileTree::info(std::u16string_view path) const {
  auto node = resolve(path, 0);
  if (!node) return std::move(node).take_error();
  const Node& found = nodes_[node.value()];
  if (found.unexaminable) return win_error(win_code::access_denied);
  if (found.kind == SimFileKind::folder) return WindowsFileInfo{WindowsFileKind::directory, 0};
  return WindowsFileInfo{WindowsFileKind::file, found.size};
}

WinResult<std::string> SimFileTree::read(std::u16string_view path, std::size_t max_bytes) const {
  auto node = resolve(path, 0);
  if (!node) return std::move(node).take_error();
  const Node& found = nodes_[node.value()];
  if (found.unexaminable) return win_error(win_code::access_denied);
  if (found.kind == SimFileKind::folder) return win_error(win_code::access_denied);
  std::string bytes = found.content;
  // A file listed with a size but no content reads as that many zero bytes. The limit is applied
  // afterwards, so a size of 10 with max_bytes 4 returns 4 bytes and no error.
  if (bytes.size() < found.size) bytes.resize(static_cast<std::size_t>(found.size), '\0');
  if (bytes.size() > max_bytes) bytes.resize(max_bytes);
  return bytes;
}

WinResult<std::u16string> SimFileTree::canonical(std::u16string_view path) const {
  auto node = resolve(path, 0);
  if (!node) return std::move(node).take_error();
  if (nodes_[node.value()].unexaminable) return win_error(win_code::access_denied);
  std::u16string path_text = full_path(node.value());
  if (path_text.starts_with(u"\\\\")) return u"\\\\?\\UNC\\" + path_text.substr(2);
  return u"\\\\?\\" + path_text;
}

// Folders that already exist are no error, but a file in the way gives already_exists. Folders
// created before a later part fails are kept.
WinStatus SimFileTree::make_folders(std::u16string_view path) {
  if (!is_windows_path(path)) return win_error(win_code::invalid_name);
  std::size_t at = 0;
  for (const auto& part : components(path)) {
    const std::size_t next = child(at, part);
    if (next == npos) {
      if (nodes_[at].unexaminable) return win_error(win_code::access_denied);
      at = add_child(at, part);
      continue;
    }
    auto folder = follow(next, 0);
    if (!folder) return std::move(folder).take_error();
    at = folder.value();
    if (nodes_[at].unexaminable) return win_error(win_code::access_denied);
    if (nodes_[at].kind != SimFileKind::folder) return win_error(win_code::already_exists);
  }
  return {};
}

WinStatus SimFileTree::put_file(std::u16string_view path, std::string_view bytes) {
  if (!is_windows_path(path)) return win_error(win_code::invalid_name);
  const auto parts = components(path);
  if (parts.size() < 2) return win_error(win_code::access_denied);
  // Cuts off the last name and the backslash before it: "C:\A\x.txt" has 10 units, the name 5, so
  // 4 remain and the folder is "C:\A".
  const std::size_t cut = path.size() - parts.back().size() - 1;
  auto folder = resolve(path.substr(0, cut), 0);
  if (!folder) return win_error(win_code::path_not_found);
  if (nodes_[folder.value()].kind != SimFileKind::folder || nodes_[folder.value()].unexaminable)
    return win_error(nodes_[folder.value()].unexaminable ? win_code::access_denied
                                                         : win_code::path_not_found);
  std::size_t at = child(folder.value(), parts.back());
  if (at != npos) {
    // Writing to a link changes its target and leaves the link itself alone. A link whose target
    // is missing gives an error and creates nothing.
    auto target = follow(at, 0);
    if (!target) return std::move(target).take_error();
    at = target.value();
    if (nodes_[at].kind == SimFileKind::folder || nodes_[at].unexaminable)
      return win_error(win_code::access_denied);
  } else {
    at = add_child(folder.value(), parts.back());
  }
  nodes_[at].kind = SimFileKind::file;
  nodes_[at].content = std::string(bytes);
  nodes_[at].size = bytes.size();
  return {};
}

// Any error counts as no, so a missing or unexaminable path gives false. A link to a file gives
// true.
bool SimFileTree::is_file(std::u16string_view path) const {
  auto found = info(path);
  return found && found->kind == WindowsFileKind::file;
}

std::u16string SimFileTree::full_path(std::size_t node) const {
  std::vector<std::size_t> chain;
  // Stops at index 0 because the root has no name, and collects from the item upwards, so the
  // names are joined in reverse.
  for (std::size_t at = node; at != 0; at = nodes_[at].parent) chain.push_back(at);
  std::u16string out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!out.empty()) out.push_back(u'\\');
    out += nodes_[*it].name;
  }
  // A drive alone is its root folder.
  if (chain.size() == 1 && out.size() == 2) out.push_back(u'\\');
  return out;
}

}  // namespace zorvane::platform::sim
