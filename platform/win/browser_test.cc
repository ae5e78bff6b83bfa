/*
 * Checks the cookie jar, the mapping of URLs to files, the browser control and the HTML parser,
 * mostly against a small site written to a temporary directory. The fixture builds that site,
 * makes it the web root and opens a host window on which tests place their own control. A
 * navigation raises its first event inside the call and does the rest through the message queue,
 * so PumpPendingMessages has to run before a test looks at the page, its frames or its later
 * events. The cookie jar is cleared before use, since it belongs to no single control.
 */
#include "platform/win/browser.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win/text.h"
#include "platform/win/window.h"
#include "platform/win/wininet.h"

namespace win {
namespace {

TEST(CookieJarTest, FollowsTheSystemsRules) {
  ClearCookieJar();
  struct Row {
    const char16_t* url;
    const char16_t* line;
    DWORD flags;
    bool accepted;
  } rows[] = {
      {u"http://www.example.com/a", u"plain=1", 0, true},
      {u"http://www.example.com/", u"wide=2; domain=.example.com; path=/", 0, true},
      {u"http://www.example.com/", u"other=3; domain=evil.com", 0, false},
      {u"http://www.example.com/", u"sub=3; domain=deeper.www.example.com", 0, false},
      {u"http://example.com/", u"tail=4; domain=ample.com", 0, false},
      {u"http://www.example.com/", u"secret=5; httpOnly", 0, false},
      {u"http://www.example.com/", u"secret=5; httpOnly", INTERNET_COOKIE_HTTPONLY, true},
      {u"not a url", u"x=1", 0, false},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(WideToUtf8(row.line));
    EXPECT_EQ(InternetSetCookieExW(row.url, u"", row.line, row.flags, 0) == COOKIE_STATE_ACCEPT,
              row.accepted);
  }
  std::u16string got;
  // The first cookie names no path and was set from /a, whose default path is /. That is why it
  // shows up under /a/b here and for the bare root in the next read.
  ASSERT_TRUE(InternetGetCookieExW(u"http://www.example.com/a/b", u"", &got, 0));
  EXPECT_EQ(got, u"plain=1; wide=2");
  ASSERT_TRUE(InternetGetCookieExW(u"http://www.example.com/", u"", &got, INTERNET_COOKIE_HTTPONLY));
  EXPECT_EQ(got, u"plain=1; wide=2; secret=5");
  ASSERT_TRUE(InternetGetCookieExW(u"http://img.example.com/", u"", &got, 0));
  EXPECT_EQ(got, u"wide=2");  // host-only cookies stay with their host
  EXPECT_FALSE(InternetSetCookieW(u"http://www.example.com/", u"", u"h=1; HttpOnly"));
  // max-age=0 deletes the stored cookie, and the domain matches although it has no leading dot
  // here. It was the one cookie img.example.com could see, so the next read reports failure
  // instead of an empty string.
  InternetSetCookieExW(u"http://www.example.com/", u"", u"wide=; domain=example.com; max-age=0", 0, 0);
  ASSERT_TRUE(InternetGetCookieExW(u"http://img.example.com/", u"", &got, 0) == FALSE);
  // A line break in the agent string would start a new header line, so the option refuses it.
  EXPECT_FALSE(UrlMkSetSessionOption(INTERNET_OPTION_USER_AGENT, u"Agent\r\nX-Evil: 1"));
  EXPECT_TRUE(UrlMkSetSessionOption(INTERNET_OPTION_USER_AGENT, u"Agent/1.0"));
  EXPECT_EQ(SessionUserAgent(), u"Agent/1.0");
}

class BrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() / ("pfwinweb" + std::to_string(getpid()));
    std::filesystem::create_directories(root_ / "site.test" / "dir");
    Write("site.test/index.html",
          "<html><head><title>Home</title></head><body data-zoomrange=\"10,250\">"
          "<a id=\"l1\" href=\"/dir/b.html\">b</a><iframe src=\"dir/frame.html\"></iframe>"
          "</body></html>");
    Write("site.test/dir/frame.html", "<html><head><title>F</title></head><body></body></html>");
    Write("site.test/dir/b.html", "<html><head><title>B</title></head><body></body></html>");
    // Cookies for a page come from a file of the same name with .cookies added, one cookie a line.
    // A navigation to b.html stores both of these.
    Write("site.test/dir/b.html.cookies", "sid=9; HttpOnly\nlang=en; path=/");
    // Lies beside the site's directory, inside the web root. A URL that climbed out of site.test
    // would hit a real file, so an empty mapping shows refusal and not a missing file.
    Write("outside.html", "<html></html>");
    SetWebRoot(root_.string());
    RegisterClassW(u"TBrowserHost", nullptr);
    host_ = CreateWindowExW(0, u"TBrowserHost", u"", WS_VISIBLE, 0, 0, 300, 300, 0);
    ClearCookieJar();
  }
  void TearDown() override {
    DestroyWindow(host_);
    std::filesystem::remove_all(root_);
  }
  void Write(const std::string& rel, const std::string& text) {
    std::ofstream(root_ / rel) << text;
  }

