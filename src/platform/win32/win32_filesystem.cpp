/*
 * Reads, writes, lists and removes files for two interfaces that share the same helpers: one takes
 * filesystem paths and answers in I/O errors, the other takes UTF-16 text and answers in Windows
 * error codes. The helpers work on wide paths and keep the Windows code; as_io turns it into the
 * other kind at the edge. A path that holds a NUL is refused before any system call sees it. To
 * replace a file durably, a caller writes a sibling, syncs and closes it, renames it over the
 * target and then checks the folder with sync_directory.
 */
#include "platform/win32/win32_filesystem.hpp"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "platform/win32/system_error_text.hpp"
#include "platform/win32/wide_text.hpp"
#include "platform/win32/win32_handles.hpp"
#include "platform/win32/win32_io_error.hpp"

namespace zorvane::platform::win32 {
namespace {

// The calls take C strings, which would cut a path at an embedded NUL and so
// name another file.
bool has_nul(std::wstring_view path) { return path.find(L'\0') != std::wstring_view::npos; }

std::u16string u16_name(std::wstring_view name) { return std::u16string(name.begin(), name.end()); }

// An open that never blocks and follows links: folders open too (backup
// semantics), so the caller can tell what it opened.
ScopedHandle open_for_reading(const std::wstring& path) {
  return ScopedHandle(::CreateFileW(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// Asks for the attributes only, so it opens files whose contents the caller may not read or that
// another program holds without sharing. A link is followed to its target.
ScopedHandle open_to_inspect(const std::wstring& path) {
  return ScopedHandle(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// The plain attribute query describes a link itself, so a reparse point needs a second look
// through a handle; a link whose target is gone therefore fails instead of passing as a file.
WinResult<WindowsFileInfo> info_of(const std::wstring& path) {
  if (has_nul(path)) return win_error(win_code::invalid_name);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) == 0) return last_win_error();
  DWORD attributes = data.dwFileAttributes;
  // Two 32-bit halves make the size: high 1 and low 5 give 4294967301. The cast comes first, since
  // a 32-bit value cannot be shifted by 32.
  std::uint64_t size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    // A link: what it leads to counts, found through a handle that follows it.
    ScopedHandle handle = open_to_inspect(path);
    if (!handle.valid()) return last_win_error();
    BY_HANDLE_FILE_INFORMATION target{};
    if (::GetFileInformationByHandle(handle.get(), &target) == 0) return last_win_error();
    attributes = target.dwFileAttributes;
    size = (static_cast<std::uint64_t>(target.nFileSizeHigh) << 32) | target.nFileSizeLow;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return WindowsFileInfo{WindowsFileKind::directory, 0};
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return WindowsFileInfo{WindowsFileKind::other, 0};
  return WindowsFileInfo{WindowsFileKind::file, size};
}

// Reads at most max_bytes from the start; a longer file is cut there without an error, so a caller
// that must notice has to ask for one byte more than it accepts.
WinResult<std::string> read_bounded(const std::wstring& path, std::size_t max_bytes) {
  if (has_nul(path)) return win_error(win_code::invalid_name);
  ScopedHandle file = open_for_reading(path);
  if (!file.valid()) return last_win_error();
  // A pipe, a console or another device is refused before a read could wait on it.
  if (::GetFileType(file.get()) != FILE_TYPE_DISK) return win_error(win_code::invalid_parameter);
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(file.get(), &info) == 0) return last_win_error();
  // The answer Windows gives for opening a folder as a file.
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return win_error(win_code::access_denied);

  const std::uint64_t size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  std::string content;
  // The reported size is only a first guess, capped by the limit; the file may grow or shrink
  // while it is read, so the loop goes on until a read gives nothing or the limit is reached.
  content.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size, max_bytes)));
  std::size_t filled = 0;
  while (filled < max_bytes) {
    // A full buffer does not prove the end. With 100 bytes in the file and a limit of 1000, the
    // buffer grows from 100 to 1000, the next read gets 0 and the loop ends. A file that reports
    // size 0 but has data starts with 4096 and then doubles, up to the limit.
    if (filled == content.size())
      content.resize(std::min(max_bytes, std::max<std::size_t>(4096, filled * 2)));
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(content.size() - filled, 1u << 30));
    DWORD got = 0;
    if (::ReadFile(file.get(), content.data() + filled, want, &got, nullptr) == 0) return last_win_error();
    if (got == 0) break;
    filled += got;
  }
  content.resize(filled);
  return content;
}

