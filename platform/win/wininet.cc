/*
 * Keeps process-wide browser state in memory: a cookie jar, a connected flag, a user agent and a
 * feature table, all behind one mutex. Every cookie setter goes through Store, which splits the
 * URL, parses the attributes into a local cookie and takes the lock only to change the jar.
 * Queries split the URL the same way and filter the jar by host, path, flag and name. The mutex is
 * not recursive, so code holding it must not call another function here that locks.
 */
#include "platform/win/wininet.h"

#include <map>
#include <mutex>
#include <vector>

#include "platform/win/text.h"
#include "platform/win/window.h"

namespace win {
namespace {

// domain holds a lower-case name without a leading dot. With host_only set it must equal the
// request's host; otherwise subdomains match too.
struct Cookie {
  std::u16string name, value, domain, path;
  bool host_only = true;
  bool http_only = false;
};

std::mutex g_mu;
// Built early so that calls made during other static initialisation find a constructed jar; the
// mutex needs no such mark because its constructor is constexpr.
std::vector<Cookie> g_jar PF_WIN_EARLY;           // guarded by g_mu
bool g_connected = true;                          // guarded by g_mu
std::u16string g_user_agent PF_WIN_EARLY;         // guarded by g_mu
std::map<int, bool> g_features PF_WIN_EARLY;      // guarded by g_mu

constexpr DWORD ERROR_INVALID_OPERATION = 4317;

std::u16string Lower(std::u16string_view s) { return WideLower(s); }

// Host and path of an http(s) or ftp URL; false for anything else.
bool Split(std::u16string_view url, std::u16string* host, std::u16string* path) {
  size_t scheme = url.find(u"://");
  if (scheme == std::u16string_view::npos) return false;
  std::u16string_view rest = url.substr(scheme + 3);
  size_t end = rest.find_first_of(u"/?#");
  std::u16string_view authority = rest.substr(0, end);
  size_t at = authority.rfind(u'@');
  if (at != std::u16string_view::npos) authority.remove_prefix(at + 1);
  size_t colon = authority.find(u':');
  *host = Lower(authority.substr(0, colon));
  *path = end == std::u16string_view::npos || rest[end] != u'/' ? u"/" : std::u16string(rest.substr(end));
  size_t q = path->find_first_of(u"?#");
  if (q != std::u16string::npos) path->resize(q);
  return !host->empty();
}

bool DomainMatches(const std::u16string& host, const std::u16string& domain) {
  if (host == domain) return true;
  return host.size() > domain.size() && host.ends_with(domain) &&
         host[host.size() - domain.size() - 1] == u'.';
}

std::u16string_view Trimmed(std::u16string_view s) {
  while (!s.empty() && (s.front() == u' ' || s.front() == u'\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == u' ' || s.back() == u'\t')) s.remove_suffix(1);
  return s;
}

// Parses "name=value; Domain=..; Path=..; HttpOnly; Expires=.." and stores
// it under the rules; answers the error code (0 when stored).
DWORD Store(std::u16string_view url, std::u16string_view name, std::u16string_view data,
            bool allow_http_only) {
  std::u16string host, path;
  if (!Split(url, &host, &path)) return ERROR_INVALID_PARAMETER;
  Cookie c;
  c.domain = host;
  // One character, not a one-character literal, whose copy g++ 12 takes for
  // an overlapping one (-Wrestrict).
  c.path.assign(1, u'/');
  bool expired = false;
  bool first = true;
  size_t pos = 0;
  // The <= lets empty data make one pass. For "a=1; Path=/x", 12 characters long, pos goes 0, 4,
  // 13 and the loop ends.
  while (pos <= data.size()) {
    size_t semi = data.find(u';', pos);
    std::u16string_view part = Trimmed(data.substr(pos, semi == std::u16string_view::npos ? semi : semi - pos));
    pos = semi == std::u16string_view::npos ? data.size() + 1 : semi + 1;
    size_t eq = part.find(u'=');
    std::u16string key(Trimmed(part.substr(0, eq)));
    // The npos check matters: npos + 1 wraps to 0, which would make the whole part its own value.
    std::u16string value(eq == std::u16string_view::npos ? u"" : Trimmed(part.substr(eq + 1)));
    if (first) {
      first = false;
      // With a separate name the whole first part is the value, so name "a" and data "x=y" store
      // "x=y" under "a".
      if (!name.empty()) {
        c.name = std::u16string(name);
        c.value = std::u16string(Trimmed(part));
      } else {
        c.name = key;
        c.value = value;
      }
      continue;
    }
    std::u16string k = Lower(key);
    if (k == u"domain" && !value.empty()) {
      std::u16string d = Lower(value);
      // The value is not empty here, so front() is valid; ".example.com" and "example.com" become
      // the same domain.
      if (d.front() == u'.') d.erase(0, 1);
      if (!DomainMatches(host, d)) return ERROR_INVALID_PARAMETER;  // another site's domain
      c.domain = d;
      c.host_only = false;
    } else if (k == u"path" && !value.empty() && value.front() == u'/') {
      c.path = value;
    } else if (k == u"httponly") {
      c.http_only = true;
    } else if (k == u"expires" && value.find(u"1970") != std::u16string::npos) {
      expired = true;
    } else if (k == u"max-age" && !value.empty() && (value == u"0" || value.front() == u'-')) {
      expired = true;
    }
  }
  if (c.name.empty() && c.value.empty()) return ERROR_INVALID_PARAMETER;
  // Checked before the jar is touched, so a refused cookie leaves an existing one in place.
  if (c.http_only && !allow_http_only) return ERROR_INVALID_OPERATION;
  std::lock_guard<std::mutex> lock(g_mu);
  // Name, domain and path identify a cookie, and the jar holds at most one of each combination. A
  // replacement moves to the end, which changes its place in query results.
  for (auto it = g_jar.begin(); it != g_jar.end(); ++it)
    if (it->name == c.name && it->domain == c.domain && it->path == c.path) {
      g_jar.erase(it);
      break;
    }
  // An expired cookie is not added, so storing one amounts to deleting its predecessor.
  if (!expired) g_jar.push_back(std::move(c));
  return 0;
}

}  // namespace

BOOL InternetSetCookieW(std::u16string_view url, std::u16string_view cookie_name,
                        std::u16string_view data) {
  DWORD err = Store(url, cookie_name, data, false);
  SetLastError(err);
  return err == 0 ? TRUE : FALSE;
}

DWORD InternetSetCookieExW(std::u16string_view url, std::u16string_view cookie_name,
                           std::u16string_view data, DWORD flags, uintptr_t) {
  // The flag only permits HttpOnly; the cookie is marked solely by the attribute in data.
  DWORD err = Store(url, cookie_name, data, (flags & INTERNET_COOKIE_HTTPONLY) != 0);
  SetLastError(err);
  return err == 0 ? COOKIE_STATE_ACCEPT : 0;
}

BOOL InternetGetCookieExW(std::u16string_view url, std::u16string_view cookie_name,
                          std::u16string* data, DWORD flags) {
  std::u16string host, path;
  if (!data || !Split(url, &host, &path)) return FALSE;
  // A bad URL returns before this line and leaves the caller's string unchanged; a query without
  // matches empties it.
  data->clear();
  std::lock_guard<std::mutex> lock(g_mu);
  for (const Cookie& c : g_jar) {
    if (c.host_only ? host != c.domain : !DomainMatches(host, c.domain)) continue;
    if (!path.starts_with(c.path)) continue;
    if (c.http_only && !(flags & INTERNET_COOKIE_HTTPONLY)) continue;
    if (!cookie_name.empty() && c.name != cookie_name) continue;
    if (!data->empty()) *data += u"; ";
    *data += c.name + u"=" + c.value;
  }
  // Each match adds at least "=", so an empty string means that nothing matched.
  return data->empty() ? FALSE : TRUE;
}

void SetCookieFromServer(std::u16string_view url, std::u16string_view header) {
  // The error code is dropped and the last error is not set, so a refused header goes unreported.
  Store(url, u"", header, true);
}

void ClearCookieJar() {
  std::lock_guard<std::mutex> lock(g_mu);
  g_jar.clear();
}

BOOL InternetGetConnectedState(DWORD* flags, DWORD) {
  if (flags) *flags = 0;
  std::lock_guard<std::mutex> lock(g_mu);
  return g_connected ? TRUE : FALSE;
}

void SetConnectedState(bool connected) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_connected = connected;
}

BOOL UrlMkSetSessionOption(DWORD option, std::u16string_view value) {
  // Refresh ignores value, so it is handled before the character check.
  if (option == URLMON_OPTION_USERAGENT_REFRESH) {
    std::lock_guard<std::mutex> lock(g_mu);
    g_user_agent.clear();
    return TRUE;
  }
  if (option != INTERNET_OPTION_USER_AGENT && option != URLMON_OPTION_USERAGENT) return FALSE;
  // The scan finishes before anything is stored, so a refused text keeps the previous user agent.
  for (char16_t c : value)
    if (c < 0x20 || c == 0x7F) return FALSE;  // would split the request's header
  std::lock_guard<std::mutex> lock(g_mu);
  g_user_agent = std::u16string(value);
  return TRUE;
}

std::u16string SessionUserAgent() {
  std::lock_guard<std::mutex> lock(g_mu);
  return g_user_agent;
}

HRESULT CoInternetSetFeatureEnabled(int feature, DWORD flags, BOOL enable) {
  // Without the process flag the table stays unchanged.
  if (!(flags & SET_FEATURE_ON_PROCESS)) return E_NOTIMPL;
  std::lock_guard<std::mutex> lock(g_mu);
  g_features[feature] = enable != FALSE;
  return S_OK;
}

BOOL CoInternetIsFeatureEnabled(int feature, DWORD) {
  std::lock_guard<std::mutex> lock(g_mu);
  // find rather than operator[], so a query adds no entry; a feature never set reads as FALSE.
  auto it = g_features.find(feature);
  return it != g_features.end() && it->second ? TRUE : FALSE;
}

}  // namespace win