  std::filesystem::path root_;
  HWND host_ = 0;
};

TEST_F(BrowserTest, UrlsMapIntoTheRootOnly) {
  // Scheme and host match in any letter case, and the query and fragment play no part in the
  // lookup. Two steps up from site.test/dir lead to outside.html, whether written plainly or as
  // %2e%2e, and both forms must map to nothing. With %00 decoded, a C string would end at b.html,
  // which exists.
  struct Row {
    const char16_t* url;
    bool maps;
  } rows[] = {
      {u"http://site.test/", true},
      {u"HTTPS://Site.Test/dir/b.html?q=1#x", true},
      {u"http://site.test/dir/../../outside.html", false},
      {u"http://site.test/dir/%2e%2e/%2e%2e/outside.html", false},
      {u"http://site.test/dir\\b.html", false},
      {u"http://site.test//etc/passwd", false},
      {u"http://../outside.html", false},
      {u"http://site.test/dir/b.html%00.png", false},
      {u"file:///etc/passwd", false},
      {u"http://site.test/missing.html", false},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(WideToUtf8(row.url));
    EXPECT_EQ(!WebFileForUrl(row.url).empty(), row.maps);
  }
}

TEST_F(BrowserTest, NavigationRaisesTheControlsEventsInOrder) {
  WebBrowser wb(host_);
  std::vector<std::string> log;
  // Frames report through the top control's handlers and pass their own object as the first
  // argument, so comparing addresses tells them apart.
  auto who = [&](WebBrowser* d) { return d == &wb ? std::string("top") : std::string("frame"); };
  wb.OnBeforeNavigate2 = [&](WebBrowser* d, const std::u16string& url, int, const std::u16string&,
                             const std::u16string&, bool* cancel) {
    log.push_back("before " + who(d) + " " + WideToUtf8(url));
    *cancel = url.find(u"blocked") != std::u16string::npos;
  };
  wb.OnNavigateComplete2 = [&](WebBrowser* d, const std::u16string&) { log.push_back("navigated " + who(d)); };
  wb.OnDocumentComplete = [&](WebBrowser* d, const std::u16string&) { log.push_back("complete " + who(d)); };
  wb.OnTitleChange = [&](const std::u16string& t) { log.push_back("title " + WideToUtf8(t)); };
  wb.OnProgressChange = [&](int32_t p, int32_t) { log.push_back(p < 0 ? "progress -1" : "progress"); };
  wb.OnCommandStateChange = [&](int c, bool e) { log.push_back("command " + std::to_string(c) + (e ? "+" : "-")); };

  wb.Navigate(u"http://site.test/blocked.html");
  EXPECT_EQ(log, std::vector<std::string>{"before top http://site.test/blocked.html"});
  log.clear();
  wb.Navigate(u"http://site.test/");
  EXPECT_EQ(log.size(), 1u);  // the rest comes through the window's queue
  PumpPendingMessages();
  // The frame is loaded and completed between the top document's navigated and complete events, so
  // "complete top" means that its frame is done too.
  std::vector<std::string> expected = {
      "before top http://site.test/", "navigated top", "title Home", "command 2-", "command 1-",
      "before frame http://site.test/dir/frame.html", "navigated frame", "complete frame",
      "progress", "progress -1", "complete top"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(wb.LocationName, u"Home");
  EXPECT_EQ(wb.ReadyState, 4);
  ASSERT_EQ(wb.Frames().size(), 1u);
  EXPECT_EQ(wb.Frames()[0]->LocationURL, u"http://site.test/dir/frame.html");

  // The server's cookies arrive with the page; the travel log follows.
  wb.Navigate(u"http://site.test/dir/b.html");
  PumpPendingMessages();
  std::u16string cookies;
  ASSERT_TRUE(InternetGetCookieExW(u"http://site.test/dir/b.html", u"", &cookies, INTERNET_COOKIE_HTTPONLY));
  EXPECT_EQ(cookies, u"sid=9; lang=en");
  EXPECT_EQ(wb.BackList(), std::vector<std::u16string>{u"http://site.test/"});
  ASSERT_TRUE(wb.GoBack());
  PumpPendingMessages();
  EXPECT_EQ(wb.LocationURL, u"http://site.test/");
  EXPECT_EQ(wb.ForwardList(), std::vector<std::u16string>{u"http://site.test/dir/b.html"});

  // The range comes back packed in one integer, minimum in the low word and maximum in the high
  // one. The page's 10,250 gives 250 * 65536 + 10 = 16384010.
  int32_t range = 0;
  ASSERT_EQ(wb.ExecWB(OLECMDID_OPTICAL_GETZOOMRANGE, OLECMDEXECOPT_DONTPROMPTUSER, 0, &range), S_OK);
  EXPECT_EQ(range & 0xFFFF, 10);
  EXPECT_EQ(range >> 16, 250);
  // 300 is above the page's maximum of 250, so it fails, yet ZoomRequests below still records it
  // ahead of the accepted 200.
  EXPECT_EQ(wb.ExecWB(OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, 300, nullptr), E_INVALIDARG);
  EXPECT_EQ(wb.ExecWB(OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, 200, nullptr), S_OK);
  EXPECT_EQ(wb.Zoom, 200);
  EXPECT_EQ(wb.ZoomRequests, (std::vector<int>{300, 200}));
  EXPECT_EQ(wb.Document()->Select("a").size(), 1u);
  wb.Document()->execScript(u"alert(1)", u"JavaScript");
  EXPECT_EQ(wb.Document()->scripts, std::vector<std::u16string>{u"alert(1)"});
}

TEST_F(BrowserTest, FramesShowingTheirOwnPagesOrNestingDeepStayEmpty) {
  // A page framing itself, and pages framing the next one down to 20 levels.
  Write("site.test/self.html", "<html><body><iframe src=\"/self.html\"></iframe></body></html>");
  // The chain of files runs on to n19, far deeper than the depth expected below, so the stop must
  // come from the control's limit and not from a page that is missing.
  for (int i = 0; i < 20; ++i)
    Write("site.test/n" + std::to_string(i) + ".html",
          "<html><body><iframe src=\"n" + std::to_string(i + 1) + ".html\"></iframe></body></html>");
  WebBrowser wb(host_);
  int before = 0;
  wb.OnBeforeNavigate2 = [&](WebBrowser*, const std::u16string&, int, const std::u16string&,
                             const std::u16string&, bool*) { ++before; };
  wb.Navigate(u"http://site.test/self.html");
  PumpPendingMessages();
  EXPECT_EQ(wb.ReadyState, 4);
  // The frame object exists even though its page is refused; the empty LocationURL shows that
  // nothing was loaded. No before event is raised for it, so only the top navigation is counted.
  ASSERT_EQ(wb.Frames().size(), 1u);
  EXPECT_EQ(wb.Frames()[0]->LocationURL, u"");
  EXPECT_EQ(before, 1);

  before = 0;
  wb.Navigate(u"http://site.test/n0.html");
  PumpPendingMessages();
  int depth = 0;
  // Follows the first frame of each level until one is absent or has no address. Pages n1 to n8
  // load and the frame for n9 stays empty: depth 8, and 9 before events with n0 included.
  for (const WebBrowser* b = &wb; !b->Frames().empty() && !b->Frames()[0]->LocationURL.empty();
       b = b->Frames()[0].get())
    ++depth;
  EXPECT_EQ(depth, 8);
  EXPECT_EQ(before, 9);
}

TEST_F(BrowserTest, ServerWindowHandsOutTheBrowser) {
  WebBrowser wb(host_);
  wb.Navigate(u"http://site.test/");
  PumpPendingMessages();
  HWND server = FindWindowExW(FindWindowExW(wb.Window(), 0, u"Shell DocObject View", u""), 0,
                              u"Internet Explorer_Server", u"");
  ASSERT_EQ(server, wb.ServerWindow());
  uintptr_t token = 0;
  // The window answers the registered message with a token, not a pointer. ObjectFromLresult turns
  // it into an object whose calls go back to the thread that made the token.
  ASSERT_TRUE(SendMessageTimeoutW(server, RegisterWindowMessageW(u"WM_HTML_GETOBJECT"), 0, 0,
                                  SMTO_ABORTIFHUNG, 1000, &token));
  DispatchPtr browser;
  ASSERT_EQ(ObjectFromLresult(static_cast<LRESULT>(token), &browser), S_OK);
  VARIANT url;
  ASSERT_EQ(browser->Invoke(211, {}, &url), S_OK);
  EXPECT_EQ(std::get<std::u16string>(url), u"http://site.test/");
  ASSERT_EQ(browser->Invoke(500, {VARIANT(std::u16string(u"http://site.test/dir/b.html"))}, &url), S_OK);
  PumpPendingMessages();
  EXPECT_EQ(wb.LocationURL, u"http://site.test/dir/b.html");
}

TEST_F(BrowserTest, ClickOnALinksBoxFollowsIt) {
  Write("site.test/dir/links.html",
        "<html><body><a href=\"b.html\" data-box=\"10,10,20,10\">b</a><a href=\"/x.html\">no box</a>"
        "<map><area href=\"ftp://f.test/z\" data-box=\"50,10,5,5\"></map></body></html>");
  // A box is x, y, width, height with the far edges outside. For 10,10,20,10 that is x 10 to 29
  // and y 10 to 19, so 29,19 hits while 30,12 and 15,20 miss. The point 0,0 checks that the link
  // without a box catches nothing there.
  struct Case {
    int x, y;
    const char16_t* requested;  // "" when the click hits no link
  } cases[] = {
      {15, 12, u"http://site.test/dir/b.html"}, {29, 19, u"http://site.test/dir/b.html"},
      {30, 12, u""}, {15, 20, u""}, {9, 12, u""}, {0, 0, u""}, {52, 11, u"ftp://f.test/z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    WebBrowser wb(host_);
    wb.Navigate(u"http://site.test/dir/links.html");
    PumpPendingMessages();
    std::u16string asked;
    // Set after the page has loaded, so asked holds only what the click requests. Cancelling keeps
    // the control on the page.
    wb.OnBeforeNavigate2 = [&](WebBrowser*, const std::u16string& url, int, const std::u16string&,
                               const std::u16string&, bool* cancel) {
      asked = url;
      *cancel = true;
    };
    // The point travels in one value, x in the low word and y above it: 15,12 is 12 * 65536 + 15 =
    // 786447.
    SendMessageW(wb.ServerWindow(), WM_LBUTTONUP, 0, static_cast<LPARAM>(c.x | (c.y << 16)));
    EXPECT_EQ(asked, c.requested);
  }
}

TEST_F(BrowserTest, HostTakingTheDropTargetOfferReplacesTheControlsOwn) {
  struct Host : IDropTarget {
    // The host lives on the stack, so its count never deletes it; the count only shows whether the
    // control gives back the references it takes.
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override { return --refs; }
    HRESULT DragEnter(IDataObject*, DWORD, POINTL, DWORD*) override { return S_OK; }
    HRESULT DragOver(DWORD, POINTL, DWORD*) override { return S_OK; }
    HRESULT DragLeave() override { return S_OK; }
    HRESULT Drop(IDataObject*, DWORD, POINTL, DWORD*) override {
      ++drops;
      return S_OK;
    }
    int refs = 0, drops = 0;
  } host;
  // The replacement takes the drop only if the host answers S_OK and also supplies a target. In
  // the other two cases the control's own target stays in use.
  struct Row {
    const char* name;
    HRESULT answer;
    bool hand_over;
    int own_drops, host_drops;
  } rows[] = {{"host keeps out", E_NOTIMPL, false, 1, 0},
              {"host hands its own", S_OK, true, 0, 1},
              {"S_OK without a target", S_OK, false, 1, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    host.drops = 0;
    {
      WebBrowser wb(host_);
      int asked = 0;
      wb.OnGetDropTarget = [&](IDropTarget* own, IDropTarget** replacement) {
        ++asked;
        EXPECT_EQ(own, wb.OwnDropTarget());
        if (r.hand_over) *replacement = &host;
        return r.answer;
      };
      DWORD effect = DROPEFFECT_COPY;
      EXPECT_EQ(DragOnto(wb.ServerWindow(), nullptr, 0, POINTL{}, &effect, true), DRAGDROP_E_NOTREGISTERED)
          << "no target before the first document";
      wb.Navigate(u"http://site.test/");
      PumpPendingMessages();
      wb.Navigate(u"http://site.test/dir/b.html");  // asked again for every document
      PumpPendingMessages();
      EXPECT_EQ(asked, 2) << "top-level documents only, not their frames";
      EXPECT_EQ(DragOnto(wb.ServerWindow(), nullptr, 0, POINTL{}, &effect, true), S_OK);
      EXPECT_EQ(wb.OwnDropsTaken(), r.own_drops);
      EXPECT_EQ(host.drops, r.host_drops);
    }
    EXPECT_EQ(host.refs, 0) << "released with the control";
  }
}

TEST_F(BrowserTest, FocusNotificationBelongsToOneContentWindow) {
  WebBrowser wb(host_);
  EXPECT_EQ(wb.ContentWindow(), 0u);
  EXPECT_EQ(wb.DoVerb(OLEIVERB_UIACTIVATE), E_UNEXPECTED) << "no document";
  int heard = 0;
  wb.AttachFocusNotification([&] { ++heard; });
  wb.Navigate(u"http://site.test/dir/b.html");
  PumpPendingMessages();
  uint32_t first = wb.ContentWindow();
  EXPECT_NE(first, 0u);
  SetFocus(wb.ServerWindow());
  EXPECT_EQ(heard, 0) << "attached before any document";
  wb.AttachFocusNotification([&] { ++heard; });
  SetFocus(0);
  SetFocus(wb.ServerWindow());
  SetFocus(wb.ServerWindow());  // already focused: no new notice
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(wb.DoVerb(0), E_NOTIMPL);
  EXPECT_EQ(wb.DoVerb(OLEIVERB_UIACTIVATE), S_OK);
  EXPECT_TRUE(wb.UIActive());
  // Refresh brings a new content window. The registration belonged to the old one, so heard stays
  // at 1 through the focus change that follows.
  wb.Refresh();
  PumpPendingMessages();
  EXPECT_NE(wb.ContentWindow(), first);
  EXPECT_FALSE(wb.UIActive()) << "a new document starts inactive";
  SetFocus(0);
  SetFocus(wb.ServerWindow());
  EXPECT_EQ(heard, 1);
  wb.DetachFocusNotification();
  EXPECT_EQ(wb.FocusNotificationWindow(), 0u);
  SetFocus(0);
}

// A page's numbers at and past the int limits: taken at the limit, boxes
// whose size carries an edge past it end there, and a point scrolled near
// the limit is looked up in the page's own coordinates (each overflowed).
TEST(HtmlDocumentTest, NumbersAtTheIntLimitsSaturate) {
  auto doc = HtmlDocument::Parse(
      "<html><body data-scroll=\"2147483647,99999999999\">"
      "<a href=\"t\" data-box=\"0,2,30,2147483647\">tall</a>"
      "<a href=\"w\" data-box=\"2147483000,0,2147483647,10\">wide</a>"
      "<a href=\"n\" data-box=\"-2147483648,-5,-2147483648,3\">left</a>"
      "<a href=\"b\" data-box=\"4294967296,0,1,1\">beyond</a></body></html>");
  ASSERT_NE(doc, nullptr);
  const std::vector<int> links = doc->Select("a");
  ASSERT_EQ(links.size(), 4u);
  auto box = [&](int k) { return doc->elements[static_cast<size_t>(links[static_cast<size_t>(k)])].box; };
  // The tall box starts at 2 and adds 2147483647, the wide one adds as much to 2147483000, and the
  // left one goes below the lowest int, so each far edge stops at the limit. For the last link the
  // start itself, 4294967296, is cut to 2147483647.
  EXPECT_EQ(box(0).bottom, 2147483647);
  EXPECT_EQ(box(1).right, 2147483647);
  EXPECT_EQ(box(2).right, -2147483647 - 1);
  EXPECT_EQ(box(3).left, 2147483647);
  EXPECT_EQ(doc->scroll_width, 2147483647);
  EXPECT_EQ(doc->scroll_height, 2147483647);
  EXPECT_EQ(doc->ElementFromPoint(5, 2147483000), links[0]);
  doc->ScrollBy(2147483647, 0);
  EXPECT_EQ(doc->scroll_x, 2147483647);
  // Points are relative to the scrolled view. 100 + 2147483647 lies past the limit and finds
  // nothing, while -100 gives 2147483547, inside the wide link's 2147483000 to 2147483647.
  EXPECT_EQ(doc->ElementFromPoint(100, 5), -1);
  EXPECT_EQ(doc->ElementFromPoint(-100, 5), links[1]);
}

TEST_F(BrowserTest, ScrollingCommandsAndAcceleratorsOfTheShownDocument) {
  Write("site.test/long.html", "<html><body data-scroll=\"300,2000\"></body></html>");
  WebBrowser b(host_);
  MSG key{b.ServerWindow(), WM_KEYDOWN, 'F', 0, 0};
  EXPECT_EQ(b.TranslateAccelerator(key), E_UNEXPECTED) << "no document";
  EXPECT_EQ(b.ExecWB(6, 0, 0, nullptr), E_UNEXPECTED);
  b.Navigate(u"http://site.test/long.html");
  PumpPendingMessages();
  ASSERT_NE(b.Document(), nullptr);
  EXPECT_EQ(b.TranslateAccelerator(key), S_FALSE);
  b.AcceleratorKeys = {'F'};
  EXPECT_EQ(b.TranslateAccelerator(key), S_OK);
  EXPECT_EQ(b.OfferedAccelerators.size(), 3u);
  EXPECT_EQ(b.ExecWB(6, 0, 0, nullptr), S_OK);
  EXPECT_EQ(b.ExecWB(4, 0, 0, nullptr), S_OK);
  EXPECT_EQ(b.ExecutedCommands, (std::vector<int>{6, 4}));
  b.SetBounds(5, 6, 300, 500);
  RECT r{};
  GetClientRect(b.ServerWindow(), &r);
  EXPECT_EQ(r.bottom, 500) << "the control's windows fill its place";
  HtmlDocument& d = *b.Document();
  d.view_height = 500;
  // Each row scrolls on from where the last one stopped. The page is 2000 high and the view 500,
  // so y stays within 0 and 1500: 700 + 900 = 1600 is cut to 1500, and 1500 - 2000 to 0.
  struct Row {
    int dy, y;
  } rows[] = {{-100, 0}, {700, 700}, {900, 1500}, {-2000, 0}, {1 << 30, 1500}};
  for (const Row& r : rows) {
    d.ScrollBy(0, r.dy);
    EXPECT_EQ(d.scroll_y, r.y) << r.dy;
  }
}

}  // namespace
}  // namespace win
