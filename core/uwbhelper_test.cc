#include "core/uwbhelper.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/tabformfixture.h"
#include "core/uconfig.h"
#include "core/ufunction2.h"
#include "core/usitewarden.h"
#include "platform/win/text.h"

namespace cv {
namespace {

using namespace win;

// A frameset page: a left frame, a right frame holding an inline frame with
// a link. Boxes are in each document's own coordinates.
class PageHelperTest : public TabFormFixture {
 protected:
  void SetUp() override {
    TabFormFixture::SetUp();
    Page("plain.test/index.html",
         "<html><body>"
         "<a id='wrap' href='/wrapped' data-box='0,0,50,10'><img data-box='0,0,20,10'></a>"
         "<a href='/deep' data-box='0,20,50,10'><span data-box='0,20,50,10'><b data-box='0,20,10,10'>x</b>"
         "</span></a>"
         "<map><area href='http://other.test/area' data-box='0,40,20,10'></map>"
         "<iframe src='/inline.html' data-box='200,0,100,100'></iframe>"
         "</body></html>");
    Page("plain.test/inline.html", "<html><body><p data-box='0,0,100,100'>i</p></body></html>");
    Page("frames.test/index.html",
         "<html><frameset><frame src='/left.html' data-box='0,0,100,200'>"
         "<frame src='/right.html' data-box='100,0,200,200'></frameset></html>");
    Page("frames.test/left.html", "<html><body><p data-box='0,0,100,200'>l</p></body></html>");
    Page("frames.test/right.html",
         "<html><body><p data-box='0,0,200,200'>r</p>"
         "<iframe src='/inner.html' data-box='10,50,80,60'></iframe></body></html>");
    Page("frames.test/inner.html", "<html><body><a href='/in' data-box='5,5,20,10'>in</a></body></html>");
  }
  static std::vector<std::u16string> Lines(const std::u16string& s) { return SplitLines(s); }
};

TEST_F(PageHelperTest, FramesAreCountedPlacedAndSearchedForLinks) {
  Tfrmwb* plain = Open(u"http://plain.test/");
  WebBrowser& top = plain->wb1();
  EXPECT_EQ(FrameCount(&top), 1);
  RECT none = FrameRect(&top);
  EXPECT_EQ(none.left | none.top | none.right | none.bottom, 0);  // the page's own browser has no host
  std::string url;
  EXPECT_FALSE(LinkAtPoint(&top, POINT{5, 5}, &url));  // only frames are searched

  Tfrmwb* frames = Open(u"http://frames.test/");
  WebBrowser& set = frames->wb1();
  ASSERT_EQ(FrameCount(&set), 2);
  WebBrowser* right = FrameBrowser(&set, 1);
  ASSERT_EQ(FrameCount(right), 1);
  WebBrowser* inner = FrameBrowser(right, 0);
  ASSERT_NE(FrameElement(inner), nullptr);
  EXPECT_EQ(FrameElement(inner)->tag, "iframe");
  RECT r = FrameRect(inner);
  EXPECT_EQ(r.left, 110);
  EXPECT_EQ(r.top, 50);
  EXPECT_EQ(r.right, 190);
  EXPECT_EQ(r.bottom, 110);
  EXPECT_EQ(FrameBrowser(&set, 2), nullptr);
  // A link two frames down, at top-document point 100+10+5, 50+5.
  ASSERT_TRUE(LinkAtPoint(&set, POINT{117, 57}, &url));
  EXPECT_EQ(url, "http://frames.test/in");
  EXPECT_FALSE(LinkAtPoint(&set, POINT{140, 57}, &url));
  // Scrolled documents move what they hold: the right frame's by (7, 30),
  // then the inner one's by 5 down.
  right->Document()->scroll_x = 7;
  right->Document()->scroll_y = 30;
  r = FrameRect(inner);
  EXPECT_EQ(r.left, 103);
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(r.right, 183);
  EXPECT_EQ(r.bottom, 80);
  inner->Document()->scroll_y = 5;
  url.clear();
  ASSERT_TRUE(LinkAtPoint(&set, POINT{113, 23}, &url));
  EXPECT_EQ(url, "http://frames.test/in");
  EXPECT_FALSE(LinkAtPoint(&set, POINT{117, 57}, &url));
}

// A page places its frames anywhere an int reaches; places beyond it are
// taken at its limit instead of overflowing on the way down the frames.
TEST_F(PageHelperTest, FramePlacesAtTheEndsOfAnIntStayWithinIt) {
  Page("far.test/index.html",
       "<html><body><iframe src='/mid.html' data-box='2000000000,-2147483648,100,100'></iframe></body></html>");
  Page("far.test/mid.html",
       "<html><body><iframe src='/in.html' data-box='2000000000,-2000000000,2147483647,100'></iframe></body></html>");
  Page("far.test/in.html", "<html><body><a href='/x' data-box='0,0,10,10'>x</a></body></html>");
  Tfrmwb* page = Open(u"http://far.test/");
  WebBrowser& top = page->wb1();
  WebBrowser* mid = FrameBrowser(&top, 0);
  ASSERT_NE(mid, nullptr);
  top.Document()->scroll_y = 5;
  WebBrowser* in = FrameBrowser(mid, 0);
  ASSERT_NE(in, nullptr);
  RECT r = FrameRect(in);
  EXPECT_EQ(r.left, 2147483647);
  EXPECT_EQ(r.top, -2147483648);
  EXPECT_EQ(r.right, 2147483647);
  std::string url;
  EXPECT_FALSE(LinkAtPoint(&top, POINT{100, 100}, &url));
  std::vector<WebBrowser*> applied;
  ApplyToFrameAt(page, false, 1, OnScreen(top.ServerWindow(), POINT{100, 100}), true, [&](int, WebBrowser* b) {
    applied.push_back(b);
    return true;
  });
  EXPECT_EQ(applied, (std::vector<WebBrowser*>{&top}));
}

TEST_F(PageHelperTest, LinkUnderTheCursorTakesTheElementOrItsParent) {
  Tfrmwb* page = Open(u"http://plain.test/");
  WebBrowser& wb = page->wb1();
  struct Row {
    int x, y;
    const char* url;  // null: no link
  } rows[] = {
      {15, 5, "http://plain.test/wrapped"},   // image inside the link
      {30, 5, "http://plain.test/wrapped"},   // the link itself
      {5, 25, nullptr},                       // two levels below the link
      {20, 25, "http://plain.test/deep"},     // the span, one level below
      {5, 45, "http://other.test/area"},      // an image map's area
      {5, 75, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.x) + "," + std::to_string(row.y));
    // The cursor is given on the screen; the content window's place counts.
    POINT screen = OnScreen(wb.ServerWindow(), POINT{row.x, row.y});
    SetCursorPos(screen.x, screen.y);
    std::string url;
    bool found = LinkAtCursor(&wb, wb.ServerWindow(), &url);
    EXPECT_EQ(found, row.url != nullptr);
    if (row.url) {
      EXPECT_EQ(url, row.url);
    }
  }
}

TEST_F(PageHelperTest, ScriptsRunInTheDocumentOrInEveryFrame) {
  Tfrmwb* page = Open(u"http://frames.test/");
  WebBrowser& set = page->wb1();
  WebBrowser* left = FrameBrowser(&set, 0);
  WebBrowser* right = FrameBrowser(&set, 1);
  WebBrowser* inner = FrameBrowser(right, 0);
  ExecScriptInPage(page, u"a()", false);
  ExecScriptInPage(page, u"b()", true);
  EXPECT_EQ(set.Document()->scripts, (std::vector<std::u16string>{u"a()", u"b()"}));
  for (WebBrowser* frame : {left, right, inner}) {
    ASSERT_NE(frame->Document(), nullptr);
    EXPECT_EQ(frame->Document()->scripts, (std::vector<std::u16string>{u"b()"}));
  }

  AllowRightClickGeneral(page);
  auto lines = Lines(inner->Document()->scripts.back());
  ASSERT_EQ(lines.size(), 26u);
  EXPECT_EQ(lines[1], u"function orikc83729() {");
  EXPECT_EQ(lines[2], u"  document.oncontextmenu = null;");
  EXPECT_EQ(lines[10], u"  document.oncopy = null;");
  EXPECT_EQ(lines[11], u"  if (document.body) {");
  EXPECT_EQ(lines[12], u"   document.body.oncontextmenu = null;");
  EXPECT_EQ(lines[21], u"  }");
  EXPECT_EQ(lines[22], u"  removeContextOn(\"img\");");
  EXPECT_EQ(lines[23], u"  removeContextOn(\"td\");");
  EXPECT_EQ(lines[25], u"orikc83729();");
}

TEST_F(PageHelperTest, CommandsGoToTheFrameUnderThePointOfAFrameset) {
  std::vector<WebBrowser*> applied;
  auto proc = [&](int command, WebBrowser* b) {
    EXPECT_EQ(command, 2);
    applied.push_back(b);
    return false;
  };
  Tfrmwb* page = Open(u"http://frames.test/");
  WebBrowser& set = page->wb1();
  ApplyToFrameAt(page, false, 2, OnScreen(set.ServerWindow(), POINT{150, 20}), true, proc);
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(applied[0], FrameBrowser(&set, 1));
  // Not at a point: the page first, then each frame depth first until one
  // takes it (none does here).
  applied.clear();
  ApplyToFrameAt(page, true, 2, POINT{}, false, proc);
  WebBrowser* right = FrameBrowser(&set, 1);
  EXPECT_EQ(applied, (std::vector<WebBrowser*>{&set, FrameBrowser(&set, 0), right, FrameBrowser(right, 0)}));

  // Inline frames only: the command goes to the page's own document.
  Tfrmwb* plain = Open(u"http://plain.test/");
  applied.clear();
  ApplyToFrameAt(plain, false, 2, OnScreen(plain->wb1().ServerWindow(), POINT{250, 50}), true, proc);
  EXPECT_EQ(applied, (std::vector<WebBrowser*>{&plain->wb1()}));
}

TEST_F(PageHelperTest, ImprovedAllowClickFollowsItsPatternWhenOneIsSet) {
  TPluginTestForm& form = Form();
  form.Config().AllowClickRunning = true;
  Tfrmwb* page = Open(u"http://plain.test/");
  // Navigate-complete injects the handlers, document-complete runs the
  // general script, in the page and in its inline frame.
  for (WebBrowser* b : {&page->wb1(), FrameBrowser(&page->wb1(), 0)}) {
    const auto& scripts = b->Document()->scripts;
    ASSERT_EQ(scripts.size(), 2u);
    auto lines = SplitLines(scripts[0]);
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[1], u"document.attachEvent(\"oncontextmenu\",orikc83730);");
    EXPECT_EQ(lines[6], u"if (document.body) {");
    EXPECT_EQ(lines[7], u" document.body.attachEvent(\"oncontextmenu\",orikc83730);");
    EXPECT_EQ(lines[9], u"document.body.attachEvent(\"onbeforecopy\",orikc83730);");
    EXPECT_EQ(lines[12], u"}");
    EXPECT_EQ(scripts[1], BuildAllowClickScript(page));
  }

  form.Config().WriteInteger(u"c_enableallowclickpattern", 1);
  form.Config().WriteString(u"c_allowclickpattern", u"*://other.test/*");
  form.Config().Load();
  TPluginTestForm::SiteWarden()->LoadPatterns();
  const auto& scripts = page->wb1().Document()->scripts;
  page->InjectAllowClickHandlers(&page->wb1(), u"http://plain.test/");
  EXPECT_EQ(scripts.size(), 2u);  // outside the pattern
  page->InjectAllowClickHandlers(&page->wb1(), u"http://other.test/x");
  EXPECT_EQ(scripts.size(), 3u);
}

}  // namespace
}  // namespace cv
