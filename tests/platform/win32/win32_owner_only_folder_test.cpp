/*
 * Tests the check for a private folder on security descriptors built from text, without touching
 * the disk, and then the function that creates such a folder or refuses an existing one. The
 * second test works in a temporary folder: it creates, repeats, reads the owner back, and then
 * offers a folder open to everyone and a plain file.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/owner_only_folder.hpp"
#include "platform/win32/user_security.hpp"
// windows.h first: the security headers build on its types.
#include <aclapi.h>
#include <sddl.h>

#include <string>

#include "platform/win32/wide_temp_folder.hpp"
#include "platform/win32/wide_text.hpp"

namespace zorvane::platform::win32 {
namespace {

// Owns the descriptor that the conversion allocates. If the conversion fails, raw stays null,
// which LocalFree accepts. It must not be copied, since both copies would free the same block.
struct Descriptor {
  PSECURITY_DESCRIPTOR raw = nullptr;
  explicit Descriptor(const std::wstring& sddl) {
    EXPECT_NE(
        ::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &raw, nullptr),
        0);
  }
  ~Descriptor() { ::LocalFree(raw); }
};

TEST(Win32OwnerOnlyFolder, TheCheckLetsInOnlyTheUserTheSystemAndTheAdministrators) {
  const std::wstring me = current_user_sid().value();
  const std::wstring owner = L"O:" + me;
  struct Case {
    std::wstring sddl;
    bool owner_only;
  };
  // In an entry, A allows and D denies; WD is Everyone and BU the built-in Users group. The third
  // case stays true because a deny entry for Everyone grants nobody anything.
  const Case cases[] = {
      {owner + L"D:P(A;OICI;FA;;;" + me + L")", true},
      {owner + L"D:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;" + me + L")", true},
      {owner + L"D:(D;;FA;;;WD)(A;;FA;;;" + me + L")", true},
      // Another SID may read, or only what is made inside inherits its grant.
      {owner + L"D:(A;;FA;;;" + me + L")(A;;FR;;;WD)", false},
      {owner + L"D:(A;;FA;;;" + me + L")(A;OICIIO;FA;;;BU)", false},
      // Someone else's folder, and a folder without a DACL (open to all).
      {L"O:BUD:P(A;OICI;FA;;;" + me + L")", false},
      {owner, false},
  };
  for (const auto& c : cases) {
    Descriptor descriptor(c.sddl);
    EXPECT_EQ(is_owner_only(descriptor.raw, me), c.owner_only) << narrow(c.sddl);
  }
}

TEST(Win32OwnerOnlyFolder, MakesTheFolderForTheUserAndRefusesOneOthersCanUse) {
  zorvane::testing::WideTempFolder temp;
  const std::wstring me = current_user_sid().value();
  const auto folder = temp / L"Journal \u65e5\u5fd7";
  ASSERT_TRUE(ensure_owner_only_folder(folder, "The log folder"));
  // The second call meets the folder the first one made and must accept it.
  ASSERT_TRUE(ensure_owner_only_folder(folder, "The log folder"));
  // Wine rewrites the DACL it is given, so only the owner is read back here.
  PSID owner = nullptr;
  // The owner SID points into this block, so it is freed only after the SID has been turned into
  // text.
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_EQ(::GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                                    nullptr, nullptr, nullptr, &descriptor),
            ERROR_SUCCESS);
  wchar_t* owner_text = nullptr;
  ASSERT_NE(::ConvertSidToStringSidW(owner, &owner_text), 0);
  EXPECT_EQ(std::wstring(owner_text), me);
  ::LocalFree(owner_text);
  ::LocalFree(descriptor);

  const auto open = temp / L"open";
  // The P keeps out inherited entries, which leaves the grant to Everyone as the sole entry.
  Descriptor everyone(L"D:P(A;OICI;FA;;;WD)");
  SECURITY_ATTRIBUTES attributes{sizeof attributes, everyone.raw, FALSE};
  ASSERT_NE(::CreateDirectoryW(open.c_str(), &attributes), 0);
  auto refused = ensure_owner_only_folder(open, "The log folder");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("is not a private folder of this user"), std::string::npos)
      << refused.error();

  const auto file = temp / L"file";
  ::CloseHandle(::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
  // Something existing at the path is not enough: a plain file is refused too.
  EXPECT_FALSE(ensure_owner_only_folder(file, "The log folder"));
}

}  // namespace
}  // namespace zorvane::platform::win32
