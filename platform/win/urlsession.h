// stand-in: implements what our callers use, no more.
// The process's URL session as the browser control uses it: temporary
// namespace handlers per scheme, registered as class objects whose objects
// are pluggable protocols (a handler sees each request first and answers
// INET_E_USE_DEFAULT_PROTOCOLHANDLER to let the system serve it), and the URL
// cache, whose entries tests add and inspect. Thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "platform/win/com.h"
#include "platform/win/wintypes.h"

namespace win {

constexpr HRESULT E_PENDING = static_cast<HRESULT>(0x8000000Au);
constexpr HRESULT INET_E_USE_DEFAULT_PROTOCOLHANDLER = static_cast<HRESULT>(0x800C0011u);

inline constexpr char16_t IID_IInternetProtocolRoot[] = u"{79EAC9E3-BAF9-11CE-8C82-00AA004BA90B}";
inline constexpr char16_t IID_IInternetProtocol[] = u"{79EAC9E4-BAF9-11CE-8C82-00AA004BA90B}";
inline constexpr char16_t IID_IInternetProtocolSink[] = u"{79EAC9E5-BAF9-11CE-8C82-00AA004BA90B}";

struct PROTOCOLDATA {
  DWORD grfFlags;
  DWORD dwState;
  void* pData;
  ULONG cbData;
};

struct LARGE_INTEGER {
  int64_t QuadPart;
};
struct ULARGE_INTEGER {
  uint64_t QuadPart;
};

// What a protocol reports to the request that started it.
class IInternetProtocolSink : public IUnknown {
 public:
  virtual HRESULT Switch(PROTOCOLDATA* data) = 0;
  virtual HRESULT ReportProgress(ULONG status, std::u16string_view text) = 0;
  virtual HRESULT ReportData(DWORD flags, ULONG progress, ULONG progress_max) = 0;
  virtual HRESULT ReportResult(HRESULT result, DWORD error, std::u16string_view text) = 0;

 protected:
  ~IInternetProtocolSink() = default;
};

// The request's binding details; nothing of them is asked here.
class IInternetBindInfo : public IUnknown {
 protected:
  ~IInternetBindInfo() = default;
};

class IInternetProtocolRoot : public IUnknown {
 public:
  virtual HRESULT Start(std::u16string_view url, IInternetProtocolSink* sink,
                        IInternetBindInfo* bind_info, DWORD flags, uintptr_t reserved) = 0;
  virtual HRESULT Continue(PROTOCOLDATA* data) = 0;
  virtual HRESULT Abort(HRESULT reason, DWORD options) = 0;
  virtual HRESULT Terminate(DWORD options) = 0;
  virtual HRESULT Suspend() = 0;
  virtual HRESULT Resume() = 0;

 protected:
  ~IInternetProtocolRoot() = default;
};

class IInternetProtocol : public IInternetProtocolRoot {
 public:
  virtual HRESULT Read(void* buffer, ULONG size, ULONG* read) = 0;
  virtual HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* new_position) = 0;
  virtual HRESULT LockRequest(DWORD options) = 0;
  virtual HRESULT UnlockRequest() = 0;

 protected:
  ~IInternetProtocol() = default;
};

// The session holds a reference to each registered class object until its
// names are unregistered.
class IInternetSession : public IUnknown {
 public:
  virtual HRESULT RegisterNameSpace(IClassFactory* factory, const std::u16string& clsid,
                                    std::u16string_view name, ULONG pattern_count,
                                    const std::u16string_view* patterns, DWORD reserved) = 0;
  virtual HRESULT UnregisterNameSpace(IClassFactory* factory, std::u16string_view name) = 0;

 protected:
  ~IInternetSession() = default;
};

// The process's session (the caller gets a reference); mode and reserved 0.
HRESULT CoInternetGetSession(DWORD mode, IInternetSession** session, DWORD reserved);

// Whether a temporary handler is registered for the scheme.
bool IsNameSpaceRegistered(std::u16string_view scheme);
// A request as the browser control makes it: a protocol object of the
// scheme's handler is started first (and released); without a handler, or
// when none can be made, the system's own protocol serves it.
HRESULT StartUrlRequest(std::u16string_view url);

void AddUrlCacheEntry(std::u16string_view url);
BOOL DeleteUrlCacheEntryW(std::u16string_view url);
bool UrlCacheHasEntry(std::u16string_view url);

}  // namespace win
