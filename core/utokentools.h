// The administrator test shared by the plug-in library and the container. It
// asks the first way the system offers: the shell's IsUserAnAdmin, else its
// SHTestTokenMembership, else CheckTokenMembership with the built-in
// Administrators group, and on systems with none of these an access check
// against a descriptor that grants only that group. The entry points that
// older systems lack are looked up once per TAdminTest, at its first use,
// safely from any thread; any failure answers false.
#pragma once

#include <mutex>

#include "platform/win/security.h"

namespace cv {

class TAdminTest {
 public:
  bool IsUserAdmin();

 private:
  void LookUp();

  std::once_flag looked_up_;
  win::BOOL (*is_user_an_admin_)() = nullptr;
  win::BOOL (*test_token_membership_)(win::HANDLE, win::ULONG) = nullptr;
  win::BOOL (*check_token_membership_)(win::HANDLE, const win::SID*, win::BOOL*) = nullptr;
};

// Through the process's one TAdminTest.
bool IsUserAdmin();

}  // namespace cv