// Writes the bytes in pieces of at most 1 GiB, moving on by what each call reports as written.
// Empty input succeeds without a call; after a failure the pieces already written stay in the
// file.
WinStatus write_all(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (::WriteFile(file, bytes.data(), want, &written, nullptr) == 0) return last_win_error();
    bytes.remove_prefix(written);
  }
  return {};
}

// Creates or empties the file. Other readers may keep reading, and the file
// may be renamed while it is open (a save moves its sibling into place).
WinResult<HANDLE> create_writable(const std::wstring& path) {
  if (has_nul(path)) return win_error(win_code::invalid_name);
  // No write sharing: while this handle is open, another attempt to open the file for writing is
  // refused. The caller owns the handle returned.
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return last_win_error();
  return file;
}

bool is_folder(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Creates each missing folder from the root down: for C:\a\b it tries C:\a, then C:\a\b. Folders
// already made stay when a later one fails.
WinStatus create_folder_chain(const std::filesystem::path& path) {
  if (has_nul(path.native())) return win_error(win_code::invalid_name);
  // The root ("C:\", "\\server\share\") is never created, only what lies below it.
  std::filesystem::path at = path.root_path();
  DWORD failure = ERROR_SUCCESS;
  for (const auto& part : path.relative_path()) {
    // A path that ends in a separator yields an empty last part.
    if (part.empty()) continue;
    at /= part;
    if (is_folder(at.native())) {
      failure = ERROR_SUCCESS;
      continue;
    }
    // A file in the way answers 183 here and fails the next step; made by
    // another process meanwhile, the folder passes the check above next time.
    failure = ::CreateDirectoryW(at.c_str(), nullptr) != 0 ? ERROR_SUCCESS : ::GetLastError();
    if (failure == ERROR_ALREADY_EXISTS && is_folder(at.native())) failure = ERROR_SUCCESS;
    // Error 183 is held back, not returned at once. If f is a file, C:\f ends the loop with 183
    // and reports it below, while C:\f\b goes on and reports what creating b answers.
    if (failure != ERROR_SUCCESS && failure != ERROR_ALREADY_EXISTS) return system_win_error(failure);
  }
  if (failure != ERROR_SUCCESS) return system_win_error(failure);
  return {};
}

// Lists the names in a folder, without their path, in the order the system gives them. The whole
// list is read before it is returned, so callers may change the folder while walking the names.
WinResult<std::vector<std::wstring>> names_in(const std::wstring& folder) {
  if (has_nul(folder)) return win_error(win_code::invalid_name);
  std::wstring pattern = folder;
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                     FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    // Saved first, because the attribute query below may overwrite the thread's last error.
    const DWORD code = ::GetLastError();
    // "file\*" fails as a missing path or a bad name, depending on the
    // system; the file is there, it is just not a folder.
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
      return win_error(win_code::directory_invalid);
    return system_win_error(code);
  }
  std::vector<std::wstring> names;
  DWORD code = ERROR_NO_MORE_FILES;
  do {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") names.emplace_back(name);
    if (::FindNextFileW(search, &found) == 0) {
      code = ::GetLastError();
      break;
    }
  } while (true);
  ::FindClose(search);
  // Any other code means the listing broke off, and the names so far are dropped rather than
  // passed off as complete.
  if (code != ERROR_NO_MORE_FILES) return system_win_error(code);
  return names;
}

