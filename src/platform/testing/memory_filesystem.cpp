/*
 * Keeps a tree of folders and files as one sorted map from absolute path to node. The path
 * operations turn their path into a key with key_of, then look up or change the map under one
 * mutex; failures come back as errno values. Apart from the root, every entry has an existing
 * folder as its parent, which the creating calls check or bring about and which rename and
 * remove_all keep by treating a folder and all below it as one. File bytes sit in shared strings,
 * so an open handle goes on working after its file is renamed, replaced or removed.
 */
#include "platform/testing/memory_filesystem.hpp"

#include <cerrno>
#include <utility>

namespace zorvane::platform::testing {

namespace {

// The prefix every key below `folder` starts with. Keys never end in "/", so
// the first of them is the map's upper bound of the prefix itself.
std::string child_prefix(const std::string& folder) { return folder == "/" ? folder : folder + '/'; }

// "/a/b" gives "/a" and "/a" gives "/"; the root is its own parent.
std::string parent_of(const std::string& key) {
  const auto slash = key.rfind('/');
  return slash == 0 || slash == std::string::npos ? std::string("/") : key.substr(0, slash);
}

// True when `text` is already an absolute, normal key: no empty, "." or ".."
// part and no trailing slash, so it can be used without lexically_normal.
// Keys name entries the POSIX way, "/a/b" in UTF-8, whatever the system's own
// path form (Windows' is UTF-16 with either separator).
std::string generic_utf8(const std::filesystem::path& path) {
  const std::u8string text = path.generic_u8string();
  return {text.begin(), text.end()};
}

bool is_plain_key(const std::string& text) {
  if (text.empty() || text.front() != '/') return false;
  if (text.size() == 1) return true;
  std::size_t start = 1;
  // Runs up to and including the end of the text, so that "/a/" yields one last empty part and is
  // turned down. For "/a" the start moves past the end and the loop stops.
  while (start <= text.size()) {
    std::size_t end = text.find('/', start);
    if (end == std::string::npos) end = text.size();
    const std::size_t length = end - start;
    if (length == 0) return false;
    // Only the exact parts "." and ".." are turned down; names such as ".git" or "..." are
    // ordinary.
    if (text[start] == '.' && (length == 1 || (length == 2 && text[start + 1] == '.'))) return false;
    start = end + 1;
  }
  return true;
}

// Every write appends, as there is no file position. After close, each call, a second close
// included, fails with EBADF.
class MemoryFile final : public WritableFile {
 public:
  explicit MemoryFile(std::shared_ptr<std::string> content) : content_(std::move(content)) {}
  IoStatus write(std::string_view bytes) override {
    if (closed_) return io_error(EBADF);
    content_->append(bytes);
    return {};
  }
  IoStatus sync() override { return closed_ ? IoStatus(io_error(EBADF)) : IoStatus{}; }
  IoStatus close() override {
    if (closed_) return io_error(EBADF);
    closed_ = true;
    return {};
  }

