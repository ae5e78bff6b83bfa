#include "platform/win/security.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/win/com.h"
#include "platform/win/kernel.h"
#include "platform/win/modules.h"
#include "platform/win/window.h"

namespace win {
namespace {

class SecurityTest : public ::testing::Test {
 protected:
  void SetUp() override { was_admin_ = IsUserAnAdmin() != FALSE; }
  void TearDown() override {
    SetUserIsAdmin(was_admin_);
    SetThreadUserIsAdmin(std::nullopt);
    RestoreEntryPoints();
    if (admins_) FreeSid(admins_);
    if (users_) FreeSid(users_);
  }
  void MakeSids() {
    ASSERT_TRUE(AllocateAndInitializeSid(&SECURITY_NT_AUTHORITY, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                         DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &admins_));
    ASSERT_TRUE(AllocateAndInitializeSid(&SECURITY_NT_AUTHORITY, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                         DOMAIN_ALIAS_RID_USERS, 0, 0, 0, 0, 0, 0, &users_));
  }
  // An impersonation token of the process, as the administrator test takes it.
  HANDLE ImpersonationToken() {
    HANDLE process = 0, token = 0;
    EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &process));
    EXPECT_TRUE(DuplicateToken(process, SecurityImpersonation, &token));
    CloseHandle(process);
    return token;
  }

  bool was_admin_ = false;
  PSID admins_ = nullptr;
  PSID users_ = nullptr;
};

