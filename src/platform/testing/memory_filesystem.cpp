#include "platform/testing/memory_filesystem.hpp"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace zorvane::platform::testing {

namespace {

bool is_below(const std::filesystem::path& path, const std::filesystem::path& folder) {
  auto [folder_end, path_at] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return folder_end == folder.end() && path_at != path.end();
}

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

std::filesystem::path MemoryFileSystem::absolute(const std::filesystem::path& path) const {
  std::filesystem::path full = (std::filesystem::path("/") / path).lexically_normal();
  // "/a/b/" and "/a/b" name one entry.
  if (full.has_parent_path() && !full.has_filename()) full = full.parent_path();
  return full;
}

const MemoryFileSystem::Node* MemoryFileSystem::find(const std::filesystem::path& key) const {
  auto it = nodes_.find(key);
  return it == nodes_.end() ? nullptr : &it->second;
}

int MemoryFileSystem::parent_error(const std::filesystem::path& key) const {
  const Node* parent = find(key.parent_path());
  if (parent == nullptr) return ENOENT;
  return parent->kind == FileKind::directory ? 0 : ENOTDIR;
}

IoResult<FileAttributes> MemoryFileSystem::attributes(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  const Node* node = find(absolute(path));
  if (node == nullptr) return io_error(ENOENT);
  return FileAttributes{node->kind, node->content ? node->content->size() : 0};
}

IoResult<std::string> MemoryFileSystem::read_file(const std::filesystem::path& path, std::size_t max_bytes) {
  std::lock_guard lock(mutex_);
  const Node* node = find(absolute(path));
  if (node == nullptr) return io_error(ENOENT);
  if (node->kind == FileKind::directory) return io_error(EISDIR);
  return node->content->substr(0, max_bytes);
}

IoStatus MemoryFileSystem::create_directory(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  const auto key = absolute(path);
  if (find(key) != nullptr) return io_error(EEXIST);
  if (int error = parent_error(key)) return io_error(error);
  nodes_.emplace(key, Node{FileKind::directory, nullptr});
  return {};
}

IoStatus MemoryFileSystem::create_directories(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  std::filesystem::path key;
  for (const auto& part : absolute(path)) {
    key /= part;
    const Node* node = find(key);
    if (node == nullptr) {
      nodes_.emplace(key, Node{FileKind::directory, nullptr});
    } else if (node->kind != FileKind::directory) {
      return io_error(key == absolute(path) ? EEXIST : ENOTDIR);
    }
  }
  return {};
}

IoResult<std::unique_ptr<WritableFile>> MemoryFileSystem::create_file(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  const auto key = absolute(path);
  if (const Node* node = find(key)) {
    if (node->kind == FileKind::directory) return io_error(EISDIR);
    node->content->clear();
    return std::unique_ptr<WritableFile>(std::make_unique<MemoryFile>(node->content));
  }
  if (int error = parent_error(key)) return io_error(error);
  auto content = std::make_shared<std::string>();
  nodes_.emplace(key, Node{FileKind::regular, content});
  return std::unique_ptr<WritableFile>(std::make_unique<MemoryFile>(std::move(content)));
}

IoStatus MemoryFileSystem::rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::lock_guard lock(mutex_);
  const auto source = absolute(from);
  const auto target = absolute(to);
  const Node* moved = find(source);
  if (moved == nullptr) return io_error(ENOENT);
  if (source == target) return {};
  if (int error = parent_error(target)) return io_error(error);
  if (is_below(target, source)) return io_error(EINVAL);
  if (const Node* replaced = find(target)) {
    if (moved->kind != FileKind::directory && replaced->kind == FileKind::directory) return io_error(EISDIR);
    if (moved->kind == FileKind::directory && replaced->kind != FileKind::directory) return io_error(ENOTDIR);
    if (replaced->kind == FileKind::directory) {
      auto after = nodes_.upper_bound(target);
      if (after != nodes_.end() && is_below(after->first, target)) return io_error(ENOTEMPTY);
    }
    nodes_.erase(target);
  }
  // A folder takes everything below it along.
  std::map<std::filesystem::path, Node> carried;
  for (auto it = nodes_.find(source);
       it != nodes_.end() && (it->first == source || is_below(it->first, source));) {
    carried.emplace(target / it->first.lexically_relative(source), std::move(it->second));
    it = nodes_.erase(it);
  }
  for (auto& [key, node] : carried) nodes_.emplace(absolute(key), std::move(node));
  return {};
}

IoStatus MemoryFileSystem::sync_directory(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  const Node* node = find(absolute(path));
  if (node == nullptr) return io_error(ENOENT);
  return node->kind == FileKind::directory ? IoStatus{} : IoStatus(io_error(ENOTDIR));
}

IoStatus MemoryFileSystem::remove_all(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  const auto key = absolute(path);
  if (key == "/") return io_error(EBUSY);
  for (auto it = nodes_.find(key); it != nodes_.end() && (it->first == key || is_below(it->first, key));)
    it = nodes_.erase(it);
  return {};
}

IoResult<std::filesystem::path> MemoryFileSystem::current_directory() { return std::filesystem::path("/"); }

IoResult<std::vector<std::string>> MemoryFileSystem::list_directory(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  const auto key = absolute(path);
  const Node* node = find(key);
  if (node == nullptr) return io_error(ENOENT);
  if (node->kind != FileKind::directory) return io_error(ENOTDIR);
  std::vector<std::string> names;
  for (auto it = nodes_.upper_bound(key); it != nodes_.end() && is_below(it->first, key); ++it)
    if (it->first.parent_path() == key) names.push_back(it->first.filename().string());
  return names;
}

}  // namespace zorvane::platform::testing
