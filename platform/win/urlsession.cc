#include "platform/win/urlsession.h"

#include <map>
#include <mutex>
#include <set>

#include "platform/win/text.h"

namespace win {
namespace {

struct NameSpace {
  IClassFactory* factory;  // one reference
  std::u16string clsid;
};

std::mutex g_mu;
std::map<std::u16string, NameSpace> g_handlers PF_WIN_EARLY;  // guarded by g_mu, by scheme
std::set<std::u16string> g_cache PF_WIN_EARLY;                // guarded by g_mu

// The one session of the process; it lives as long as the process.
class TUrlSession final : public IInternetSession {
 public:
  HRESULT QueryInterface(std::u16string_view iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!SameTextW(iid, IID_IUnknown)) return E_NOINTERFACE;
    *out = static_cast<IInternetSession*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }

  HRESULT RegisterNameSpace(IClassFactory* factory, const std::u16string& clsid,
                            std::u16string_view name, ULONG pattern_count,
                            const std::u16string_view* patterns, DWORD reserved) override {
    (void)pattern_count, (void)patterns, (void)reserved;  // every address of the scheme
    if (!factory || name.empty()) return E_INVALIDARG;
    factory->AddRef();
    IClassFactory* replaced = nullptr;
    {
      std::lock_guard<std::mutex> lock(g_mu);
      NameSpace& ns = g_handlers[WideLower(name)];
      replaced = ns.factory;
      ns = NameSpace{factory, clsid};
    }
    if (replaced) replaced->Release();
    return S_OK;
  }

  HRESULT UnregisterNameSpace(IClassFactory* factory, std::u16string_view name) override {
    IClassFactory* gone = nullptr;
    {
      std::lock_guard<std::mutex> lock(g_mu);
      auto it = g_handlers.find(WideLower(name));
      if (it == g_handlers.end() || it->second.factory != factory) return S_FALSE;
      gone = it->second.factory;
      g_handlers.erase(it);
    }
    gone->Release();
    return S_OK;
  }
};

TUrlSession g_session PF_WIN_EARLY;

}  // namespace

HRESULT CoInternetGetSession(DWORD mode, IInternetSession** session, DWORD reserved) {
  if (!session) return E_POINTER;
  *session = nullptr;
  if (mode != 0 || reserved != 0) return E_INVALIDARG;
  g_session.AddRef();
  *session = &g_session;
  return S_OK;
}

bool IsNameSpaceRegistered(std::u16string_view scheme) {
  std::lock_guard<std::mutex> lock(g_mu);
  return g_handlers.count(WideLower(scheme)) != 0;
}

HRESULT StartUrlRequest(std::u16string_view url) {
  IClassFactory* factory = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    size_t colon = url.find(u':');
    auto it = colon == std::u16string_view::npos ? g_handlers.end()
                                                 : g_handlers.find(WideLower(url.substr(0, colon)));
    if (it != g_handlers.end()) {
      factory = it->second.factory;
      factory->AddRef();
    }
  }
  if (!factory) return INET_E_USE_DEFAULT_PROTOCOLHANDLER;
  ComPtr<IClassFactory> held(factory);
  ComPtr<IInternetProtocol> protocol;
  if (FAILED(factory->CreateInstance(nullptr, IID_IInternetProtocol, protocol.put_void())) || !protocol)
    return INET_E_USE_DEFAULT_PROTOCOLHANDLER;
  // No sink or binding details: the handlers of this system report nothing.
  return protocol->Start(url, nullptr, nullptr, 0, 0);
}

void AddUrlCacheEntry(std::u16string_view url) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_cache.insert(std::u16string(url));
}

BOOL DeleteUrlCacheEntryW(std::u16string_view url) {
  std::lock_guard<std::mutex> lock(g_mu);
  return g_cache.erase(std::u16string(url)) ? TRUE : FALSE;
}

bool UrlCacheHasEntry(std::u16string_view url) {
  std::lock_guard<std::mutex> lock(g_mu);
  return g_cache.count(std::u16string(url)) != 0;
}

}  // namespace win
