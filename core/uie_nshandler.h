// The namespace handler for "http" and "https" that the container registers
// in its own URL session while the Flash fix is on. It never serves a
// request: for a ".swf" file requested while the most recently finished page
// matches a Flash-fix pattern it deletes the file's URL cache entry, and it
// always lets the system's own handler do the work. Main thread only.
#pragma once

#include <string>
#include <string_view>

#include "platform/win/com.h"
#include "platform/win/urlsession.h"
#include "platform/win/wintypes.h"

namespace cv {

class Tsitewarden;

inline constexpr char16_t kNSHandlerClassId[] = u"{8E4A2C71-3B9D-4F06-A5E8-71C0D2B94F3A}";
inline constexpr char16_t kNSHandlerClassName[] = u"CorvessaNSHandler";

// The text after the last "/", cut before the first "?" (empty without "/").
std::string LastUrlSegment(std::string_view url);

// A pluggable protocol object. Start declines every request, so the stream,
// sink and expected size are never filled by the handler itself; Read and
// Terminate work on whatever they hold.
class TCorvessaNSHandler final : public win::IInternetProtocol,
                                 public win::TRefCount<TCorvessaNSHandler> {
 public:
  win::HRESULT QueryInterface(std::u16string_view iid, void** out) override;
  win::ULONG AddRef() override { return AddRefCount(); }
  win::ULONG Release() override { return ReleaseCount(); }

  // Always INET_E_USE_DEFAULT_PROTOCOLHANDLER.
  win::HRESULT Start(std::u16string_view url, win::IInternetProtocolSink* sink,
                     win::IInternetBindInfo* bind_info, win::DWORD flags,
                     uintptr_t reserved) override;
  win::HRESULT Continue(win::PROTOCOLDATA*) override { return win::S_OK; }
  win::HRESULT Abort(win::HRESULT, win::DWORD) override { return win::E_NOTIMPL; }
  // Releases the held stream and sink.
  win::HRESULT Terminate(win::DWORD options) override;
  win::HRESULT Suspend() override { return win::E_NOTIMPL; }
  win::HRESULT Resume() override { return win::E_NOTIMPL; }
  // Reads from the held stream and counts: S_FALSE once the count equals
  // the expected size, else E_PENDING.
  win::HRESULT Read(void* buffer, win::ULONG size, win::ULONG* read) override;
  win::HRESULT Seek(win::LARGE_INTEGER, win::DWORD, win::ULARGE_INTEGER*) override {
    return win::E_NOTIMPL;
  }
  win::HRESULT LockRequest(win::DWORD) override { return win::S_OK; }
  win::HRESULT UnlockRequest() override { return win::S_OK; }

  win::ComPtr<win::IStream> Stream;
  win::ComPtr<win::IInternetProtocolSink> ProtSink;
  win::ULONG ReadCount = 0;
  win::ULONG ExpectedSize = 0;
};

// Process-wide state the handler reads.
struct TNSHandlerState {
  bool flashfix_enable = false;
  std::u16string last_finished_page;  // set by the pages while the fix is on
  const Tsitewarden* patterns = nullptr;
};
TNSHandlerState& NSHandlerState();

// At unit start: creates the handler's class object (multi-instance,
// apartment threading) unless the first command-line argument is
// "newrendering". Answers whether one exists afterwards.
bool RegisterNSHandlerFactory();
// The class object while it exists, else nullptr.
win::TComObjectFactory* NSHandlerFactory();
// Unit end: the class object goes (the handler is unregistered first).
void RevokeNSHandlerFactory();
// Registers (once) or unregisters the handler for "http" and "https";
// without a class object nothing is registered.
void SetNamespaceHandler(bool enable);
bool NamespaceHandlerRegistered();

}  // namespace cv
