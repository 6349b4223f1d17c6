#include "platform/owner_only_folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/io_error.hpp"

namespace zorvane::platform {

Status ensure_owner_only_folder(const std::filesystem::path& folder, std::string_view what) {
  const std::string named = std::string(what) + " " + folder.string();
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return make_error(named + " could not be created: " + describe_os_error(errno));
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0)
    return make_error(named + " could not be inspected: " + describe_os_error(errno));
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid() || (info.st_mode & 077) != 0)
    return make_error(named + " is not a private folder of this user.");
  return {};
}

void narrow_file_to_owner(const std::filesystem::path& file) {
  // Only the user may add or swap entries in the folder, so nobody else can
  // plant a link there after this.
  struct stat folder {};
  const std::filesystem::path parent = file.parent_path();
  if (::lstat(parent.c_str(), &folder) == 0 && S_ISDIR(folder.st_mode) && folder.st_uid == ::getuid() &&
      (folder.st_mode & 077) != 0)
    (void)::chmod(parent.c_str(), folder.st_mode & 0700);
  // A link or anything else that is no regular file is moved aside, never
  // written through; a name already taken gets a number.
  struct stat existing {};
  if (::lstat(file.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::filesystem::path aside = file;
      aside += attempt == 0 ? std::string(".moved") : ".moved-" + std::to_string(attempt);
      struct stat taken {};
      if (::lstat(aside.c_str(), &taken) == 0) continue;
      if (::rename(file.c_str(), aside.c_str()) == 0) break;
    }
  }
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  (void)::fchmod(fd, 0600);
  ::close(fd);
}

}  // namespace zorvane::platform
