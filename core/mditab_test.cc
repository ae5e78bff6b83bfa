#include "core/mditab.h"

#include <climits>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/tabformfixture.h"
#include "core/uoledragdrop.h"
#include "platform/win/ole.h"
#include "platform/win/draw.h"
#include "platform/win/text.h"

namespace cv {
namespace {

using namespace win;

TEST(TabCaptionTest, FitsTheTabUnderTheFixedMetric) {
  // 7 pixels a character; a 155-wide tab leaves 129 for the text.
  TMDITab strip(nullptr);
  std::u16string pair = u"\xD83D\xDE00";  // one character, two units
  struct Row {
    int width;
    bool bold;
    std::u16string text, shown;
  } rows[] = {
      {155, false, std::u16string(17, u'a'), std::u16string(17, u'a')},         // "*" + 17 = 126
      {155, false, std::u16string(18, u'a'), std::u16string(15, u'a') + u".."},  // cut to fit with ".."
      {155, true, std::u16string(18, u'a'), std::u16string(18, u'a')},          // no "*" to leave room for
      {155, true, std::u16string(19, u'a'), std::u16string(16, u'a') + u".."},
      // The cut never leaves half a surrogate pair.
      {155, false, std::u16string(14, u'a') + pair + u"bb", std::u16string(14, u'a') + u".."},
      {155, false, std::u16string(13, u'a') + pair + u"bbb", std::u16string(13, u'a') + pair + u".."},
      // A tab too narrow for anything: the cut stops at the empty text.
      {20, false, u"abc", u"."},
      {20, true, u"abc", u".."},
      {155, false, u"", u""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(WideToUtf8(r.text) + " width " + std::to_string(r.width));
    strip.TabWidth = r.width;
    strip.Bold = r.bold;
    EXPECT_EQ(strip.FitTabCaption(r.text), r.shown);
  }
}

// An index beyond the tabs is refused with the list's error, where it read
// past the records.
TEST(TabIndexTest, IndexesBeyondTheTabsAreRefused) {
  TMDITab strip(nullptr);
  for (int index : {0, -1, 1, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(index);
    EXPECT_THROW(strip.PageAt(index), std::out_of_range);
    EXPECT_THROW(strip.Page(index), std::out_of_range);
    EXPECT_THROW(strip.Caption(index), std::out_of_range);
  }
  EXPECT_EQ(strip.Selected(), nullptr);
}

class TabStripTest : public TabFormFixture {
 protected:
  void SetUp() override {
    TabFormFixture::SetUp();
    for (const char* host : {"a.test", "b.test", "c.test"})
      Page(std::string(host) + "/index.html",
           "<html><head><title>" + std::string(host) + "</title></head><body></body></html>");
  }
  // Three pages A, B, C (the form's blank first page closed), C in front.
  void ThreePages() {
    Form().FormShow();
    Run(100);
    Strip().TabWidth = 155;  // the geometry below; the settings' default is 165
    Tfrmwb* blank = Form().CurrentPage();
    a_ = Open(u"http://a.test/");
    b_ = Open(u"http://b.test/");
    c_ = Open(u"http://c.test/");
    Strip().ClosePageTab(0);
    Run(50);
    ASSERT_EQ(Strip().PageTabCount(), 3);
    ASSERT_NE(Strip().Page(0), blank);
  }
  TMDITab& Strip() { return Form().Tabs(); }
  void Mouse(UINT message, int x, int y) { SendMessageW(Strip().Handle(), message, 0, MAKELPARAM(x, y)); }
  void Click(int x, int y, UINT down = WM_LBUTTONDOWN, UINT up = WM_LBUTTONUP) {
    Mouse(down, x, y);
    Mouse(up, x, y);
    Run(30);
  }
  std::vector<std::u16string> Titles() {
    std::vector<std::u16string> out;
    for (int i = 0; i < Strip().PageTabCount(); ++i) out.push_back(Strip().PageAt(i).caption);
    return out;
  }
  Tfrmwb *a_ = nullptr, *b_ = nullptr, *c_ = nullptr;
};

TEST_F(TabStripTest, TabsAreDrawnWithTheSelectedOneMarked) {
  ThreePages();
  TMDITab& s = Strip();
  EXPECT_EQ(s.TabIndex(), 2);
  b_->SetAutoRefresh(true, 60000);
  s.Paint();
  auto ops = DrawList(s.Handle());
  ASSERT_EQ(ops.size(), 6u);  // a text and a close glyph per tab
  EXPECT_EQ(ops[0].text, u"a.test");
  EXPECT_EQ(ops[0].x, 6);
  EXPECT_EQ(ops[0].y, 3);
  EXPECT_FALSE(ops[0].italic);
  EXPECT_EQ(ops[1].kind, TDrawOp::kImage);
  EXPECT_EQ(ops[1].x, 155 - 18);
  EXPECT_TRUE(ops[2].italic);  // b refreshes itself
  EXPECT_EQ(ops[4].text, u"*c.test");
  EXPECT_EQ(ops[4].x, 2 * 155 + 10);
  EXPECT_EQ(ops[4].y, 4);
  EXPECT_EQ(ops[5].y, 3);

  s.HighlightColor = RGB(200, 0, 0);
  s.SetColors(clBtnFace, RGB(1, 2, 3));
  ops = DrawList(s.Handle());
  EXPECT_EQ(ops[0].color, RGB(1, 2, 3));
  EXPECT_EQ(ops[4].text, u"c.test");  // a highlighted tab needs no "*"
  EXPECT_EQ(ops[4].color, RGB(200, 0, 0));
  s.HighlightColor = clNone;
  s.SetBold(true);
  ops = DrawList(s.Handle());
  EXPECT_EQ(ops[4].text, u"c.test");
  EXPECT_TRUE(ops[4].bold);
  EXPECT_FALSE(ops[0].bold);
}

TEST_F(TabStripTest, ClicksSelectCloseAndReportOnTheDrawnTabs) {
  ThreePages();
  TMDITab& s = Strip();
  int closes = 0;
  std::vector<std::pair<TTabMouseUpType, Tfrmwb*>> ups;
  int adds = 0, deletes = 0;
  s.OnCloseClick = [&](TMDITab* sender) {
    EXPECT_EQ(sender, &s);
    ++closes;
  };
  s.OnTabMouseUp = [&](TMDITab* sender, TTabMouseUpType type, Tfrmwb* page, int, int) {
    EXPECT_EQ(sender, &s);
    ups.push_back({type, page});
  };
  auto form_handler = s.OnAddDelete;
  s.OnAddDelete = [&](TMDITab* sender, bool added, bool deleted) {
    EXPECT_EQ(sender, &s);
    adds += added;
    deletes += deleted;
    if (form_handler) form_handler(sender, added, deleted);
  };

  Click(60, 10);  // the middle of tab A
  EXPECT_EQ(s.TabIndex(), 0);
  EXPECT_TRUE(Form().IsCurrentPage(a_));
  EXPECT_TRUE(GetWindowLongW(a_->Handle(), GWL_STYLE) & WS_VISIBLE);
  EXPECT_FALSE(GetWindowLongW(c_->Handle(), GWL_STYLE) & WS_VISIBLE);
  Click(155 + 12, 10);  // B's icon
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_EQ(ups[0].first, tmtIcon);
  EXPECT_EQ(ups[0].second, b_);
  // A right click counts only near the last left press.
  Click(155 + 60, 10, WM_RBUTTONDOWN, WM_RBUTTONUP);
  EXPECT_EQ(ups.size(), 1u);
  Click(155 + 17, 10, WM_RBUTTONDOWN, WM_RBUTTONUP);
  ASSERT_EQ(ups.size(), 2u);
  EXPECT_EQ(ups[1].first, tmtOther);

  // Shown order: C, A, B. Closing B shows A, the page shown before it,
  // though C is B's neighbour.
  Mouse(WM_LBUTTONDOWN, 2 * 155 - 10, 10);
  Mouse(WM_LBUTTONUP, 2 * 155 - 10, 10);
  Run(50);
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"a.test", u"c.test"}));
  EXPECT_TRUE(Form().IsCurrentPage(a_));
  EXPECT_EQ(s.TabIndex(), 0);

