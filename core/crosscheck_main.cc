// Command runner for the cross-checks against independent python models:
// reads "op<TAB>hex-arg..." lines from stdin and prints one hex-encoded
// answer a line. Test tool only.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/favmenu.h"
#include "core/ucapture.h"
#include "core/ucrypt.h"
#include "core/uregistry.h"
#include "core/ufunction2.h"
#include "core/uconfig.h"
#include "core/uhelper.h"
#include "core/ulogin.h"
#include "core/usitewarden.h"
#include "core/ustandalone.h"
#include "core/utransferdata.h"
#include "platform/win/paths.h"
#include "platform/win/registry.h"
#include "platform/win/text.h"

namespace {

std::string Unhex(const std::string& h) {
  std::string out;
  for (size_t i = 0; i + 1 < h.size(); i += 2) out.push_back(static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16)));
  return out;
}

std::string Hex(const std::string& s) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) out.push_back(d[c >> 4]), out.push_back(d[c & 15]);
  return out;
}

std::u16string Utf16le(const std::string& b) {
  std::u16string s;
  for (size_t i = 0; i + 1 < b.size(); i += 2)
    s.push_back(static_cast<char16_t>(static_cast<unsigned char>(b[i]) |
                                      (static_cast<unsigned char>(b[i + 1]) << 8)));
  return s;
}

std::string ToUtf16le(const std::u16string& s) {
  std::string b;
  for (char16_t c : s) b.push_back(static_cast<char>(c & 0xFF)), b.push_back(static_cast<char>(c >> 8));
  return b;
}

