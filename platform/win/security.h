// stand-in: implements what our callers use, no more.
// Security identifiers, access tokens, security descriptors with their
// allowed-access lists, access checks and group membership, as far as the
// administrator test needs them. A token holds the user's groups: everyone,
// the users alias and, when the user is an administrator, the administrators
// alias. Tokens are kernel objects (CloseHandle ends them). Thread-safe; bad
// arguments answer FALSE with GetLastError set, never a crash.
#pragma once

#include <optional>
#include <vector>

#include "platform/win/wintypes.h"

namespace win {

constexpr LONG ERROR_NO_TOKEN = 1008;
constexpr LONG ERROR_UNKNOWN_REVISION = 1305;
constexpr LONG ERROR_NO_IMPERSONATION_TOKEN = 1309;
constexpr LONG ERROR_INVALID_ACL = 1336;
constexpr LONG ERROR_INVALID_SID = 1337;
constexpr LONG ERROR_INVALID_SECURITY_DESCR = 1338;
constexpr LONG ERROR_BAD_IMPERSONATION_LEVEL = 1346;
constexpr LONG ERROR_GENERIC_NOT_MAPPED = 1360;

// ---- security identifiers -------------------------------------------------
struct SID_IDENTIFIER_AUTHORITY {
  BYTE Value[6];
};
constexpr SID_IDENTIFIER_AUTHORITY SECURITY_WORLD_SID_AUTHORITY = {{0, 0, 0, 0, 0, 1}};
constexpr SID_IDENTIFIER_AUTHORITY SECURITY_NT_AUTHORITY = {{0, 0, 0, 0, 0, 5}};
constexpr DWORD SECURITY_WORLD_RID = 0;
constexpr DWORD SECURITY_BUILTIN_DOMAIN_RID = 0x20;
constexpr DWORD DOMAIN_ALIAS_RID_ADMINS = 0x220;
constexpr DWORD DOMAIN_ALIAS_RID_USERS = 0x221;

// Made by AllocateAndInitializeSid and given back with FreeSid; callers do
// not look inside.
struct SID {
  SID_IDENTIFIER_AUTHORITY authority;
  BYTE count;
  DWORD sub_authority[8];
};
using PSID = SID*;

// count is 1 to 8; the sub-authorities past count are ignored.
BOOL AllocateAndInitializeSid(const SID_IDENTIFIER_AUTHORITY* authority, BYTE count, DWORD s0,
                              DWORD s1, DWORD s2, DWORD s3, DWORD s4, DWORD s5, DWORD s6,
                              DWORD s7, PSID* sid);
// Answers null, as the system does.
void* FreeSid(PSID sid);
BOOL EqualSid(const SID* a, const SID* b);

// ---- access tokens --------------------------------------------------------
constexpr DWORD TOKEN_DUPLICATE = 0x0002;
constexpr DWORD TOKEN_IMPERSONATE = 0x0004;
constexpr DWORD TOKEN_QUERY = 0x0008;
enum SECURITY_IMPERSONATION_LEVEL {
  SecurityAnonymous = 0,
  SecurityIdentification = 1,
  SecurityImpersonation = 2,
  SecurityDelegation = 3,
};

// Pseudo handles of the caller's own process and thread; only these name a
// process or thread here. Closing them is not needed.
HANDLE GetCurrentProcess();
HANDLE GetCurrentThread();

// The process's primary token, with the rights asked for.
BOOL OpenProcessToken(HANDLE process, DWORD access, HANDLE* token);
// The thread's impersonation token; FALSE with ERROR_NO_TOKEN when the thread
// impersonates nobody.
BOOL OpenThreadToken(HANDLE thread, DWORD access, BOOL open_as_self, HANDLE* token);
// An impersonation token of the given level from a token opened with
// TOKEN_DUPLICATE; the new handle has TOKEN_IMPERSONATE and TOKEN_QUERY.
BOOL DuplicateToken(HANDLE existing, SECURITY_IMPERSONATION_LEVEL level, HANDLE* duplicate);

// Whether sid is among the token's groups. token 0 is the caller's own (the
// thread's impersonation token, else the process's); any other token must be
// an impersonation token opened with TOKEN_QUERY.
BOOL CheckTokenMembership(HANDLE token, const SID* sid, BOOL* is_member);

// ---- security descriptors and access checks ------------------------------
constexpr DWORD SECURITY_DESCRIPTOR_REVISION = 1;
constexpr DWORD ACL_REVISION = 2;
constexpr DWORD GENERIC_ALL = 0x10000000u;
constexpr DWORD GENERIC_EXECUTE = 0x20000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD GENERIC_READ = 0x80000000u;

struct ACCESS_ALLOWED_ACE {
  DWORD mask;
  SID sid;  // a copy: the list does not depend on the caller's SID
};
// Access-allowed entries in the order they were added. The entries live in
// the object, so no size is given.
struct ACL {
  DWORD revision = 0;  // 0 until InitializeAcl
  std::vector<ACCESS_ALLOWED_ACE> entries;
};
BOOL InitializeAcl(ACL* acl, DWORD revision);
BOOL AddAccessAllowedAce(ACL* acl, DWORD revision, DWORD mask, const SID* sid);

// An absolute descriptor: owner, group and list are the caller's and must
// outlive its use.
struct SECURITY_DESCRIPTOR {
  DWORD revision = 0;  // 0 until InitializeSecurityDescriptor
  const SID* owner = nullptr;
  const SID* group = nullptr;
  bool dacl_present = false;
  const ACL* dacl = nullptr;
};
BOOL InitializeSecurityDescriptor(SECURITY_DESCRIPTOR* descriptor, DWORD revision);
BOOL SetSecurityDescriptorOwner(SECURITY_DESCRIPTOR* descriptor, const SID* owner,
                                BOOL defaulted);
BOOL SetSecurityDescriptorGroup(SECURITY_DESCRIPTOR* descriptor, const SID* group,
                                BOOL defaulted);
BOOL SetSecurityDescriptorDacl(SECURITY_DESCRIPTOR* descriptor, BOOL present, const ACL* dacl,
                               BOOL defaulted);

struct GENERIC_MAPPING {
  DWORD GenericRead;
  DWORD GenericWrite;
  DWORD GenericExecute;
  DWORD GenericAll;
};

// Checks the desired rights of an impersonation token (level identification
// or above, opened with TOKEN_QUERY) against the descriptor, which needs an
// owner and a group. Generic rights in the list's entries are mapped through
// mapping; desired must hold none. No privileges are modelled, so the
// system's privilege-set arguments are left out. Answers TRUE when the check
// ran: status tells whether every desired right is granted (granted is then
// desired, else 0 with ERROR_ACCESS_DENIED); a missing list grants all.
BOOL AccessCheck(const SECURITY_DESCRIPTOR* descriptor, HANDLE token, DWORD desired,
                 const GENERIC_MAPPING* mapping, DWORD* granted, BOOL* status);

// ---- the shell's administrator tests --------------------------------------
// Whether the caller's own token (as CheckTokenMembership with token 0)
// holds the administrators alias, or the built-in alias rid.
BOOL IsUserAnAdmin();
BOOL SHTestTokenMembership(HANDLE token, ULONG rid);

// For tests: whether the user is an administrator (in the process's token,
// effective user id 0 until set), and an impersonation token for the
// calling thread in which the user is, or is not, one (nullopt: the thread
// impersonates nobody).
void SetUserIsAdmin(bool admin);
void SetThreadUserIsAdmin(std::optional<bool> admin);

}  // namespace win
