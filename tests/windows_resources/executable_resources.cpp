/*
 * Opens an executable as data and copies out its icon group, version record and manifest.
 * read_executable_resources keeps the module open for the whole read, because resource_bytes looks
 * everything up through that handle, and runs read_icons, read_version and the manifest lookup in
 * turn. Resources are copied into strings, so the result stays valid after the module is released.
 * The first failure ends the read with its message, so a caller gets all three parts or none.
 */
#include "windows_resources/executable_resources.hpp"

#include <windows.h>

#include <cstring>
#include <memory>
#include <optional>
#include <type_traits>

namespace zorvane::testing {
namespace {

// The icon group's layout: a directory header, then one entry per image that
// names the image resource by number.
#pragma pack(push, 2)
struct GroupHeader {
  WORD reserved;
  WORD type;
  WORD count;
};
// Packing to two bytes makes this 14 bytes long, as in the resource. With default alignment it
// would be padded to 16, and each entry after the first would be read from the wrong offset.
struct GroupEntry {
  BYTE width;
  BYTE height;
  BYTE color_count;
  BYTE reserved;
  WORD planes;
  WORD bit_count;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

// unique_ptr calls this only for a non-null handle, so a failed load never reaches FreeLibrary.
struct ModuleCloser {
  void operator()(HMODULE module) const { ::FreeLibrary(module); }
};
using Module = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleCloser>;

std::string utf8(const wchar_t* text, std::size_t length) {
  if (length == 0) return {};
  // The first call only measures and the second fills. As the length is passed explicitly, no
  // closing zero is counted or written.
  const int size =
      ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0)
    ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), size, nullptr, nullptr);
  return out;
}

// A resource's bytes, or nothing when the file has none of that type and name.
std::optional<std::string> resource_bytes(HMODULE module, const wchar_t* type, const wchar_t* name) {
  // FindResourceW takes the name before the type, the reverse of this function's order.
  HRSRC found = ::FindResourceW(module, name, type);
  if (found == nullptr) return std::nullopt;
  HGLOBAL loaded = ::LoadResource(module, found);
  const void* bytes = loaded != nullptr ? ::LockResource(loaded) : nullptr;
  if (bytes == nullptr) return std::nullopt;
  // The size must be given, since icon and version data contain zero bytes that would end a plain
  // C string.
  return std::string(static_cast<const char*>(bytes), ::SizeofResource(module, found));
}

// The result carries the number in the pointer's low 16 bits; it points to no text and must not be
// read as a string.
const wchar_t* number(int id) { return MAKEINTRESOURCEW(id); }

Result<std::vector<IconImage>> read_icons(HMODULE module, int icon_group) {
  const auto group = resource_bytes(module, RT_GROUP_ICON, number(icon_group));
  if (!group) return make_error("no icon group " + std::to_string(icon_group));
  GroupHeader header{};
  if (group->size() < sizeof header) return make_error("the icon group is shorter than its header");
  std::memcpy(&header, group->data(), sizeof header);
  // Type 1 marks icons, as opposed to cursors. The size check keeps the loop's copies in bounds:
  // three images need 6 + 3 * 14 = 48 bytes.
  if (header.type != 1 || group->size() < sizeof header + header.count * sizeof(GroupEntry))
    return make_error("the icon group's directory is malformed");
  std::vector<IconImage> icons;
  for (WORD index = 0; index < header.count; ++index) {
    GroupEntry entry{};
    std::memcpy(&entry, group->data() + sizeof header + index * sizeof entry, sizeof entry);
    auto image = resource_bytes(module, RT_ICON, number(entry.id));
    if (!image)
      return make_error("the icon group names image " + std::to_string(entry.id) + ", which is missing");
    if (image->size() != entry.bytes)
      return make_error("image " + std::to_string(entry.id) + " is not as long as the icon group says");
    // A byte cannot hold 256, so the directory writes that size as 0.
    icons.push_back({entry.width == 0 ? 256 : entry.width, entry.height == 0 ? 256 : entry.height,
                     entry.bit_count, std::move(*image)});
  }
  return icons;
}

Result<VersionRecord> read_version(HMODULE module) {
  const auto record = resource_bytes(module, RT_VERSION, number(1));
  if (!record) return make_error("no version record");
  // VerQueryValueW may write into the block it reads, so it gets a copy.
  std::string block = *record;
  // VerQueryValueW points this into block, so block must outlive each use of it.
  void* value = nullptr;
  UINT length = 0;
  if (!::VerQueryValueW(block.data(), L"\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO))
    return make_error("the version record has no fixed part");
  VS_FIXEDFILEINFO fixed{};
  std::memcpy(&fixed, value, sizeof fixed);
  if (fixed.dwSignature != 0xFEEF04BD) return make_error("the version record's fixed part is malformed");
  VersionRecord out;
  // Each 32-bit half packs two numbers, high word first: 0x00000004 and 0x00020000 give 0, 4, 2,
  // 0.
  out.file_version = {HIWORD(fixed.dwFileVersionMS), LOWORD(fixed.dwFileVersionMS),
                      HIWORD(fixed.dwFileVersionLS), LOWORD(fixed.dwFileVersionLS)};
  out.product_version = {HIWORD(fixed.dwProductVersionMS), LOWORD(fixed.dwProductVersionMS),
                         HIWORD(fixed.dwProductVersionLS), LOWORD(fixed.dwProductVersionLS)};
  out.file_type = fixed.dwFileType;
  // Bits outside the mask are not valid in the record, so they are cleared.
  out.file_flags = fixed.dwFileFlags & fixed.dwFileFlagsMask;

  if (!::VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length) || length < 4)
    return make_error("the version record names no translation");
  // The first pair, language then code page, names the string table: 0x0409 and 0x04b0 give
  // 040904b0.
  WORD translation[2];
  std::memcpy(translation, value, sizeof translation);
  wchar_t table[32];
  ::wsprintfW(table, L"\\StringFileInfo\\%04x%04x\\", translation[0], translation[1]);
  for (const wchar_t* name :
       {L"CompanyName", L"FileDescription", L"FileVersion", L"ProductName", L"ProductVersion"}) {
    const std::wstring path = std::wstring(table) + name;
    // A name the table lacks is left out of the map and is no error.
    if (::VerQueryValueW(block.data(), path.c_str(), &value, &length) && length > 0) {
      // The length counts the closing zero.
      const auto* text = static_cast<const wchar_t*>(value);
      out.strings[utf8(name, std::wcslen(name))] = utf8(text, wcsnlen(text, length));
    }
  }
  return out;
}

}  // namespace

Result<ExecutableResources> read_executable_resources(const std::filesystem::path& file, int icon_group) {
  Module module(
      ::LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
  if (!module) {
    // u8string yields char8_t text under C++20, hence the copy through iterators.
    const auto name = file.u8string();
    return make_error("cannot open " + std::string(name.begin(), name.end()) + " (os error " +
                      std::to_string(::GetLastError()) + ")");
  }
  ExecutableResources out;
  auto icons = read_icons(module.get(), icon_group);
  if (!icons) return make_error(icons.error());
  out.icons = std::move(icons.value());
  auto version = read_version(module.get());
  if (!version) return make_error(version.error());
  out.version = std::move(version.value());
  const auto manifest = resource_bytes(module.get(), RT_MANIFEST, number(1));
  if (!manifest) return make_error("no application manifest");
  out.manifest = *manifest;
  return out;
}

}  // namespace zorvane::testing