  // A press and release more than 10 pixels apart is no click.
  Mouse(WM_LBUTTONDOWN, 155 + 100, 10);
  Mouse(WM_LBUTTONUP, 155 + 100 + 11 + 30, 10);
  EXPECT_EQ(s.PageTabCount(), 2);
  // Double click and middle click close; the only tab never closes.
  Mouse(WM_LBUTTONDBLCLK, 155 + 50, 10);
  Run(50);
  EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"a.test"}));
  Click(155 - 10, 10);
  Click(50, 10, WM_MBUTTONDOWN, WM_MBUTTONUP);
  Mouse(WM_LBUTTONDBLCLK, 50, 10);
  EXPECT_EQ(s.PageTabCount(), 1);
  EXPECT_EQ(closes, 2);  // the glyph was clicked; the close was refused
  EXPECT_EQ(adds, 0);
  EXPECT_EQ(deletes, 2);
}

TEST_F(TabStripTest, DraggingMovesATabOnlyOntoAnother) {
  ThreePages();
  TMDITab& s = Strip();
  Mouse(WM_LBUTTONDOWN, 10, 10);
  Mouse(WM_MOUSEMOVE, 10 + 30, 10);  // dragging, still over A
  Mouse(WM_LBUTTONUP, 10 + 30, 10);
  EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"a.test", u"b.test", u"c.test"}));
  Mouse(WM_LBUTTONDOWN, 10, 10);
  Mouse(WM_MOUSEMOVE, 2 * 155 + 20, 10);
  EXPECT_EQ(s.Hint, u"c.test");
  Mouse(WM_LBUTTONUP, 2 * 155 + 20, 10);
  EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"b.test", u"c.test", u"a.test"}));
  EXPECT_EQ(s.Selected(), a_);
  EXPECT_EQ(s.Caption(2), u"a.test");
  // The moved tab keeps its page's closing: closing it from its new place
  // removes exactly it.
  s.ClosePageTab(2);
  Run(50);
  EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"b.test", u"c.test"}));
}

