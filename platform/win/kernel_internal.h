// stand-in: implements what our callers use, no more.
// Inside the layer only: access tokens are kernel objects (one handle table,
// ended by CloseHandle) whose contents security.cc decides. Thread-safe.
#pragma once

#include "platform/win/wintypes.h"

namespace win {

struct TokenState {
  bool impersonation = false;  // else a primary token
  int level = 0;               // of an impersonation token
  DWORD access = 0;            // rights the handle was opened with
  bool admin = false;          // the user belongs to the administrators
};

HANDLE AddToken(const TokenState& token);
// False when handle names no token.
bool FindToken(HANDLE handle, TokenState* token);

}  // namespace win
