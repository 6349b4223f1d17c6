/*
 * Carries out file operations with POSIX calls and std::filesystem, turning failures into IoError
 * values instead of exceptions. Methods that take a path first refuse one with an embedded NUL.
 * Descriptor owns each opened file until it is closed or, in create_file, handed to a
 * PosixWritableFile. For a durable replacement the order is write, sync and close on that file,
 * then rename, then sync_directory on the folder.
 */
#include "platform/posix/posix_filesystem.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

namespace zorvane::platform::posix {
namespace {

// Call this straight after the failing call. In a return statement it reads errno before local
// descriptors are closed, so their close cannot overwrite it.
IoError last_error() { return io_error(errno); }

// The system calls take C strings, which would silently cut a path at an
// embedded NUL and so name another file.
bool has_nul(const std::filesystem::path& path) { return path.native().find('\0') != std::string::npos; }

IoError from_error_code(const std::error_code& ec) {
  // std::filesystem reports errno values on POSIX; anything else still gets a text.
  return ec.category() == std::generic_category() || ec.category() == std::system_category()
             ? io_error(ec.value())
             : IoError{ec.value(), ec.message() + " (os error " + std::to_string(ec.value()) + ")"};
}

// Sole owner of a descriptor, where -1 stands for none; copying is barred because two owners would
// close the same number twice.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { reset(); }

  int get() const { return fd_; }
  // The caller takes over the duty to close.
  int release() { return std::exchange(fd_, -1); }
  // Closes now and reports the failure that a destructor would swallow.
  int reset() {
    int result = 0;
    if (fd_ >= 0) result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

class PosixWritableFile final : public WritableFile {
 public:
  explicit PosixWritableFile(int fd) : fd_(fd) {}

  // write may accept only part of the bytes, so the loop drops what was taken and goes on with the
  // rest. After an error, an unknown part of the text may already be in the file.
  IoStatus write(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t written = ::write(fd_.get(), bytes.data(), bytes.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        return last_error();
      }
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
  }

  IoStatus sync() override {
    while (::fsync(fd_.get()) != 0) {
      if (errno != EINTR) return last_error();
    }
    return {};
  }

  // The descriptor is given up even when close fails, so there is no retry: its number may already
  // belong to another file. A second call does nothing and succeeds.
  IoStatus close() override {
    if (fd_.reset() != 0) return last_error();
    return {};
  }

 private:
  Descriptor fd_;
};

}  // namespace

// stat follows links, so a link reports the kind and size of its target, and a dangling one fails
// with ENOENT.
IoResult<FileAttributes> PosixFileSystem::attributes(const std::filesystem::path& path) {
  if (has_nul(path)) return io_error(EINVAL);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return last_error();
  FileAttributes attributes;
  attributes.kind = S_ISREG(info.st_mode)   ? FileKind::regular
                    : S_ISDIR(info.st_mode) ? FileKind::directory
                                            : FileKind::other;
  attributes.size = static_cast<std::uint64_t>(info.st_size);
  return attributes;
}

// A file longer than max_bytes comes back cut to that length, without an error.
IoResult<std::string> PosixFileSystem::read_file(const std::filesystem::path& path, std::size_t max_bytes) {
  if (has_nul(path)) return io_error(EINVAL);
  // Without O_NONBLOCK, opening a pipe that has no writer would wait forever.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) return last_error();
  struct stat info {};
  // The type is taken from the open descriptor, so it belongs to the very file that is read.
  if (::fstat(fd.get(), &info) != 0) return last_error();
  if (S_ISDIR(info.st_mode)) return io_error(EISDIR);
  if (!S_ISREG(info.st_mode)) return io_error(EINVAL);

  std::string content;
  // The reported size is just a first guess, as the file may grow or report 0.
  content.resize(std::min<std::size_t>(static_cast<std::size_t>(info.st_size), max_bytes));
  std::size_t filled = 0;
  // Reading goes on to end of file or max_bytes. With a reported size of 0 and a maximum of 10000,
  // a long file makes the buffer grow to 4096, 8192 and then 10000.
  while (filled < max_bytes) {
    if (filled == content.size())
      content.resize(std::min(max_bytes, std::max<std::size_t>(4096, filled * 2)));
    const ssize_t got = ::read(fd.get(), content.data() + filled, content.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  content.resize(filled);
  return content;
}

IoStatus PosixFileSystem::create_directory(const std::filesystem::path& path) {
  if (has_nul(path)) return io_error(EINVAL);
  // Makes one level only, and a folder that already exists is an error (EEXIST), unlike in
  // create_directories.
  if (::mkdir(path.c_str(), 0777) != 0) return last_error();
  return {};
}

IoStatus PosixFileSystem::create_directories(const std::filesystem::path& path) {
  if (has_nul(path)) return io_error(EINVAL);
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) return from_error_code(ec);
  return {};
}

IoResult<std::unique_ptr<WritableFile>> PosixFileSystem::create_file(const std::filesystem::path& path) {
  if (has_nul(path)) return io_error(EINVAL);
  if (auto regular = regular_file_or_absent(*this, path); !regular) return std::move(regular).take_error();
  // A pipe put there since the look would block a plain open until someone
  // reads it; O_NONBLOCK opens at once, and the type is checked again.
  Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600));
  if (fd.get() < 0) return last_error();
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return last_error();
  if (!S_ISREG(info.st_mode)) return not_regular_file_error(S_ISDIR(info.st_mode));
  // O_NONBLOCK was needed just for the open. The flags are read first so that the others stay set.
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return last_error();
  return std::unique_ptr<WritableFile>(std::make_unique<PosixWritableFile>(fd.release()));
}

IoStatus PosixFileSystem::rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (has_nul(from) || has_nul(to)) return io_error(EINVAL);
  if (::rename(from.c_str(), to.c_str()) != 0) return last_error();
  return {};
}

// Syncing a file does not cover its name: a new or renamed entry is sure to survive a power loss
// only once its folder is synced too.
IoStatus PosixFileSystem::sync_directory(const std::filesystem::path& path) {
  if (has_nul(path)) return io_error(EINVAL);
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return last_error();
  while (::fsync(fd.get()) != 0) {
    if (errno != EINTR) return last_error();
  }
  return {};
}

// A path that does not exist counts as success, and links are removed without touching their
// targets.
IoStatus PosixFileSystem::remove_all(const std::filesystem::path& path) {
  if (has_nul(path)) return io_error(EINVAL);
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  if (ec) return from_error_code(ec);
  return {};
}

IoResult<std::filesystem::path> PosixFileSystem::current_directory() {
  std::error_code ec;
  auto path = std::filesystem::current_path(ec);
  if (ec) return from_error_code(ec);
  return path;
}

IoResult<std::vector<std::string>> PosixFileSystem::list_directory(const std::filesystem::path& path) {
  if (has_nul(path)) return io_error(EINVAL);
  std::error_code ec;
  std::vector<std::string> names;
  // increment(ec) is used because ++ would throw. An error ends the loop, and the names gathered
  // so far are dropped in favour of the error. The order is whatever the system gives.
  for (std::filesystem::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  if (ec) return from_error_code(ec);
  return names;
}

}  // namespace zorvane::platform::posix