TEST_F(TabStripTest, BackgroundPercentageLeadsTheCaptionUntilDone) {
  ThreePages();
  TMDITab& s = Strip();
  a_->wb1().RaiseProgress(40, 100);
  EXPECT_EQ(s.PageAt(0).caption, u"[40%]a.test");
  a_->wb1().RaiseProgress(100, 100);
  EXPECT_EQ(s.PageAt(0).caption, u"a.test");
  // A page opened from another's link gets the last tab and is selected.
  Click(60, 10);
  Tfrmwb* popup = a_->wb1().RaiseNewWindow(u"http://b.test/") ? Form().CurrentPage() : nullptr;
  Run(50);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(s.Page(s.PageTabCount() - 1), popup);
  EXPECT_EQ(s.TabIndex(), s.PageTabCount() - 1);
}

TEST_F(TabStripTest, DroppedLinksOpenInTheTabUnderThemOrANewPageBeyondTheLimit) {
  ThreePages();
  TMDITab& s = Strip();
  auto drop_link = [&](const std::string& url, POINT client) {
    TBlockDataObject data;
    data.Add(static_cast<CLIPFORMAT>(RegisterClipboardFormatW(u"UniformResourceLocator")), url + std::string(1, '\0'));
    TOleDrop drop;
    drop.Register(s.Handle(), true);
    DWORD effect = DROPEFFECT_COPY;
    DragOnto(s.Handle(), &data, 0, POINTL{0, 0}, &effect, true);
    s.DropUrl(drop, OnScreen(s.Handle(), client));
    drop.Register(s.Handle(), false);
    Run(50);
  };
  drop_link("  http://c.test/  ", POINT{155 + 30, 10});
  EXPECT_EQ(b_->wb1().LocationURL, u"http://c.test/");
  while (Form().PageCount() < kTabLimit) Form().NewPage();
  EXPECT_FALSE(Form().CanOpenTab());
  drop_link("http://a.test/", POINT{30, s.TabHeight + 5});  // beside the tabs
  EXPECT_EQ(Form().PageCount(), kTabLimit + 1);
  EXPECT_EQ(Form().CurrentPage()->wb1().LocationURL, u"http://a.test/");
}

}  // namespace
}  // namespace cv
