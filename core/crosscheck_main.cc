// Command runner for the cross-checks against independent python models:
// reads "op<TAB>hex-arg..." lines from stdin and prints one hex-encoded
// answer a line. Test tool only.
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/ucrypt.h"
#include "core/ufunction2.h"
#include "core/uhelper.h"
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
    } else {
      out = "?";
    }
    std::cout << Hex(out) << '\n';
  }
  return 0;
}
