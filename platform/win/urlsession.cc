#include "platform/win/urlsession.h"

#include <map>
#include <mutex>
#include <set>

#include "platform/win/text.h"

namespace win {
namespace {

std::mutex g_mu;
std::map<std::u16string, TNameSpaceStart> g_handlers PF_WIN_EARLY;  // guarded by g_mu
std::set<std::u16string> g_cache PF_WIN_EARLY;                      // guarded by g_mu

}  // namespace

HRESULT RegisterNameSpace(std::u16string_view scheme, TNameSpaceStart handler) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_handlers[WideLower(scheme)] = std::move(handler);
  return S_OK;
}

HRESULT UnregisterNameSpace(std::u16string_view scheme) {
  std::lock_guard<std::mutex> lock(g_mu);
  return g_handlers.erase(WideLower(scheme)) ? S_OK : S_FALSE;
}

bool IsNameSpaceRegistered(std::u16string_view scheme) {
  std::lock_guard<std::mutex> lock(g_mu);
  return g_handlers.count(WideLower(scheme)) != 0;
}

HRESULT StartUrlRequest(std::u16string_view url) {
  TNameSpaceStart handler;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    size_t colon = url.find(u':');
    auto it = colon == std::u16string_view::npos ? g_handlers.end()
                                                 : g_handlers.find(WideLower(url.substr(0, colon)));
    if (it != g_handlers.end()) handler = it->second;
  }
  return handler ? handler(url) : INET_E_USE_DEFAULT_PROTOCOLHANDLER;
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
