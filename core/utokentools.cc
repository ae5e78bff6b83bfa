#include "core/utokentools.h"

#include "platform/win/kernel.h"
#include "platform/win/modules.h"
#include "platform/win/window.h"

namespace cv {
namespace {

using namespace win;

// The one right of the descriptor the access check builds.
constexpr DWORD kAdminAccess = 1;

// Whether the caller's token may use a descriptor whose owner, group and only
// allowed entry are admins. AccessCheck needs an impersonation token: the
// thread's own, else a duplicate of the process's.
bool AdminByAccessCheck(const SID* admins) {
  HANDLE token = 0;
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) {
    if (GetLastError() != static_cast<DWORD>(ERROR_NO_TOKEN)) return false;
    HANDLE process = 0;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &process))
      return false;
    BOOL duplicated = DuplicateToken(process, SecurityImpersonation, &token);
    CloseHandle(process);
    if (!duplicated) return false;
  }
  ACL acl;
  SECURITY_DESCRIPTOR descriptor;
  bool built = InitializeAcl(&acl, ACL_REVISION) &&
               AddAccessAllowedAce(&acl, ACL_REVISION, kAdminAccess, admins) &&
               InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) &&
               SetSecurityDescriptorDacl(&descriptor, TRUE, &acl, FALSE) &&
               SetSecurityDescriptorGroup(&descriptor, admins, FALSE) &&
               SetSecurityDescriptorOwner(&descriptor, admins, FALSE);
  const GENERIC_MAPPING mapping{kAdminAccess, 0, 0, kAdminAccess};
  DWORD granted = 0;
  BOOL status = FALSE;
  bool member = built && AccessCheck(&descriptor, token, kAdminAccess, &mapping, &granted, &status) &&
                status && granted == kAdminAccess;
  CloseHandle(token);
  return member;
}

}  // namespace

void TAdminTest::LookUp() {
  // Both modules stay loaded for the process's life, so the entry points may
  // be kept.
  if (HMODULE shell = LoadLibraryW(u"shell32.dll")) {
    is_user_an_admin_ =
        reinterpret_cast<decltype(is_user_an_admin_)>(GetProcAddress(shell, "IsUserAnAdmin"));
    test_token_membership_ = reinterpret_cast<decltype(test_token_membership_)>(
        GetProcAddress(shell, "SHTestTokenMembership"));
  }
  if (HMODULE advapi = LoadLibraryW(u"advapi32.dll"))
    check_token_membership_ = reinterpret_cast<decltype(check_token_membership_)>(
        GetProcAddress(advapi, "CheckTokenMembership"));
}

bool TAdminTest::IsUserAdmin() {
  std::call_once(looked_up_, [this] { LookUp(); });
  if (is_user_an_admin_) return is_user_an_admin_() != FALSE;
  if (test_token_membership_) return test_token_membership_(0, DOMAIN_ALIAS_RID_ADMINS) != FALSE;
  PSID admins = nullptr;
  if (!AllocateAndInitializeSid(&SECURITY_NT_AUTHORITY, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &admins))
    return false;
  bool member = false;
  if (check_token_membership_) {
    BOOL is_member = FALSE;
    member = check_token_membership_(0, admins, &is_member) && is_member;
  } else {
    member = AdminByAccessCheck(admins);
  }
  FreeSid(admins);
  return member;
}

bool IsUserAdmin() {
  static TAdminTest test;
  return test.IsUserAdmin();
}

}  // namespace cv
