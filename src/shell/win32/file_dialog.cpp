/*
 * Shows the system's open or save dialog and returns the choice as JSON. Options, filters and the
 * default path are all applied before Show, which blocks until the user is done; the result is
 * read afterwards. COM interfaces are held in a small owning wrapper, so every early return
 * releases them. The calling thread must have COM initialised, or creating the dialog fails.
 */
#include "shell/win32/file_dialog.hpp"

#include <objbase.h>
#include <shobjidl.h>

#include <string>
#include <vector>

#include "platform/win32/system_error_text.hpp"
#include "platform/win32/wide_text.hpp"

namespace zorvane::shell::win32 {

namespace {

using platform::win32::narrow;
using platform::win32::wide;

// Releases a COM interface when it goes out of scope.
template <typename T>
class Com {
 public:
  Com() = default;
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  ~Com() {
    if (pointer_ != nullptr) pointer_->Release();
  }
  // Meant for an empty holder: a pointer already held would be overwritten without being released.
  T** out() { return &pointer_; }
  T* operator->() const { return pointer_; }
  T* get() const { return pointer_; }

 private:
  T* pointer_ = nullptr;
};

Error failure(std::string_view what, HRESULT result) {
  return make_error(std::string(what) + ": " +
                    platform::win32::system_win_error(static_cast<std::uint32_t>(result)).message);
}

// The shell's parsing function does not accept forward slashes, and the split into folder and name
// looks for backslashes only.
std::wstring backslashed(std::string_view path) {
  std::wstring out = wide(path);
  for (wchar_t& c : out)
    if (c == L'/') c = L'\\';
  return out;
}

bool is_folder(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  // A path that does not exist or cannot be queried counts as no folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

Result<std::string> item_path(IShellItem* item) {
  wchar_t* path = nullptr;
  const HRESULT got = item->GetDisplayName(SIGDN_FILESYSPATH, &path);
  if (FAILED(got)) return failure("the chosen file's path", got);
  // The shell allocated this text, so it is copied first and then given back with CoTaskMemFree.
  std::string out = narrow(path);
  ::CoTaskMemFree(path);
  return out;
}

void set_folder(IFileDialog* dialog, const std::wstring& folder) {
  Com<IShellItem> item;
  // A folder the shell cannot resolve is skipped silently, and the dialog opens where it would
  // have anyway.
  if (SUCCEEDED(::SHCreateItemFromParsingName(folder.c_str(), nullptr, IID_PPV_ARGS(item.out()))))
    dialog->SetFolder(item.get());
}

// A folder opens there; a full path names the folder and the file; a bare
// name only the file.
void apply_default_path(IFileDialog* dialog, FileDialogKind kind, const std::string& default_path) {
  const std::wstring path = backslashed(default_path);
  if (is_folder(path)) {
    set_folder(dialog, path);
    return;
  }
  const std::size_t slash = path.find_last_of(L'\\');
  const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  if (slash != std::wstring::npos) {
    // "C:\docs\a.txt" gives the folder "C:\docs" and the name "a.txt". A slash in first place is
    // kept, since the folder would otherwise be empty.
    const std::wstring folder = slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
    if (is_folder(folder)) set_folder(dialog, folder);
  }
  const bool exists = ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  // Saving may suggest a name that does not exist yet, but an open dialog accepts existing files
  // only, so there the name is offered only if it is found.
  if (!name.empty() && (kind == FileDialogKind::save || exists)) dialog->SetFileName(name.c_str());
}

}  // namespace

Result<nlohmann::json> run_file_dialog(HWND owner, FileDialogKind kind, const FileDialogOptions& options) {
  const bool save = kind == FileDialogKind::save;
  Com<IFileDialog> dialog;
  const HRESULT made = save ? ::CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER,
                                                 IID_PPV_ARGS(dialog.out()))
                            : ::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                                 IID_PPV_ARGS(dialog.out()));
  if (FAILED(made)) return failure("the file dialog", made);

  FILEOPENDIALOGOPTIONS flags = 0;
  dialog->GetOptions(&flags);
  // The flags are added to the dialog's own defaults. Forcing the file system keeps out items
  // without a path, which item_path could not turn into text.
  flags |= FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST;
  // Multiple and directory apply to opening only; a save dialog ignores both.
  const bool multiple = !save && options.multiple;
  if (save) {
    flags |= FOS_OVERWRITEPROMPT;
  } else {
    flags |= FOS_FILEMUSTEXIST;
    if (options.directory) flags |= FOS_PICKFOLDERS;
    if (multiple) flags |= FOS_ALLOWMULTISELECT;
  }
  dialog->SetOptions(flags);
  if (options.title) dialog->SetTitle(wide(*options.title).c_str());

  // The texts outlive the dialog's use of the filter list.
  std::vector<std::wstring> texts;
  // Each filter adds two texts. Without room for all of them up front, a growing vector would move
  // short strings and leave the filters' pointers dangling.
  texts.reserve(options.filters.size() * 2);
  std::vector<COMDLG_FILTERSPEC> filters;
  for (const FileDialogFilter& filter : options.filters) {
    std::wstring patterns;
    for (const std::string& extension : filter.extensions) {
      if (!patterns.empty()) patterns += L';';
      // Extensions come without a dot: "png" and "jpg" become "*.png;*.jpg". A filter with no
      // extensions matches everything.
      patterns += extension == "*" ? std::wstring(L"*") : L"*." + wide(extension);
    }
    texts.push_back(wide(filter.name));
    texts.push_back(patterns.empty() ? std::wstring(L"*") : patterns);
    filters.push_back(COMDLG_FILTERSPEC{texts[texts.size() - 2].c_str(), texts.back().c_str()});
  }
  if (!filters.empty()) dialog->SetFileTypes(static_cast<UINT>(filters.size()), filters.data());
  if (options.default_path && !options.default_path->empty())
    apply_default_path(dialog.get(), kind, *options.default_path);

  const HRESULT shown = dialog->Show(owner);
  // Cancelling arrives as a failure code, so it has to be tested before the general check or it
  // would be reported as an error.
  if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return nlohmann::json(nullptr);
  if (FAILED(shown)) return failure("the file dialog", shown);

  if (multiple) {
    // Only the open dialog's interface can return several results, hence the query. The answer is
    // a list even when a single file was chosen.
    Com<IFileOpenDialog> open;
    Com<IShellItemArray> items;
    HRESULT got = dialog->QueryInterface(IID_PPV_ARGS(open.out()));
    if (SUCCEEDED(got)) got = open->GetResults(items.out());
    if (FAILED(got)) return failure("the chosen files", got);
    DWORD count = 0;
    items->GetCount(&count);
    nlohmann::json paths = nlohmann::json::array();
    for (DWORD i = 0; i < count; ++i) {
      Com<IShellItem> item;
      // An item that cannot be fetched is left out, whereas one whose path cannot be read ends the
      // whole call with an error.
      if (FAILED(items->GetItemAt(i, item.out()))) continue;
      auto path = item_path(item.get());
      if (!path) return std::move(path).take_error();
      paths.push_back(std::move(path).value());
    }
    return paths;
  }
  Com<IShellItem> item;
  const HRESULT got = dialog->GetResult(item.out());
  if (FAILED(got)) return failure("the chosen file", got);
  auto path = item_path(item.get());
  if (!path) return std::move(path).take_error();
  return nlohmann::json(std::move(path).value());
}

}  // namespace zorvane::shell::win32