// Lines of TAB-separated columns.
std::vector<std::vector<std::string>> Rows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::stringstream lines(text);
  std::string l;
  while (std::getline(lines, l)) {
    std::vector<std::string> c;
    std::stringstream cols(l);
    std::string col;
    while (std::getline(cols, col, '\t')) c.push_back(col);
    rows.push_back(c);
  }
  return rows;
}

}  // namespace

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::vector<std::string> f;
    std::stringstream ss(line);
    std::string part;
    while (std::getline(ss, part, '\t')) f.push_back(part);
    if (f.empty()) continue;
    const std::string& op = f[0];
    auto arg = [&](size_t i) { return i < f.size() ? Unhex(f[i]) : std::string(); };
    std::string out;
    if (op == "sha1") {
      auto d = cv::Sha1(arg(1));
      out.assign(d.begin(), d.end());
    } else if (op == "enc") {
      out = cv::EncryptString(arg(2), arg(1));
    } else if (op == "dec") {
      out = cv::DecryptString(arg(2), arg(1));
    } else if (op == "exchange") {
      out = cv::EncryptExchangeValue(Utf16le(arg(1)));
    } else if (op == "escape") {
      out = cv::UrlEscape(Utf16le(arg(1)), arg(2) == "1");
    } else if (op == "unescape") {
      out = ToUtf16le(cv::UrlUnescape(arg(1), arg(2) == "1"));
    } else if (op == "encansi") {
      out = cv::UrlEncodeAnsi(arg(1), arg(2) == "1");
    } else if (op == "decansi") {
      out = cv::UrlDecodeAnsi(arg(1));
    } else if (op == "match") {
      out = cv::WildcardMatch(win::Utf8ToWide(arg(1)), win::Utf8ToWide(arg(2))) ? "1" : "0";
    } else if (op == "unscramble") {
      out = cv::UnscrambleString(arg(1), static_cast<uint16_t>(std::stoi(arg(2))));
    } else if (op == "loadlogin") {
      // arg 1: host path of an autologin.dat; answer: one line a record,
      // fields joined by TAB, flags 1/0, "locked:<pw>" first when locked.
      cv::Tautologin store;
      store.Load(win::Utf8ToWide(arg(1)));
      std::u16string text;
      if (store.locked) text += u"locked:" + store.lock_password + u"\n";
      for (const auto& r : store.records)
        text += r->site + u"\t" + r->id + u"\t" + r->password + u"\t" +
                (r->is_default ? u"1" : u"0") + u"\t" + (r->last_used ? u"1" : u"0") + u"\n";
      out = win::WideToUtf8(text);
    } else if (op == "savelogin") {
      // arg 1: host path; arg 2: lock password (empty: unlocked); arg 3:
      // records as written by loadlogin.
      cv::Tautologin store;
      store.locked = !arg(2).empty();
      store.lock_password = win::Utf8ToWide(arg(2));
      for (const auto& c : Rows(arg(3))) {
        if (c.size() != 5) continue;
        auto r = std::make_unique<cv::Tloginrec>();
        r->site = win::Utf8ToWide(c[0]);
        r->id = win::Utf8ToWide(c[1]);
        r->password = win::Utf8ToWide(c[2]);
        r->is_default = c[3] == "1";
        r->last_used = c[4] == "1";
        store.records.push_back(std::move(r));
      }
      out = store.Save(win::Utf8ToWide(arg(1))) ? "ok" : "failed";
    } else if (op == "closewb") {
      // arg 1: the c_closewb text as UTF-8; answer: the loaded list, then
      // the list written back.
      win::UseMemoryRegistry();
      cv::TSimpleConfig config;
      config.WriteString(u"c_closewb", win::Utf8ToWide(arg(1)));
      cv::Tsitewarden w(&config);
      std::u16string text;
      for (const auto& r : w.ClosedTabs) text += r.address + u" | " + r.title + u"\n";
      out = win::WideToUtf8(text);
    } else if (op == "hotkeys") {
      // arg 1: c_hotkeydata as UTF-8; answer: command, value in hex and
      // argument of each shortcut, one a line.
      win::UseMemoryRegistry();
      cv::TSimpleConfig config;
      config.c_hotkeydata = win::Utf8ToWide(arg(1));
      cv::Tsitewarden w(&config);
      w.LoadShortcuts();
      std::string text;
      char buf[16];
      for (const auto& r : w.Shortcuts) {
        std::snprintf(buf, sizeof buf, "%04x", r.shortcut);
        text += win::WideToUtf8(r.command) + "|" + buf + "|" + win::WideToUtf8(r.argument) + "\n";
      }
      out = text;
    } else if (op == "cookiematch") {
      // arg 1: c_cookiepattern, arg 2: c_cookiepatternexclude, arg 3: address.
      win::UseMemoryRegistry();
      cv::TSimpleConfig config;
      config.c_cookiepattern = win::Utf8ToWide(arg(1));
      config.c_cookiepatternexclude = win::Utf8ToWide(arg(2));
      cv::Tsitewarden w(&config);
      w.LoadPatterns();
      out = w.MatchesCookiePattern(win::Utf8ToWide(arg(3))) ? "1" : "0";
    } else if (op == "cookiedomain") {
      // arg 1: a URL; the answer: the cookie domain.
      out = win::WideToUtf8(cv::CookieDomain(win::Utf8ToWide(arg(1))));
    } else if (op == "export") {
      // arg 1: registry values, one a line: "S<TAB>name<TAB>text" or
      // "D<TAB>name<TAB>number"; arg 2: autologin.dat's text (none when
      // empty); arg 3: the extension's data; all UTF-8. Answer: the export.
      win::UseMemoryRegistry();
      char folder[] = "/tmp/cvexportXXXXXX";
      if (!mkdtemp(folder)) {
        out = "?";
      } else {
        win::SetSandboxRoot(folder);
        for (auto c : Rows(arg(1))) {
          if (c.size() == 2) c.push_back("");
          if (c.size() != 3) continue;
          if (c[0] == "S")
            cv::WriteWideValue(win::HKEY_CURRENT_USER, cv::kProductKeyW, win::Utf8ToWide(c[1]), win::Utf8ToWide(c[2]));
          else
            cv::RegWriteDword(win::HKEY_CURRENT_USER, std::string(cv::kProductKey) + "\\" + c[1],
                              static_cast<win::DWORD>(std::stoul(c[2])));
        }
        if (!arg(2).empty()) {
          win::ForceDirectoriesW(cv::Ttransferdata::UserDataFolder());
          win::WriteFileBytes(cv::Ttransferdata::UserDataFolder() + u"autologin.dat",
                              cv::EncodeTextFile(win::Utf8ToWide(arg(2))));
        }
        bool ok = false;
        out = cv::Ttransferdata::ExportAll(win::Utf8ToWide(arg(3)), &ok);
        std::filesystem::remove_all(folder);
      }
    } else if (op == "bitmap") {
      // arg 1: "width height"; the pixel at x, y is (x, y, x + y) mod 256
      // as blue, green, red. Answer: the bitmap file.
      int w = 0, h = 0;
      std::sscanf(arg(1).c_str(), "%d %d", &w, &h);
      std::vector<uint8_t> bgr;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          bgr.push_back(static_cast<uint8_t>(x));
          bgr.push_back(static_cast<uint8_t>(y));
          bgr.push_back(static_cast<uint8_t>(x + y));
        }
      out = cv::EncodeBitmap24(w, h, bgr);
    } else if (op == "favorder") {
      // arg 1: the sandbox root holding C:\Fav; arg 2: the sort order.
      // Answer: the captions of the menu's entries after the fixed ones.
      win::SetSandboxRoot(arg(1));
      cv::TFavoritesMenu menu;
      menu.SetFavoritesPath(u"C:\\Fav");
      menu.sortordertype = static_cast<cv::Tsortordertype>(std::stoi(arg(2)));
      win::TControl root(u"PopupMenu", u"menu", nullptr);
      menu.MainMenu2 = &root;
      menu.Prepare();
      for (size_t i = 3; i < root.Controls().size(); ++i)
        out += (i > 3 ? "\n" : "") + win::WideToUtf8(root.Controls()[i]->Caption);
    } else if (op == "thousands") {
      out = win::WideToUtf8(cv::FormatThousands(std::stoull(arg(1))));
    } else {
      out = "?";
    }
    std::cout << Hex(out) << '\n';
  }
  return 0;
}
