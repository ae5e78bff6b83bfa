// stand-in: implements what our callers use, no more.
// WinINet's cookie jar, one per process, with the system's rules: a cookie's
// domain attribute must domain-match the URL's host (else it is refused); a
// cookie marked HttpOnly is only set with INTERNET_COOKIE_HTTPONLY and only
// returned by a query with that flag; expired cookies replace and delete.
// Also the connected state, the user-agent session option and the
// process's browser feature table. Thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "platform/win/wintypes.h"

namespace win {

constexpr DWORD INTERNET_COOKIE_HTTPONLY = 0x2000;
constexpr DWORD COOKIE_STATE_ACCEPT = 1;
constexpr DWORD COOKIE_STATE_REJECT = 5;

// cookie_name empty: the name is the part of data before '='.
BOOL InternetSetCookieW(std::u16string_view url, std::u16string_view cookie_name,
                        std::u16string_view data);
// Answers COOKIE_STATE_ACCEPT, or 0 when refused (GetLastError tells why).
DWORD InternetSetCookieExW(std::u16string_view url, std::u16string_view cookie_name,
                           std::u16string_view data, DWORD flags, uintptr_t reserved);
// "a=1; b=2" of the cookies for url (name empty: all); FALSE when none.
BOOL InternetGetCookieExW(std::u16string_view url, std::u16string_view cookie_name,
                          std::u16string* data, DWORD flags);
// As a server's Set-Cookie header: HttpOnly allowed.
void SetCookieFromServer(std::u16string_view url, std::u16string_view header);
void ClearCookieJar();

BOOL InternetGetConnectedState(DWORD* flags, DWORD reserved);
void SetConnectedState(bool connected);

constexpr DWORD INTERNET_OPTION_USER_AGENT = 41;
constexpr DWORD URLMON_OPTION_USERAGENT = 0x10000001;
constexpr DWORD URLMON_OPTION_USERAGENT_REFRESH = 0x10000002;
// Only the user agent (either option number; FALSE for a text with control
// characters); the refresh option restores the default (empty) one.
BOOL UrlMkSetSessionOption(DWORD option, std::u16string_view value);
std::u16string SessionUserAgent();

constexpr DWORD SET_FEATURE_ON_PROCESS = 0x2;
HRESULT CoInternetSetFeatureEnabled(int feature, DWORD flags, BOOL enable);
BOOL CoInternetIsFeatureEnabled(int feature, DWORD flags);

}  // namespace win
