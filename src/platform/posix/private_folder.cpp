/*
 * Makes folders and files owner-only. The folder is created first and inspected afterwards, so a
 * new one and one that was already there pass the same test.
 */
#include "platform/posix/private_folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/io_error.hpp"

namespace zorvane::platform::posix {

Status ensure_private_folder(const std::filesystem::path& folder, std::string_view what) {
  const std::string named = std::string(what) + " " + folder.string();
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return make_error(named + " could not be created: " + describe_os_error(errno));
  struct stat info {};
  // lstat looks at a link itself, so a link to a good folder still fails S_ISDIR.
  if (::lstat(folder.c_str(), &info) != 0)
    return make_error(named + " could not be inspected: " + describe_os_error(errno));
  // A mode of 0750 leaves 050 under the mask 077 and is refused.
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid() || (info.st_mode & 077) != 0)
    return make_error(named + " is not a private folder of this user.");
  return {};
}

void narrow_file_to_owner(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  (void)::fchmod(fd, 0600);
  ::close(fd);
}

}  // namespace zorvane::platform::posix