 private:
  std::shared_ptr<std::string> content_;
  bool closed_ = false;
};

}  // namespace

MemoryFileSystem::MemoryFileSystem() { nodes_.emplace("/", Node{FileKind::directory, nullptr}); }

std::string MemoryFileSystem::key_of(const std::filesystem::path& path) {
  // Most calls name a plain absolute path; normalising one costs more than the rest of the call.
  if (std::string key = generic_utf8(path); is_plain_key(key)) return key;
  // A relative path is taken from the root, and dots are resolved by text alone: "a/../b" becomes
  // "/b", and an empty path becomes "/".
  std::string key = generic_utf8((std::filesystem::path("/") / path).lexically_normal());
  // "/a/b/" and "/a/b" name one entry.
  if (key.size() > 1 && key.back() == '/') key.pop_back();
  return key;
}

// The pointer leads into the map, so it holds only until that entry is erased, and callers keep
// the mutex locked while they use it.
const MemoryFileSystem::Node* MemoryFileSystem::find(const std::string& key) const {
  auto it = nodes_.find(key);
  return it == nodes_.end() ? nullptr : &it->second;
}

int MemoryFileSystem::parent_error(const std::string& key) const {
  const Node* parent = find(parent_of(key));
  if (parent == nullptr) return ENOENT;
  return parent->kind == FileKind::directory ? 0 : ENOTDIR;
}

bool MemoryFileSystem::has_children(const std::string& key) const {
  const std::string prefix = child_prefix(key);
  // One look is enough, since everything below a folder is contiguous in the map. For "/a" the
  // prefix is "/a/", so a neighbour such as "/ab" does not count; for the root, the upper bound
  // steps over "/" itself.
  auto it = nodes_.upper_bound(prefix);
  return it != nodes_.end() && it->first.starts_with(prefix);
}

IoResult<FileAttributes> MemoryFileSystem::attributes(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  const Node* node = find(key_of(path));
  if (node == nullptr) return io_error(ENOENT);
  // Folders have no content string and report size 0.
  return FileAttributes{node->kind, node->content ? node->content->size() : 0};
}

IoResult<std::string> MemoryFileSystem::read_file(const std::filesystem::path& path, std::size_t max_bytes) {
  std::lock_guard lock(mutex_);
  const Node* node = find(key_of(path));
  if (node == nullptr) return io_error(ENOENT);
  // Must come before the read, because a folder's content pointer is null.
  if (node->kind == FileKind::directory) return io_error(EISDIR);
  // A longer file is cut to `max_bytes` without an error.
  return node->content->substr(0, max_bytes);
}

IoStatus MemoryFileSystem::create_directory(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  std::string key = key_of(path);
  // Checked before the parent, so creating "/" reports EEXIST.
  if (find(key) != nullptr) return io_error(EEXIST);
  if (int error = parent_error(key)) return io_error(error);
  nodes_.emplace(std::move(key), Node{FileKind::directory, nullptr});
  return {};
}

IoStatus MemoryFileSystem::create_directories(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  const std::string full = key_of(path);
  // Every folder from the root down: "/a", "/a/b", ... and the path itself.
  for (std::size_t end = full.find('/', 1);; end = full.find('/', end + 1)) {
    // In the last round `end` is npos, which makes the key the whole path.
    const std::string key = full.substr(0, end);
    const Node* node = find(key);
    if (node == nullptr) {
      nodes_.emplace(key, Node{FileKind::directory, nullptr});
    } else if (node->kind != FileKind::directory) {
      // With a file at "/a", asking for "/a" gives EEXIST, while asking for "/a/b" gives ENOTDIR.
      return io_error(key == full ? EEXIST : ENOTDIR);
    }
    if (end == std::string::npos) break;
  }
  return {};
}

IoResult<std::unique_ptr<WritableFile>> MemoryFileSystem::create_file(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  std::string key = key_of(path);
  if (const Node* node = find(key)) {
    if (node->kind == FileKind::directory) return io_error(EISDIR);
    // Empties the string in place instead of replacing it, so handles already open on this file
    // see the truncation and append to the same content.
    node->content->clear();
    return std::unique_ptr<WritableFile>(std::make_unique<MemoryFile>(node->content));
  }
  if (int error = parent_error(key)) return io_error(error);
  auto content = std::make_shared<std::string>();
  nodes_.emplace(std::move(key), Node{FileKind::regular, content});
  return std::unique_ptr<WritableFile>(std::make_unique<MemoryFile>(std::move(content)));
}

// All checks come before the first change, so a failed rename leaves the map as it was. The entry
// itself moves first, then what lies below it.
IoStatus MemoryFileSystem::rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::lock_guard lock(mutex_);
  const std::string source = key_of(from);
  const std::string target = key_of(to);
  const Node* moved = find(source);
  if (moved == nullptr) return io_error(ENOENT);
  if (source == target) return {};
  if (int error = parent_error(target)) return io_error(error);
  // A folder cannot move into itself, as in "/a" to "/a/b". This also rules out moving the root,
  // and it keeps the loop below from meeting keys it has already moved.
  if (target.starts_with(child_prefix(source))) return io_error(EINVAL);
  if (const Node* replaced = find(target)) {
    if (moved->kind != FileKind::directory && replaced->kind == FileKind::directory) return io_error(EISDIR);
    if (moved->kind == FileKind::directory && replaced->kind != FileKind::directory) return io_error(ENOTDIR);
    if (replaced->kind == FileKind::directory && has_children(target)) return io_error(ENOTEMPTY);
    // The target has to go first, because inserting under a key that is still taken would not
    // store the moved node.
    nodes_.erase(target);
  }
  // Extracting changes the key without copying the node, so the content stays shared with open
  // handles.
  auto entry = nodes_.extract(source);
  entry.key() = target;
  nodes_.insert(std::move(entry));
  // A folder takes everything below it along.
  const std::string prefix = child_prefix(source);
  for (auto it = nodes_.upper_bound(prefix); it != nodes_.end() && it->first.starts_with(prefix);) {
    // Taken before the node leaves, since it goes back in at another place in the order.
    auto next = std::next(it);
    auto child = nodes_.extract(it);
    // Moving "/a" to "/b" turns "/a/x/y" into "/b" plus "/x/y".
    child.key() = target + child.key().substr(source.size());
    nodes_.insert(std::move(child));
    it = next;
  }
  return {};
}

IoStatus MemoryFileSystem::sync_directory(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  const Node* node = find(key_of(path));
  if (node == nullptr) return io_error(ENOENT);
  return node->kind == FileKind::directory ? IoStatus{} : IoStatus(io_error(ENOTDIR));
}

IoStatus MemoryFileSystem::remove_all(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  const std::string key = key_of(path);
  if (key == "/") return io_error(EBUSY);
  // A missing path erases nothing and still counts as success.
  nodes_.erase(key);
  const std::string prefix = child_prefix(key);
  auto first = nodes_.upper_bound(prefix);
  auto last = first;
  while (last != nodes_.end() && last->first.starts_with(prefix)) ++last;
  nodes_.erase(first, last);
  return {};
}

IoResult<std::filesystem::path> MemoryFileSystem::current_directory() { return std::filesystem::path("/"); }

IoResult<std::vector<std::string>> MemoryFileSystem::list_directory(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  const std::string key = key_of(path);
  const Node* node = find(key);
  if (node == nullptr) return io_error(ENOENT);
  if (node->kind != FileKind::directory) return io_error(ENOTDIR);
  const std::string prefix = child_prefix(key);
  std::vector<std::string> names;
  for (auto it = nodes_.upper_bound(prefix); it != nodes_.end() && it->first.starts_with(prefix); ++it) {
    // Keeps direct children only: below "/a/", the key "/a/b" gives "b", while "/a/b/c" has a
    // further slash and is left out. Names come in the map's byte order.
    if (it->first.find('/', prefix.size()) == std::string::npos)
      names.push_back(it->first.substr(prefix.size()));
  }
  return names;
}

}  // namespace zorvane::platform::testing
