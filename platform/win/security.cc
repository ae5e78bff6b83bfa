/*
 * Answers token, SID and access questions from one fact, whether the user is an administrator.
 * That fact comes from a per-thread override if there is one, else from a process-wide setting,
 * else from the effective user id. Opening or duplicating a token records it with the token's
 * rights and level through AddToken, and later checks read it back through FindToken. AccessCheck
 * joins such a token with a descriptor the caller has built, adding up the rights of the entries
 * whose SID the token holds. Failing calls return FALSE with the reason in the last error.
 */
#include "platform/win/security.h"

#include <unistd.h>

#include <mutex>

#include "platform/win/kernel_internal.h"
#include "platform/win/window.h"

namespace win {
namespace {

// Fixed values, -1 and -2 as on Windows. The two Open calls recognise them by comparison and
// accept no other handle.
constexpr HANDLE kCurrentProcess = ~static_cast<HANDLE>(0);
constexpr HANDLE kCurrentThread = ~static_cast<HANDLE>(1);
constexpr DWORD kGenericRights = GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL;

std::mutex g_mu;
int g_admin = -1;  // -1: from the effective user id; guarded by g_mu
// Empty means the thread is not impersonating. Each thread has its own copy, so no lock is needed.
thread_local std::optional<bool> t_thread_admin;

BOOL Fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

// Takes g_mu, which is not recursive, so it must not be called with the lock held.
bool ProcessUserIsAdmin() {
  std::lock_guard<std::mutex> lock(g_mu);
  return g_admin < 0 ? ::geteuid() == 0 : g_admin != 0;
}

// The caller's own token: the thread's impersonation token, else the
// process's primary token.
bool OwnTokenIsAdmin() { return t_thread_admin ? *t_thread_admin : ProcessUserIsAdmin(); }

bool SameAuthority(const SID& sid, const SID_IDENTIFIER_AUTHORITY& authority) {
  for (int i = 0; i < 6; ++i)
    if (sid.authority.Value[i] != authority.Value[i]) return false;
  return true;
}

// A builtin alias has two parts, the builtin domain and the rid; Administrators is S-1-5-32-544.
// The count is compared too, so a longer SID with the same start does not match.
bool IsBuiltinAlias(const SID& sid, DWORD rid) {
  return SameAuthority(sid, SECURITY_NT_AUTHORITY) && sid.count == 2 &&
         sid.sub_authority[0] == SECURITY_BUILTIN_DOMAIN_RID && sid.sub_authority[1] == rid;
}

// The groups of a token: everyone, the users alias and, for an
// administrator, the administrators alias.
bool TokenHolds(bool admin, const SID& sid) {
  bool world = SameAuthority(sid, SECURITY_WORLD_SID_AUTHORITY) && sid.count == 1 &&
               sid.sub_authority[0] == SECURITY_WORLD_RID;
  return world || IsBuiltinAlias(sid, DOMAIN_ALIAS_RID_USERS) ||
         (admin && IsBuiltinAlias(sid, DOMAIN_ALIAS_RID_ADMINS));
}

// Eight is the number of sub authorities AllocateAndInitializeSid fills in. Checked before any
// loop that runs up to count.
bool ValidSid(const SID* sid) { return sid && sid->count >= 1 && sid->count <= 8; }

// The token a membership test or access check reads: 0 is the caller's own;
// another must be an impersonation token the caller may query.
BOOL QueryToken(HANDLE token, bool* admin) {
  if (!token) {
    *admin = OwnTokenIsAdmin();
    return TRUE;
  }
  TokenState state;
  if (!FindToken(token, &state)) return Fail(ERROR_INVALID_HANDLE);
  // A token straight from OpenProcessToken is a primary one and stops here; it has to go through
  // DuplicateToken first. On failure *admin is left as it was.
  if (!state.impersonation) return Fail(ERROR_NO_IMPERSONATION_TOKEN);
  if (!(state.access & TOKEN_QUERY)) return Fail(ERROR_ACCESS_DENIED);
  *admin = state.admin;
  return TRUE;
}

// Replaces the generic bits with the rights they stand for and keeps the others. With GenericRead
// 0x20, GENERIC_READ | 0x1 becomes 0x21.
DWORD MapGeneric(DWORD mask, const GENERIC_MAPPING& mapping) {
  DWORD out = mask & ~kGenericRights;
  if (mask & GENERIC_READ) out |= mapping.GenericRead;
  if (mask & GENERIC_WRITE) out |= mapping.GenericWrite;
  if (mask & GENERIC_EXECUTE) out |= mapping.GenericExecute;
  if (mask & GENERIC_ALL) out |= mapping.GenericAll;
  return out;
}

}  // namespace

BOOL AllocateAndInitializeSid(const SID_IDENTIFIER_AUTHORITY* authority, BYTE count, DWORD s0,
                              DWORD s1, DWORD s2, DWORD s3, DWORD s4, DWORD s5, DWORD s6,
                              DWORD s7, PSID* sid) {
  // All eight numbers are stored whatever the count, but comparisons stop at count. The SID is
  // allocated with new, and the caller releases it with FreeSid.
  if (!authority || !sid || count < 1 || count > 8) return Fail(ERROR_INVALID_PARAMETER);
  *sid = new SID{*authority, count, {s0, s1, s2, s3, s4, s5, s6, s7}};
  return TRUE;
}

void* FreeSid(PSID sid) {
  delete sid;
  return nullptr;
}

// FALSE has two meanings: the SIDs differ, which leaves the last error alone, or one is invalid,
// which sets ERROR_INVALID_SID.
BOOL EqualSid(const SID* a, const SID* b) {
  if (!ValidSid(a) || !ValidSid(b)) return Fail(ERROR_INVALID_SID);
  if (!SameAuthority(*a, b->authority) || a->count != b->count) return FALSE;
  for (int i = 0; i < a->count; ++i)
    if (a->sub_authority[i] != b->sub_authority[i]) return FALSE;
  return TRUE;
}

HANDLE GetCurrentProcess() { return kCurrentProcess; }
HANDLE GetCurrentThread() { return kCurrentThread; }

// Reads the process's setting even while the thread impersonates. The administrator flag is taken
// at this moment, not when the token is used.
BOOL OpenProcessToken(HANDLE process, DWORD access, HANDLE* token) {
  if (!token) return Fail(ERROR_INVALID_PARAMETER);
  if (process != kCurrentProcess) return Fail(ERROR_INVALID_HANDLE);
  *token = AddToken({false, 0, access, ProcessUserIsAdmin()});
  return TRUE;
}

BOOL OpenThreadToken(HANDLE thread, DWORD access, BOOL, HANDLE* token) {
  if (!token) return Fail(ERROR_INVALID_PARAMETER);
  if (thread != kCurrentThread) return Fail(ERROR_INVALID_HANDLE);
  // ERROR_NO_TOKEN tells the caller that the thread has no token of its own, so that it can turn
  // to OpenProcessToken.
  if (!t_thread_admin) return Fail(ERROR_NO_TOKEN);
  *token = AddToken({true, SecurityImpersonation, access, *t_thread_admin});
  return TRUE;
}

// The result is an impersonation token whatever the source was. It carries the rights to
// impersonate and query but not TOKEN_DUPLICATE, so the copy cannot be duplicated again.
BOOL DuplicateToken(HANDLE existing, SECURITY_IMPERSONATION_LEVEL level, HANDLE* duplicate) {
  if (!duplicate || level < SecurityAnonymous || level > SecurityDelegation)
    return Fail(ERROR_INVALID_PARAMETER);
  TokenState state;
  if (!FindToken(existing, &state)) return Fail(ERROR_INVALID_HANDLE);
  if (!(state.access & TOKEN_DUPLICATE)) return Fail(ERROR_ACCESS_DENIED);
  // An impersonation token cannot be raised above its own level.
  if (state.impersonation && level > state.level) return Fail(ERROR_BAD_IMPERSONATION_LEVEL);
  *duplicate = AddToken({true, level, TOKEN_IMPERSONATE | TOKEN_QUERY, state.admin});
  return TRUE;
}

// The return value says whether the test could be made; the answer itself is in *is_member, which
// a failure leaves unchanged.
BOOL CheckTokenMembership(HANDLE token, const SID* sid, BOOL* is_member) {
  if (!is_member) return Fail(ERROR_INVALID_PARAMETER);
  if (!ValidSid(sid)) return Fail(ERROR_INVALID_SID);
  bool admin = false;
  if (!QueryToken(token, &admin)) return FALSE;
  *is_member = TokenHolds(admin, *sid) ? TRUE : FALSE;
  return TRUE;
}

BOOL InitializeAcl(ACL* acl, DWORD revision) {
  if (!acl || revision != ACL_REVISION) return Fail(ERROR_INVALID_PARAMETER);
  acl->revision = revision;
  acl->entries.clear();
  return TRUE;
}

// The entry holds a copy of the SID, so the caller may free its own afterwards.
BOOL AddAccessAllowedAce(ACL* acl, DWORD revision, DWORD mask, const SID* sid) {
  if (!acl || acl->revision != ACL_REVISION) return Fail(ERROR_INVALID_ACL);
  if (revision != ACL_REVISION) return Fail(ERROR_UNKNOWN_REVISION);
  if (!ValidSid(sid)) return Fail(ERROR_INVALID_SID);
  acl->entries.push_back({mask, *sid});
  return TRUE;
}

// Has to come before the setters, which check the revision stored here. Calling it again drops the
// owner, group and DACL set earlier.
BOOL InitializeSecurityDescriptor(SECURITY_DESCRIPTOR* descriptor, DWORD revision) {
  if (!descriptor) return Fail(ERROR_INVALID_PARAMETER);
  if (revision != SECURITY_DESCRIPTOR_REVISION) return Fail(ERROR_UNKNOWN_REVISION);
  *descriptor = SECURITY_DESCRIPTOR{};
  descriptor->revision = revision;
  return TRUE;
}

BOOL SetSecurityDescriptorOwner(SECURITY_DESCRIPTOR* descriptor, const SID* owner, BOOL) {
  if (!descriptor || descriptor->revision != SECURITY_DESCRIPTOR_REVISION)
    return Fail(ERROR_INVALID_SECURITY_DESCR);
  // Keeps the pointer, not a copy, so the SID must outlive the descriptor's use. Null is accepted
  // here but makes AccessCheck fail.
  descriptor->owner = owner;
  return TRUE;
}

BOOL SetSecurityDescriptorGroup(SECURITY_DESCRIPTOR* descriptor, const SID* group, BOOL) {
  if (!descriptor || descriptor->revision != SECURITY_DESCRIPTOR_REVISION)
    return Fail(ERROR_INVALID_SECURITY_DESCR);
  descriptor->group = group;
  return TRUE;
}

BOOL SetSecurityDescriptorDacl(SECURITY_DESCRIPTOR* descriptor, BOOL present, const ACL* dacl,
                               BOOL) {
  if (!descriptor || descriptor->revision != SECURITY_DESCRIPTOR_REVISION)
    return Fail(ERROR_INVALID_SECURITY_DESCR);
  // Three cases follow from these two fields: no DACL or a null one allows everything, while a
  // DACL without entries allows nothing.
  descriptor->dacl_present = present != FALSE;
  descriptor->dacl = present ? dacl : nullptr;
  return TRUE;
}

// TRUE means the check was carried out, not that access was given; the verdict is in *status and
// *granted. A denial returns TRUE as well, with ERROR_ACCESS_DENIED as the last error.
BOOL AccessCheck(const SECURITY_DESCRIPTOR* descriptor, HANDLE token, DWORD desired,
                 const GENERIC_MAPPING* mapping, DWORD* granted, BOOL* status) {
  if (!mapping || !granted || !status) return Fail(ERROR_INVALID_PARAMETER);
  if (!descriptor || descriptor->revision != SECURITY_DESCRIPTOR_REVISION ||
      !ValidSid(descriptor->owner) || !ValidSid(descriptor->group))
    return Fail(ERROR_INVALID_SECURITY_DESCR);
  if (descriptor->dacl && descriptor->dacl->revision != ACL_REVISION)
    return Fail(ERROR_INVALID_ACL);
  TokenState state;
  if (!FindToken(token, &state)) return Fail(ERROR_INVALID_HANDLE);
  if (!state.impersonation) return Fail(ERROR_NO_IMPERSONATION_TOKEN);
  if (state.level < SecurityIdentification) return Fail(ERROR_BAD_IMPERSONATION_LEVEL);
  if (!(state.access & TOKEN_QUERY)) return Fail(ERROR_ACCESS_DENIED);
  // Generic bits are mapped in the entries but not in the request, so the caller must map them
  // beforehand.
  if (desired & kGenericRights) return Fail(ERROR_GENERIC_NOT_MAPPED);
  DWORD allowed = ~static_cast<DWORD>(0);
  if (descriptor->dacl_present && descriptor->dacl) {
    allowed = 0;
    // Rights add up over the entries. If users get 0x1 and administrators 0x2, a request for 0x3
    // succeeds for an administrator and fails for others, who reach 0x1.
    for (const ACCESS_ALLOWED_ACE& entry : descriptor->dacl->entries)
      if (TokenHolds(state.admin, entry.sid)) allowed |= MapGeneric(entry.mask, *mapping);
  }
  // All or nothing: a partial match grants 0, and so does a request for no rights.
  bool ok = desired != 0 && (allowed & desired) == desired;
  *granted = ok ? desired : 0;
  *status = ok ? TRUE : FALSE;
  if (!ok) SetLastError(ERROR_ACCESS_DENIED);
  return TRUE;
}

BOOL IsUserAnAdmin() { return OwnTokenIsAdmin() ? TRUE : FALSE; }

// FALSE can mean not a member or an unusable token; the last error is set just in the second case.
BOOL SHTestTokenMembership(HANDLE token, ULONG rid) {
  bool admin = false;
  if (!QueryToken(token, &admin)) return FALSE;
  SID alias{SECURITY_NT_AUTHORITY, 2, {SECURITY_BUILTIN_DOMAIN_RID, rid}};
  return TokenHolds(admin, alias) ? TRUE : FALSE;
}

// Replaces the effective user id as the source from now on. Tokens opened earlier keep the flag
// they were given.
void SetUserIsAdmin(bool admin) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_admin = admin ? 1 : 0;
}

// Affects the calling thread alone; an empty optional ends the override and brings back the
// process's answer.
void SetThreadUserIsAdmin(std::optional<bool> admin) { t_thread_admin = admin; }

}  // namespace win
