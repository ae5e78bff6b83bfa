#include "core/ustandalone.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "core/uconfig.h"
#include "core/uhelper.h"
#include "core/uregistry.h"
#include "core/test.h"
#include "core/ufrmwb.h"
#include "core/ufunction2.h"
#include "core/utokentools.h"
#include "platform/win/kernel.h"
#include "platform/win/text.h"
#include "platform/win/window.h"
#include "platform/win/wininet.h"

using namespace win;

namespace cv {

namespace {

std::vector<std::u16string> SplitLabels(std::u16string_view host) {
  std::vector<std::u16string> labels;
  SplitWide(host, &labels, u'.');
  return labels;
}

// Splits a cookie header at ';' as the jar answers it.
std::vector<std::u16string> SplitCookies(const std::u16string& text) {
  std::vector<std::u16string> list;
  SplitWide(text, &list, u';');
  return list;
}

}  // namespace

bool IsGenericTopLevelDomain(std::u16string_view label) {
  static const char16_t* const kNames[] = {u"com", u"net",    u"org",  u"biz",  u"info", u"name", u"pro",
                                           u"museum", u"aero", u"coop", u"edu", u"gov",  u"mil",  u"int"};
  for (const char16_t* name : kNames)
    if (SameTextW(label, name)) return true;
  return false;
}

bool IsNumericHost(std::u16string_view text) {
  for (char16_t c : text)
    if (c != u'.' && (c < u'0' || c > u'9')) return false;
  return true;
}

std::u16string CookieDomain(std::u16string_view url) {
  std::u16string host = WideLower(HostOfUrlOrText(url));
  // The user name and the port are no part of the host: "example.com:8080"
  // (or "0.0.1:81" of 10.0.0.1:81) is no domain of the page, so the jar
  // refused every synced line of a page on another port.
  if (size_t at = host.rfind(u'@'); at != std::u16string::npos) host.erase(0, at + 1);
  if (size_t colon = host.rfind(u':'); colon != std::u16string::npos &&
      std::all_of(host.begin() + colon + 1, host.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }))
    host.resize(colon);
  if (host.starts_with(u"www.")) host.erase(0, 4);
  // An address given as numbers has no registrable part: the label rule made
  // "0.0.1" of 10.0.0.1, a domain that also matches 20.0.0.1 and so on, so
  // the synced cookies reached other hosts. Such a host is its own domain.
  if (IsNumericHost(host)) return host;
  std::vector<std::u16string> labels = SplitLabels(host);
  if (labels.size() <= 2) return host;
  size_t n = labels.size(), keep_from;
  if (IsGenericTopLevelDomain(labels[n - 1]))
    keep_from = n - 2;
  else if (labels[n - 1].size() == 2 && labels[n - 2].size() == 2)
    keep_from = n - 3;
  else
    keep_from = 1;
  std::u16string domain;
  for (size_t i = keep_from; i < n; ++i) {
    if (!domain.empty()) domain += u'.';
    domain += labels[i];
  }
  return domain;
}

// The httpOnly cookies are those the httpOnly query adds to the plain one.
// The two answers are compared entry by entry without their blanks: the
// jar's order differs between them, so a cookie may come with a leading
// blank in one answer and without in the other.
std::u16string GetCookiesForSync(std::u16string_view url) {
  try {
    std::u16string all_text, plain_text;
    std::vector<std::u16string> all, plain;
    if (InternetGetCookieExW(url, u"", &all_text, INTERNET_COOKIE_HTTPONLY)) all = SplitCookies(all_text);
    if (InternetGetCookieExW(url, u"", &plain_text, 32)) plain = SplitCookies(plain_text);
    std::vector<std::u16string> http_only;
    for (const std::u16string& a : all) {
      std::u16string t = TrimW(a);
      bool in_plain = false;
      for (const std::u16string& b : plain) in_plain = in_plain || TrimW(b) == t;
      if (!in_plain && !t.empty()) http_only.push_back(t);
    }
    std::u16string domain = CookieDomain(url);
    if (!IsNumericHost(domain)) domain = u"." + domain;
    std::u16string lines;
    for (const std::u16string& c : http_only) lines += c + u"; path=/; domain=" + domain + u"; httpOnly\r\n";
    for (const std::u16string& b : plain) {
      std::u16string t = TrimW(b);
      if (!t.empty()) lines += t + u"; path=/; domain=" + domain + u";\r\n";
    }
    return lines;
  } catch (...) {
    return std::u16string();
  }
}

}  // namespace cv

namespace cv {

void TPluginTestForm::TBXItem83Click(int tag) {
  try {
    std::u16string mid = NewTempStartId(GetTickCount());
    bool smpa = standalone_ || config_->ReadInteger(u"c_enablesmpa", 0) != 0;
    std::u16string program = GetModulePath();
    std::u16string args = std::u16string(smpa ? u"smpa" : u"sspa") + u" -mid \"" + mid + u"\"";
    auto plain = [&](const char16_t* suffix, const std::u16string& text) {
      if (!text.empty()) WriteTempValue(mid + suffix, text);
    };
    auto ciphered = [&](const char16_t* suffix, const std::u16string& text) {
      WriteTempValue(mid + suffix, AsciiToWide(EncryptExchangeValue(text)));
    };
    plain(u"-rootdir", standalone_ ? GetSwitchValue(u"-rootdir") : root_dir_);
    plain(u"-option", ExtensionOptions);
    std::u16string url = CurrentPage()->wb1().LocationURL;
    ciphered(u"-url", url);
    if (tag == 0) {
      if (GetBrowserMajorVersion() < 8) {
        ShowMessageBox(handle_, u"This Cookies sync feature works only with IE8 or later version.",
                       u"information", MB_ICONINFORMATION);
      } else if (std::u16string cookies = GetCookiesForSync(url); !cookies.empty()) {
        ciphered(u"-cookies", cookies);
      }
    }
    plain(u"-exefilename", host_exe_);
    plain(u"-exeparams", host_params_);
    if (config_->ReadInteger(u"c_runasadmin", 0) != 0) {
      // On XP, Server 2003 and older only a user who is not yet an
      // administrator needs the shell's "runas"; later systems always ask.
      int os = GetOSVersionIndex();
      bool force = os >= 0 && os <= 7 && !IsUserAdmin();
      RunProgramElevated(handle_, program, args, 0, force, false);
    }
    else
      RunProgram(u"\"" + program + u"\" " + args, true);
  } catch (...) {
  }
}

}  // namespace cv
