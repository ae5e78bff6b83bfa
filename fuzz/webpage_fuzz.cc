// Given FUZZ_SEED_DIR, writes a page with the fixture attributes and
// frames, and a few server cookie lines, as seeds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win/browser.h"
#include "platform/win/text.h"
#include "platform/win/wininet.h"

namespace {

void WriteSeed(const char* dir, const char* name, char pick, const std::string& body) {
  std::string path = std::string(dir) + "/" + name;
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fputc(pick, f);
    std::fwrite(body.data(), 1, body.size(), f);
    std::fclose(f);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("FUZZ_SEED_DIR")) {
    WriteSeed(dir, "seed_page", 0,
              "<!DOCTYPE html><html><head><title>T</title></head>"
              "<body data-scroll=\"1024,2048\" data-zoomrange=\"10,250\" scroll=\"no\">"
              "<form id=\"f\" name=\"login\"><input type=\"text\" name=\"u\" data-box=\"1,2,30,40\"></form>"
              "<a href=\"/b.html\">b</a><map><area href=\"x\"></map>"
              "<iframe name=\"i\" src=\"frame.html\"></iframe></body></html>");
    WriteSeed(dir, "seed_cookies", 1,
              "sid=9; HttpOnly\nlang=en; path=/; domain=.site.test\nold=1; max-age=0\nx=y; domain=other.test");
  }
  return 0;
}

// The first byte picks what the rest is: a page for the document model
// (every fixture attribute read as numbers: boxes, scroll sizes, the zoom
// range), or the cookie lines of a page's server for the jar.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) {
    win::ClearCookieJar();
    size_t start = 0;
    while (start <= rest.size()) {
      size_t end = rest.find('\n', start);
      if (end == std::string::npos) end = rest.size();
      win::SetCookieFromServer(u"http://www.site.test/dir/page.html",
                               win::Utf8ToWide(rest.substr(start, end - start)));
      start = end + 1;
    }
    std::u16string cookies;
    win::InternetGetCookieExW(u"http://www.site.test/dir/", u"", &cookies, win::INTERNET_COOKIE_HTTPONLY);
    return 0;
  }
  auto doc = win::HtmlDocument::Parse(rest);
  if (!doc) return 0;
  for (const char* tag : {"a", "area", "form", "input", "iframe", "frame", "body"}) {
    for (int i : doc->Select(tag)) {
      const win::HtmlElement& e = doc->elements[static_cast<size_t>(i)];
      if (e.parent >= static_cast<int>(doc->elements.size())) __builtin_trap();
    }
  }
  doc->execScript(doc->title, u"JavaScript");
  return 0;
}
