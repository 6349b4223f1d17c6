/*
 * Makes a folder that grants access to the current user alone, or accepts an existing one after
 * inspecting it. make_owner_only_folder gets the user's SID from the process token, writes it into
 * the new folder's descriptor, and then checks whatever stands at the path, new or old, through
 * is_owner_only. The SID travels between these functions as text and becomes binary again for the
 * comparison. A step that fails ends in an error or in false, so a folder that cannot be read is
 * not accepted.
 */
#include "platform/owner_only_folder.hpp"

#include <windows.h>
// windows.h first: the security headers build on its types.
#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <string>

#include "platform/win32/system_error_text.hpp"
#include "platform/win32/user_security.hpp"
#include "platform/win32/wide_text.hpp"

namespace zorvane::platform::win32 {
namespace {

// The SID and descriptor calls here return memory from the local heap, which has to go back
// through LocalFree rather than delete.
struct LocalFreer {
  void operator()(void* memory) const { ::LocalFree(memory); }
};
using LocalMemory = std::unique_ptr<void, LocalFreer>;

LocalMemory sid_from_text(const std::wstring& text) {
  PSID sid = nullptr;
  if (::ConvertStringSidToSidW(text.c_str(), &sid) == 0) return nullptr;
  return LocalMemory(sid);
}

bool is_well_known(PSID sid, WELL_KNOWN_SID_TYPE type) { return ::IsWellKnownSid(sid, type) != 0; }

}  // namespace

Result<std::wstring> current_user_sid() {
  HANDLE token = nullptr;
  if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token) == 0)
    return make_error("The process token could not be opened: " + last_win_error().message);
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  // The call above has no buffer and is expected to fail; it only reports the size needed. If size
  // stays 0, the second call is skipped and the read counts as failed.
  std::string buffer(size, '\0');
  const bool read = size != 0 && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size) != 0;
  // Taken before CloseHandle, which could replace the thread's last error.
  const WinError failure = last_win_error();
  ::CloseHandle(token);
  if (!read) return make_error("The process's user could not be read: " + failure.message);
  wchar_t* text = nullptr;
  // The SID pointer inside TOKEN_USER points into buffer, so buffer must stay alive until the text
  // is made.
  if (::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text) == 0)
    return make_error("The process's user could not be named: " + last_win_error().message);
  std::wstring sid(text);
  ::LocalFree(text);
  return sid;
}

bool is_owner_only(void* security_descriptor, const std::wstring& user_sid) {
  LocalMemory user = sid_from_text(user_sid);
  if (!user) return false;
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  if (::GetSecurityDescriptorOwner(security_descriptor, &owner, &defaulted) == 0 || owner == nullptr ||
      ::EqualSid(owner, user.get()) == 0)
    return false;
  BOOL present = FALSE;
  PACL dacl = nullptr;
  // A null DACL grants everyone access and is refused, while a DACL with no entries grants nobody:
  // its AceCount is 0, the loop does not run and the result is true.
  if (::GetSecurityDescriptorDacl(security_descriptor, &present, &dacl, &defaulted) == 0 || !present ||
      dacl == nullptr)
    return false;
  for (DWORD index = 0; index < dacl->AceCount; ++index) {
    void* raw = nullptr;
    if (::GetAce(dacl, index, &raw) == 0) return false;
    const auto* header = static_cast<const ACE_HEADER*>(raw);
    // Denials keep others out; only a grant can let them in. Grants of any
    // kind other than the plain one (object, callback) are not ours to read.
    if (header->AceType == ACCESS_DENIED_ACE_TYPE) continue;
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) return false;
    // The SID is stored inline at the end of the entry, so the address of its first field serves
    // as the SID pointer. Inheritance flags are not looked at: a grant meant only for children
    // counts too.
    PSID trustee = &static_cast<ACCESS_ALLOWED_ACE*>(raw)->SidStart;
    if (::EqualSid(trustee, user.get()) == 0 && !is_well_known(trustee, WinLocalSystemSid) &&
        !is_well_known(trustee, WinBuiltinAdministratorsSid))
      return false;
  }
  return true;
}

namespace {

Status make_owner_only_folder(const std::filesystem::path& folder, std::string_view what) {
  const std::string named = std::string(what) + " " + narrow(folder.native());
  auto user = current_user_sid();
  if (!user) return make_error(named + " could not be checked: " + user.error());

  // Protected, so nothing the parent grants reaches it; inherited by what is
  // made inside.
  const std::wstring sddl = L"D:P(A;OICI;FA;;;" + user.value() + L")";
  PSECURITY_DESCRIPTOR wanted = nullptr;
  if (::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &wanted,
                                                             nullptr) == 0)
    return make_error(named + " could not be created: " + last_win_error().message);
  // Frees the descriptor on every return; attributes only points at it, so it must outlive
  // CreateDirectoryW.
  LocalMemory wanted_memory(wanted);
  SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), wanted, FALSE};
  // An existing path is no failure yet. The descriptor is not applied to it, so the checks below
  // decide whether it will do.
  if (::CreateDirectoryW(folder.c_str(), &attributes) == 0 && ::GetLastError() != ERROR_ALREADY_EXISTS)
    return make_error(named + " could not be created: " + last_win_error().message);

  const DWORD kind = ::GetFileAttributesW(folder.c_str());
  if (kind == INVALID_FILE_ATTRIBUTES)
    return make_error(named + " could not be inspected: " + last_win_error().message);
  // The attributes describe a link itself and not its target, so a junction or symbolic link is
  // refused even when it leads to a proper folder. A plain file is refused as well.
  if ((kind & FILE_ATTRIBUTE_DIRECTORY) == 0 || (kind & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    return make_error(named + " is not a private folder of this user.");

  PSECURITY_DESCRIPTOR found = nullptr;
  const DWORD code = ::GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT,
                                             OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
                                             nullptr, nullptr, nullptr, &found);
  if (code != ERROR_SUCCESS)
    return make_error(named + " could not be inspected: " + system_win_error(code).message);
  // The owner and DACL that is_owner_only reads lie inside this block, so it is held until the
  // check is done.
  LocalMemory found_memory(found);
  if (!is_owner_only(found, user.value()))
    return make_error(named + " is not a private folder of this user.");
  return {};
}

}  // namespace

}  // namespace zorvane::platform::win32

namespace zorvane::platform {

Status ensure_owner_only_folder(const std::filesystem::path& folder, std::string_view what) {
  return win32::make_owner_only_folder(folder, what);
}

}  // namespace zorvane::platform