// Removes a file, or a folder with everything below it. A link to a folder is
// removed itself, never what it leads to.
WinStatus remove_tree(const std::wstring& path) {
  // A path that is already gone counts as removed, so an interrupted removal can be run again.
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = ::GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return {};
    return system_win_error(code);
  }
  // A read-only file or folder refuses deletion until the flag is cleared.
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
    ::SetFileAttributesW(path.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    if (::DeleteFileW(path.c_str()) == 0) return last_win_error();
    return {};
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    // The names are collected and the search closed before anything is deleted, because an open
    // search handle could keep the folder from going away.
    auto names = names_in(path);
    if (!names) return std::move(names).take_error();
    for (const auto& name : names.value()) {
      if (auto removed = remove_tree(path + L"\\" + name); !removed) return removed;
    }
  }
  if (::RemoveDirectoryW(path.c_str()) == 0) return last_win_error();
  return {};
}

// Turns a Windows result into an I/O result, keeping the value on success. A void result has no
// value to move, hence the compile-time branch.
template <typename T>
IoResult<T> as_io(WinResult<T> result) {
  if (!result) return windows_io_error(result.error());
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(result).value();
  }
}

// One open file, made by create_file, that answers invalid_handle to a call when its handle is not
// valid. A successful write alone does not mean the data is on the disk; sync asks for that.
class Win32WritableFile final : public WritableFile {
 public:
  explicit Win32WritableFile(HANDLE file) : file_(file) {}

  IoStatus write(std::string_view bytes) override {
    if (!file_.valid()) return windows_io_error(win_code::invalid_handle);
    return as_io(write_all(file_.get(), bytes));
  }

  IoStatus sync() override {
    if (!file_.valid()) return windows_io_error(win_code::invalid_handle);
    if (::FlushFileBuffers(file_.get()) == 0) return last_io_error();
    return {};
  }

  IoStatus close() override {
    if (!file_.valid()) return windows_io_error(win_code::invalid_handle);
    if (!file_.reset()) return last_io_error();
    return {};
  }

 private:
  ScopedHandle file_;
};

}  // namespace

IoResult<FileAttributes> Win32FileSystem::attributes(const std::filesystem::path& path) {
  auto info = info_of(path.native());
  if (!info) return windows_io_error(info.error());
  FileAttributes attributes;
  attributes.kind = info->kind == WindowsFileKind::file        ? FileKind::regular
                    : info->kind == WindowsFileKind::directory ? FileKind::directory
                                                               : FileKind::other;
  attributes.size = info->size;
  return attributes;
}

IoResult<std::string> Win32FileSystem::read_file(const std::filesystem::path& path, std::size_t max_bytes) {
  return as_io(read_bounded(path.native(), max_bytes));
}

IoStatus Win32FileSystem::create_directory(const std::filesystem::path& path) {
  if (has_nul(path.native())) return windows_io_error(win_code::invalid_name);
  if (::CreateDirectoryW(path.c_str(), nullptr) == 0) return last_io_error();
  return {};
}

IoStatus Win32FileSystem::create_directories(const std::filesystem::path& path) {
  return as_io(create_folder_chain(path));
}

IoResult<std::unique_ptr<WritableFile>> Win32FileSystem::create_file(const std::filesystem::path& path) {
  auto file = create_writable(path.native());
  if (!file) return windows_io_error(file.error());
  return std::unique_ptr<WritableFile>(std::make_unique<Win32WritableFile>(file.value()));
}

IoStatus Win32FileSystem::rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (has_nul(from.native()) || has_nul(to.native())) return windows_io_error(win_code::invalid_name);
  // Windows replaces only files: a folder moves without the flag (so it never
  // takes the place of anything), as the call's documentation asks.
  const DWORD from_kind = ::GetFileAttributesW(from.c_str());
  const bool moves_folder =
      from_kind != INVALID_FILE_ATTRIBUTES && (from_kind & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (moves_folder ? 0 : MOVEFILE_REPLACE_EXISTING);
  if (::MoveFileExW(from.c_str(), to.c_str(), flags) == 0) return last_io_error();
  return {};
}

