#include "core/ustandalone.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/win/text.h"
#include "platform/win/wininet.h"

namespace cv {
namespace {

using namespace win;

TEST(CookieDomainTest, RegistrablePartByTheLabelRule) {
  struct Row {
    const char16_t* url;
    const char16_t* domain;
  } rows[] = {
      {u"http://shop.example.com/", u"example.com"},
      {u"http://news.bbc.co.uk/x", u"bbc.co.uk"},
      {u"http://a.b.c.de/", u"b.c.de"},
      {u"http://192.168.10.20/", u"192.168.10.20"},
      {u"http://10.10.10.10/", u"10.10.10.10"},
      {u"https://WWW.Example.COM/", u"example.com"},
      {u"http://a.blogspot.com/", u"blogspot.com"},
      {u"http://www.foo.blogspot.com/", u"blogspot.com"},
      {u"http://me.github.io/page", u"github.io"},
      {u"http://city.kawasaki.jp/", u"kawasaki.jp"},
      {u"site.test", u"site.test"},
      {u"http://shop.example.com:8080/", u"example.com"},
      {u"http://localhost:8080/x", u"localhost"},
      {u"http://10.0.0.1:81/", u"10.0.0.1"},
      {u"http://u:pw@example.com/", u"example.com"},
      {u"ftp://me@news.bbc.co.uk:21/", u"bbc.co.uk"},
      {u"http://shop.\u4f8b\u3048.com/", u"\u4f8b\u3048.com"},  // a label as given
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(WideToUtf8(r.url));
    EXPECT_EQ(CookieDomain(r.url), r.domain);
  }
  EXPECT_TRUE(IsNumericHost(u""));
  EXPECT_FALSE(IsNumericHost(u"1.2.3.x"));
  EXPECT_TRUE(IsGenericTopLevelDomain(u"MUSEUM"));
  EXPECT_FALSE(IsGenericTopLevelDomain(u"de"));
}

TEST(CookieDomainTest, SyncLinesMarkOnlyTheHttpOnlyCookies) {
  ClearCookieJar();
  // The httpOnly cookie first: the two queries answer the plain ones in
  // other places, with and without a leading blank.
  SetCookieFromServer(u"http://www.shop.example.com/", u"sid=9; HttpOnly");
  SetCookieFromServer(u"http://www.shop.example.com/", u"lang=en");
  SetCookieFromServer(u"http://www.shop.example.com/", u"theme=dark; path=/");
  EXPECT_EQ(GetCookiesForSync(u"http://www.shop.example.com/"),
            u"sid=9; path=/; domain=.example.com; httpOnly\r\n"
            u"lang=en; path=/; domain=.example.com;\r\n"
            u"theme=dark; path=/; domain=.example.com;\r\n");
  ClearCookieJar();
  SetCookieFromServer(u"http://10.0.0.1/", u"a=1");
  EXPECT_EQ(GetCookiesForSync(u"http://10.0.0.1/"), u"a=1; path=/; domain=10.0.0.1;\r\n") << "numeric: no dot";
  EXPECT_EQ(GetCookiesForSync(u"http://nothing.test/"), u"");
  // A cookie's text as the page gave it, wherever it stands in the answer.
  ClearCookieJar();
  SetCookieFromServer(u"http://www.shop.example.com/", u"name=\u4e2d\u6587");
  SetCookieFromServer(u"http://www.shop.example.com/", u"last=\u4e2d");
  EXPECT_EQ(GetCookiesForSync(u"http://www.shop.example.com/"),
            u"name=\u4e2d\u6587; path=/; domain=.example.com;\r\n"
            u"last=\u4e2d; path=/; domain=.example.com;\r\n");
  // A page on another port: the lines name the host's domain, so the jar of
  // the started window takes them for that page again.
  ClearCookieJar();
  SetCookieFromServer(u"http://shop.example.com:8080/", u"b=2");
  std::u16string lines = GetCookiesForSync(u"http://shop.example.com:8080/");
  EXPECT_EQ(lines, u"b=2; path=/; domain=.example.com;\r\n");
  ClearCookieJar();
  EXPECT_TRUE(InternetSetCookieW(u"http://shop.example.com:8080/", u"", TrimW(lines)));
  ClearCookieJar();
}

}  // namespace
}  // namespace cv