TEST_F(SecurityTest, EntryPointsAreFoundInTheirModuleAndCanBeHiddenOrReplaced) {
  EXPECT_EQ(LoadLibraryW(u"kernel99.dll"), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  HMODULE shell = LoadLibraryW(u"SHELL32.DLL");
  HMODULE advapi = LoadLibraryW(u"advapi32");
  ASSERT_NE(shell, 0u);
  ASSERT_NE(advapi, 0u);
  EXPECT_NE(shell, advapi);
  EXPECT_EQ(LoadLibraryW(u"shell32"), shell);

  EXPECT_EQ(GetProcAddress(shell, "IsUserAnAdmin"), reinterpret_cast<FARPROC>(&IsUserAnAdmin));
  EXPECT_EQ(GetProcAddress(advapi, "CheckTokenMembership"),
            reinterpret_cast<FARPROC>(&CheckTokenMembership));
  HMODULE oleacc = LoadLibraryW(u"Oleacc.dll");
  ASSERT_NE(oleacc, 0u);
  EXPECT_NE(oleacc, shell);
  EXPECT_NE(oleacc, advapi);
  EXPECT_EQ(GetProcAddress(oleacc, "ObjectFromLresult"),
            reinterpret_cast<FARPROC>(&ObjectFromLresult));
  EXPECT_EQ(GetProcAddress(oleacc, "IsUserAnAdmin"), nullptr);
  EXPECT_EQ(GetProcAddress(shell, "CheckTokenMembership"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_EQ(GetProcAddress(0x1234, "IsUserAnAdmin"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  unsigned before = EntryPointLookups("SHTestTokenMembership");
  ReplaceEntryPoint("SHTestTokenMembership", nullptr);
  EXPECT_EQ(GetProcAddress(shell, "SHTestTokenMembership"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  FARPROC other = reinterpret_cast<FARPROC>(&IsUserAnAdmin);
  ReplaceEntryPoint("SHTestTokenMembership", other);
  EXPECT_EQ(GetProcAddress(shell, "SHTestTokenMembership"), other);
  RestoreEntryPoints();
  EXPECT_EQ(GetProcAddress(shell, "SHTestTokenMembership"),
            reinterpret_cast<FARPROC>(&SHTestTokenMembership));
  EXPECT_EQ(EntryPointLookups("SHTestTokenMembership"), before + 3);
}

TEST_F(SecurityTest, MembershipFollowsTheThreadTokenElseTheProcessToken) {
  MakeSids();
  SetUserIsAdmin(false);
  BOOL member = TRUE;
  ASSERT_TRUE(CheckTokenMembership(0, admins_, &member));
  EXPECT_FALSE(member);
  ASSERT_TRUE(CheckTokenMembership(0, users_, &member));
  EXPECT_TRUE(member);
  EXPECT_FALSE(IsUserAnAdmin());
  EXPECT_TRUE(SHTestTokenMembership(0, DOMAIN_ALIAS_RID_USERS));

  HANDLE token = 0;
  EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_TOKEN));
  SetThreadUserIsAdmin(true);
  ASSERT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
  ASSERT_TRUE(CheckTokenMembership(token, admins_, &member));
  EXPECT_TRUE(member);
  EXPECT_TRUE(CloseHandle(token));
  EXPECT_FALSE(CloseHandle(token));
  EXPECT_TRUE(IsUserAnAdmin());
  EXPECT_TRUE(SHTestTokenMembership(0, DOMAIN_ALIAS_RID_ADMINS));

  // The process token is a primary token: membership and access checks want
  // an impersonation token, and duplicating needs TOKEN_DUPLICATE.
  HANDLE process = 0, duplicate = 0;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &process));
  EXPECT_FALSE(CheckTokenMembership(process, admins_, &member));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_IMPERSONATION_TOKEN));
  EXPECT_FALSE(DuplicateToken(process, SecurityImpersonation, &duplicate));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(process);
  duplicate = ImpersonationToken();
  ASSERT_TRUE(CheckTokenMembership(duplicate, admins_, &member));
  EXPECT_FALSE(member);  // the process's user, not the thread's
  CloseHandle(duplicate);
}

// Each row builds a descriptor owned by the administrators, with an optional
// list of one entry, and checks right 1 with a mapping of generic read to 1.
TEST_F(SecurityTest, AccessChecksGrantOnlyWhatTheListAllows) {
  MakeSids();
  enum Entry { kNoList, kEmptyList, kAdminsOne, kUsersOne, kAdminsGenericRead, kAdminsTwo };
  struct Row {
    const char* name;
    Entry entry;
    bool admin;
    bool owner;
    DWORD desired;
    BOOL ran;
    DWORD error;  // when the check did not run
    BOOL status;
  };
  const Row rows[] = {
      {"admin entry, admin", kAdminsOne, true, true, 1, TRUE, 0, TRUE},
      {"admin entry, user", kAdminsOne, false, true, 1, TRUE, 0, FALSE},
      {"users entry, user", kUsersOne, false, true, 1, TRUE, 0, TRUE},
      {"generic entry mapped", kAdminsGenericRead, true, true, 1, TRUE, 0, TRUE},
      {"entry of another right", kAdminsTwo, true, true, 1, TRUE, 0, FALSE},
      {"empty list", kEmptyList, true, true, 1, TRUE, 0, FALSE},
      {"no list grants all", kNoList, false, true, 1, TRUE, 0, TRUE},
      {"no owner", kAdminsOne, true, false, 1, FALSE, ERROR_INVALID_SECURITY_DESCR, FALSE},
      {"generic desired", kAdminsOne, true, true, GENERIC_READ, FALSE, ERROR_GENERIC_NOT_MAPPED,
       FALSE},
  };
  const GENERIC_MAPPING mapping{1, 2, 0, 3};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetUserIsAdmin(row.admin);
    ACL acl;
    ASSERT_TRUE(InitializeAcl(&acl, ACL_REVISION));
    if (row.entry != kNoList && row.entry != kEmptyList) {
      DWORD mask = row.entry == kAdminsTwo ? 2 : row.entry == kAdminsGenericRead ? GENERIC_READ : 1;
      ASSERT_TRUE(AddAccessAllowedAce(&acl, ACL_REVISION, mask, row.entry == kUsersOne ? users_ : admins_));
    }
    SECURITY_DESCRIPTOR descriptor;
    ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, row.entry != kNoList, &acl, FALSE));
    ASSERT_TRUE(SetSecurityDescriptorGroup(&descriptor, admins_, FALSE));
    ASSERT_TRUE(SetSecurityDescriptorOwner(&descriptor, row.owner ? admins_ : nullptr, FALSE));
    HANDLE token = ImpersonationToken();
    DWORD granted = 7;
    BOOL status = 7;
    EXPECT_EQ(AccessCheck(&descriptor, token, row.desired, &mapping, &granted, &status), row.ran);
    if (row.ran) {
      EXPECT_EQ(status, row.status);
      EXPECT_EQ(granted, row.status ? row.desired : 0u);
    } else {
      EXPECT_EQ(GetLastError(), row.error);
    }
    CloseHandle(token);
  }

  // The process's primary token is refused.
  SECURITY_DESCRIPTOR descriptor;
  ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
  SetSecurityDescriptorOwner(&descriptor, admins_, FALSE);
  SetSecurityDescriptorGroup(&descriptor, admins_, FALSE);
  HANDLE process = 0;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &process));
  DWORD granted = 0;
  BOOL status = FALSE;
  EXPECT_FALSE(AccessCheck(&descriptor, process, 1, &mapping, &granted, &status));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_IMPERSONATION_TOKEN));
  CloseHandle(process);
}

}  // namespace
}  // namespace win
