// stand-in: implements what our callers use, no more.
// The process's URL session as the browser control uses it: temporary
// namespace handlers per scheme (a handler sees each request first and
// answers INET_E_USE_DEFAULT_PROTOCOLHANDLER to let the system serve it) and
// the URL cache, whose entries tests add and inspect. Thread-safe.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/win/wintypes.h"

namespace win {

constexpr HRESULT E_PENDING = static_cast<HRESULT>(0x8000000Au);
constexpr HRESULT INET_E_USE_DEFAULT_PROTOCOLHANDLER = static_cast<HRESULT>(0x800C0011u);

using TNameSpaceStart = std::function<HRESULT(std::u16string_view url)>;

HRESULT RegisterNameSpace(std::u16string_view scheme, TNameSpaceStart handler);
HRESULT UnregisterNameSpace(std::u16string_view scheme);
bool IsNameSpaceRegistered(std::u16string_view scheme);
// A request as the browser control makes it: the scheme's handler first.
HRESULT StartUrlRequest(std::u16string_view url);

void AddUrlCacheEntry(std::u16string_view url);
BOOL DeleteUrlCacheEntryW(std::u16string_view url);
bool UrlCacheHasEntry(std::u16string_view url);

}  // namespace win