IoStatus Win32FileSystem::sync_directory(const std::filesystem::path& path) {
  // No call flushes a folder on Windows (FlushFileBuffers on a folder's handle
  // is refused); the rename was written through, so this only confirms the
  // folder is there and is a folder.
  if (has_nul(path.native())) return windows_io_error(win_code::invalid_name);
  ScopedHandle folder = open_to_inspect(path.native());
  if (!folder.valid()) return last_io_error();
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(folder.get(), &info) == 0) return last_io_error();
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    return windows_io_error(win_code::directory_invalid);
  return {};
}

IoStatus Win32FileSystem::remove_all(const std::filesystem::path& path) {
  if (has_nul(path.native())) return windows_io_error(win_code::invalid_name);
  return as_io(remove_tree(path.native()));
}

IoResult<std::filesystem::path> Win32FileSystem::current_directory() {
  // Asked with no buffer, the call answers the length with the closing NUL; with one that fits,
  // without it. For C:\work that is 8, then 7, which is what the final resize keeps.
  const DWORD length = ::GetCurrentDirectoryW(0, nullptr);
  if (length == 0) return last_io_error();
  std::wstring folder(length, L'\0');
  const DWORD written = ::GetCurrentDirectoryW(length, folder.data());
  if (written == 0 || written >= length) return last_io_error();
  folder.resize(written);
  return std::filesystem::path(folder);
}

IoResult<std::vector<std::string>> Win32FileSystem::list_directory(const std::filesystem::path& path) {
  auto names = names_in(path.native());
  if (!names) return windows_io_error(names.error());
  std::vector<std::string> out;
  out.reserve(names->size());
  for (const auto& name : names.value()) out.push_back(narrow(name));
  return out;
}

WinResult<std::vector<std::u16string>> Win32WindowsFiles::list_folder(const std::u16string& folder) {
  auto names = names_in(wide(folder));
  if (!names) return std::move(names).take_error();
  std::vector<std::u16string> out;
  out.reserve(names->size());
  for (const auto& name : names.value()) out.push_back(u16_name(name));
  return out;
}

WinResult<WindowsFileInfo> Win32WindowsFiles::file_info(const std::u16string& path) {
  return info_of(wide(path));
}

WinResult<std::string> Win32WindowsFiles::read_file(const std::u16string& path, std::size_t max_bytes) {
  return read_bounded(wide(path), max_bytes);
}

WinResult<std::u16string> Win32WindowsFiles::canonical_path(const std::u16string& path) {
  const std::wstring name = wide(path);
  if (has_nul(name)) return win_error(win_code::invalid_name);
  ScopedHandle handle = open_to_inspect(name);
  if (!handle.valid()) return last_win_error();
  std::wstring final_path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetFinalPathNameByHandleW(
        handle.get(), final_path.data(), static_cast<DWORD>(final_path.size()), FILE_NAME_NORMALIZED);
    if (length == 0) return last_win_error();
    if (length < final_path.size()) {
      final_path.resize(length);
      return u16_name(final_path);
    }
    // The buffer was too small and length counts the NUL: a path of 299 characters answers 300,
    // the buffer becomes 301 and the next call returns 299. It loops because a rename in between
    // could make the path longer still.
    final_path.resize(length + 1);
  }
}

WinStatus Win32WindowsFiles::create_folders(const std::u16string& path) {
  return create_folder_chain(std::filesystem::path(wide(path)));
}

// Overwrites the file in place: the old contents are gone once it is opened, so a failure halfway
// leaves an empty or partial file. Nothing here forces the data to the disk.
WinStatus Win32WindowsFiles::write_file(const std::u16string& path, std::string_view bytes) {
  auto file = create_writable(wide(path));
  if (!file) return std::move(file).take_error();
  ScopedHandle handle(file.value());
  if (auto written = write_all(handle.get(), bytes); !written) return written;
  if (!handle.reset()) return last_win_error();
  return {};
}

}  // namespace zorvane::platform::win32
