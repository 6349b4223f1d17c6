/*
 * Passes file calls on to a real file system, but first sends each through enter(), which logs it,
 * runs the test's hook and looks for a fault that strikes. If enter() returns an error, that error
 * is the call's result and the real operation is skipped, except for close. Files it creates are
 * wrapped, so that their writes, syncs and closes take the same path and land in the same log. The
 * log, the faults and the hook share one mutex, which is released while the hook runs.
 */
#include "platform/testing/faulty_filesystem.hpp"

#include <utility>

namespace zorvane::platform::testing {
namespace {

class FaultyWritableFile final : public WritableFile {
 public:
  // Keeps a reference to the file system that made it, so that object must outlive every handle it
  // hands out.
  FaultyWritableFile(FaultyFileSystem& owner, std::filesystem::path path, std::unique_ptr<WritableFile> real)
      : owner_(owner), path_(std::move(path)), real_(std::move(real)) {}

  IoStatus write(std::string_view bytes) override {
    if (auto error = owner_.enter({FileOperation::write, path_, {}})) return *error;
    return real_->write(bytes);
  }
  IoStatus sync() override {
    if (auto error = owner_.enter({FileOperation::sync, path_, {}})) return *error;
    return real_->sync();
  }
  IoStatus close() override {
    if (auto error = owner_.enter({FileOperation::close, path_, {}})) {
      // The descriptor is released all the same, as a failing close does.
      (void)real_->close();
      return *error;
    }
    return real_->close();
  }

 private:
  FaultyFileSystem& owner_;
  std::filesystem::path path_;
  std::unique_ptr<WritableFile> real_;
};

// An empty text matches every call of the operation. The current_directory call carries no path,
// so a fault with a text never strikes it.
bool matches(const Fault& fault, const FileCall& call) {
  if (fault.operation != call.operation) return false;
  if (fault.path_contains.empty()) return true;
  return call.path.string().find(fault.path_contains) != std::string::npos ||
         call.target.string().find(fault.path_contains) != std::string::npos;
}

}  // namespace

const char* operation_name(FileOperation operation) {
  switch (operation) {
    case FileOperation::attributes:
      return "attributes";
    case FileOperation::read_file:
      return "read_file";
    case FileOperation::create_directory:
      return "create_directory";
    case FileOperation::create_directories:
      return "create_directories";
    case FileOperation::create_file:
      return "create_file";
    case FileOperation::write:
      return "write";
    case FileOperation::sync:
      return "sync";
    case FileOperation::close:
      return "close";
    case FileOperation::rename:
      return "rename";
    case FileOperation::sync_directory:
      return "sync_directory";
    case FileOperation::remove_all:
      return "remove_all";
    case FileOperation::current_directory:
      return "current_directory";
    case FileOperation::list_directory:
      return "list_directory";
  }
  return "?";
}

void FaultyFileSystem::inject(Fault fault) {
  std::lock_guard lock(mutex_);
  // The count of matching calls starts at zero here, so calls made before the injection do not use
  // up `skip`.
  faults_.push_back({std::move(fault), 0});
}

void FaultyFileSystem::clear_faults() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

void FaultyFileSystem::on_call(std::function<void(const FileCall&)> hook) {
  std::lock_guard lock(mutex_);
  // An empty function takes the hook away again.
  hook_ = std::move(hook);
}

// Returns a copy, so the caller can walk the log while other threads add to it.
std::vector<FileCall> FaultyFileSystem::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<FileOperation> FaultyFileSystem::operations() const {
  std::lock_guard lock(mutex_);
  std::vector<FileOperation> operations;
  operations.reserve(calls_.size());
  for (const auto& call : calls_) operations.push_back(call.operation);
  return operations;
}

void FaultyFileSystem::clear_calls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

// Works in three steps: log the call, run the hook, then choose a fault. A call that is made to
// fail is therefore in the log too, and a fault the hook injects can already strike the call that
// triggered it.
std::optional<IoError> FaultyFileSystem::enter(FileCall call) {
  std::function<void(const FileCall&)> hook;
  {
    std::lock_guard lock(mutex_);
    calls_.push_back(call);
    // Copied so that it can run after the lock is released, even if another thread replaces it
    // meanwhile.
    hook = hook_;
  }
  // Outside the lock: a hook may use the real file system or read the log.
  if (hook) hook(call);
  std::lock_guard lock(mutex_);
  for (auto& active : faults_) {
    if (!matches(active.fault, call)) continue;
    // Counts every matching call, including those that pass. With skip 1 and times 2, index 0
    // passes, 1 and 2 fail, and 3 and later pass again.
    const int index = active.seen++;
    if (index < active.fault.skip) continue;
    if (active.fault.times != 0 && index >= active.fault.skip + active.fault.times) continue;
    // The first fault in order of injection that strikes ends the search, so faults behind it do
    // not count this call.
    return io_error(active.fault.error_code);
  }
  return std::nullopt;
}

IoResult<FileAttributes> FaultyFileSystem::attributes(const std::filesystem::path& path) {
  if (auto error = enter({FileOperation::attributes, path, {}})) return *error;
  return real_.attributes(path);
}

IoResult<std::string> FaultyFileSystem::read_file(const std::filesystem::path& path, std::size_t max_bytes) {
  if (auto error = enter({FileOperation::read_file, path, {}})) return *error;
  return real_.read_file(path, max_bytes);
}

IoStatus FaultyFileSystem::create_directory(const std::filesystem::path& path) {
  if (auto error = enter({FileOperation::create_directory, path, {}})) return *error;
  return real_.create_directory(path);
}

IoStatus FaultyFileSystem::create_directories(const std::filesystem::path& path) {
  if (auto error = enter({FileOperation::create_directories, path, {}})) return *error;
  return real_.create_directories(path);
}

IoResult<std::unique_ptr<WritableFile>> FaultyFileSystem::create_file(const std::filesystem::path& path) {
  if (auto error = enter({FileOperation::create_file, path, {}})) return *error;
  auto real = real_.create_file(path);
  if (!real) return real.error();
  // The wrapper takes over the real handle and keeps the path as given here; a later rename does
  // not change the path its calls are logged and matched under.
  return std::unique_ptr<WritableFile>(
      std::make_unique<FaultyWritableFile>(*this, path, std::move(real).value()));
}

IoStatus FaultyFileSystem::rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Both paths go in, so a fault can be aimed at the source or at the destination.
  if (auto error = enter({FileOperation::rename, from, to})) return *error;
  return real_.rename(from, to);
}

IoStatus FaultyFileSystem::sync_directory(const std::filesystem::path& path) {
  if (auto error = enter({FileOperation::sync_directory, path, {}})) return *error;
  return real_.sync_directory(path);
}

IoStatus FaultyFileSystem::remove_all(const std::filesystem::path& path) {
  if (auto error = enter({FileOperation::remove_all, path, {}})) return *error;
  return real_.remove_all(path);
}

IoResult<std::filesystem::path> FaultyFileSystem::current_directory() {
  if (auto error = enter({FileOperation::current_directory, {}, {}})) return *error;
  return real_.current_directory();
}

IoResult<std::vector<std::string>> FaultyFileSystem::list_directory(const std::filesystem::path& path) {
  if (auto error = enter({FileOperation::list_directory, path, {}})) return *error;
  return real_.list_directory(path);
}

}  // namespace zorvane::platform::testing
