// The namespace handler for "http" and "https" that the container registers
// in its own URL session while the Flash fix is on. It never serves a
// request: for a ".swf" file requested while the most recently finished page
// matches a Flash-fix pattern it deletes the file's URL cache entry, and it
// always lets the system's own handler do the work. Main thread only.
#pragma once

#include <string>
#include <string_view>

#include "platform/win/wintypes.h"

namespace cv {

class Tsitewarden;

// The text after the last "/", cut before the first "?" (empty without "/").
std::string LastUrlSegment(std::string_view url);

class TCorvessaNSHandler {
 public:
  // IInternetProtocol::Start: always INET_E_USE_DEFAULT_PROTOCOLHANDLER.
  win::HRESULT Start(std::u16string_view url);
  win::HRESULT Continue() { return 0; }
  win::HRESULT Terminate();
  win::HRESULT LockRequest() { return 0; }
  win::HRESULT UnlockRequest() { return 0; }
};

// Process-wide state the handler reads.
struct TNSHandlerState {
  bool flashfix_enable = false;
  std::u16string last_finished_page;  // set by the pages while the fix is on
  const Tsitewarden* patterns = nullptr;
};
TNSHandlerState& NSHandlerState();

// At unit start: makes the handler's class object available unless the
// first command-line argument is "newrendering". Answers whether it did.
bool RegisterNSHandlerFactory();
// Unit end: the class object goes (the handler is unregistered first).
void RevokeNSHandlerFactory();
// Registers (once) or unregisters the handler for "http" and "https";
// without a class object nothing is registered.
void SetNamespaceHandler(bool enable);
bool NamespaceHandlerRegistered();

}  // namespace cv
