/*
 * Writes new content in a fresh folder beside the target and renames it into place; a separate
 * sweep deletes folders left behind. The sweep goes by the shape of the name alone and cannot tell
 * a leftover from a folder in use, so it must not run during a write in the same folder. Both
 * sides build on the same prefix and length constants.
 */
#include "settings/atomic_write.hpp"

#include <algorithm>
#include <cctype>

namespace zorvane::settings {
namespace {

Error failure(const platform::IoError& error) { return make_error(error.message); }

}  // namespace

// For example, C:\a is shown as "C:\\a".
std::string quoted_path(const std::filesystem::path& path) {
  std::string quoted = "\"";
  for (char c : path.string()) {
    if (c == '\\' || c == '"') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

Status write_file_atomically(platform::FileSystem& files, platform::RandomNames& names,
                             const std::filesystem::path& target, std::string_view bytes,
                             const WriteWarning& warn) {
  std::filesystem::path folder = target.parent_path();
  // A bare file name resolves to the current directory, and a relative folder is placed under it.
  if (folder.empty() || folder.is_relative()) {
    auto current = files.current_directory();
    if (!current) return failure(current.error());
    folder = folder.empty() ? current.value() : current.value() / folder;
  }

  std::filesystem::path temporary_folder;
  for (int attempt = 0;; ++attempt) {
    if (attempt == kTemporaryFolderAttempts) {
      return make_error("too many temporary files exist at path " + quoted_path(folder));
    }
    // Being in the target's own folder keeps the later rename within one directory tree instead of
    // copying from a general temporary location.
    std::filesystem::path candidate =
        folder / (std::string(kTemporaryFolderPrefix) + names.alphanumeric(kTemporaryFolderRandomLength));
    // Creating the folder is itself the test that the name is free. Only a name already taken
    // leads to another try; other errors end the write.
    auto created = files.create_directory(candidate);
    if (created) {
      temporary_folder = std::move(candidate);
      break;
    }
    if (!created.error().already_exists()) {
      return make_error(created.error().message + " at path " + quoted_path(candidate));
    }
  }

  const std::filesystem::path temporary_file = temporary_folder / kTemporaryFileName;
  // A lambda, so that an early return leaves only these steps and the removal of the temporary
  // folder below still runs.
  auto replace = [&]() -> Status {
    // The order matters: the bytes are flushed before the rename so the target's name does not
    // come to point at unwritten data, and the file is closed first because Windows can refuse to
    // move an open one.
    auto file = files.create_file(temporary_file);
    if (!file) return failure(file.error());
    if (auto written = file.value()->write(bytes); !written) return failure(written.error());
    if (auto synced = file.value()->sync(); !synced) return failure(synced.error());
    if (auto closed = file.value()->close(); !closed) return failure(closed.error());
    if (auto moved = files.rename(temporary_file, target); !moved) return failure(moved.error());
    // The rename is durable only once the folder that holds the target is flushed.
    if (auto synced = files.sync_directory(folder); !synced && warn) {
      warn("The folder " + quoted_path(folder) +
           " could not be flushed after a save: " + synced.error().message);
    }
    return {};
  };
  Status result = replace();
  (void)files.remove_all(temporary_folder);
  return result;
}

void remove_stale_temporary_folders(platform::FileSystem& files, const std::filesystem::path& folder) {
  auto names = files.list_directory(folder);
  if (!names) return;
  for (const std::string& name : names.value()) {
    // The prefix has 12 characters and the random part 6, so only names of 18 pass, such as
    // ".atomicwriteAb3xY9".
    if (name.size() != kTemporaryFolderPrefix.size() + kTemporaryFolderRandomLength ||
        name.compare(0, kTemporaryFolderPrefix.size(), kTemporaryFolderPrefix) != 0) {
      continue;
    }
    // The unsigned char parameter matters, since isalnum is undefined for negative values, which a
    // plain char may hold.
    const bool ours = std::all_of(name.begin() + static_cast<std::ptrdiff_t>(kTemporaryFolderPrefix.size()),
                                  name.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
    if (!ours) continue;
    auto kind = files.attributes(folder / name);
    if (kind && kind->kind == platform::FileKind::directory) (void)files.remove_all(folder / name);
  }
}

}  // namespace zorvane::settings
