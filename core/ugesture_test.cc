#include "core/ugesture.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win/draw.h"
#include "platform/win/forms.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

namespace cv {
namespace {

using namespace win;

constexpr char16_t kDefaults[] =
    u"L:msg_back\r\nR:msg_forward\r\nU:msg_gotop\r\nD:msg_gobottom\r\nDR:msg_closecurrenttab\r\n"
    u"UD:msg_refresh\r\nLR:msg_newtabopen";

TEST(GestureDefinitionsTest, LinesBecomeRecordsWithCodesAndValues) {
  auto records = ParseGestureDefinitions(kDefaults, u"lr:http://a.test/x:y\r\nLR:second\r\nD:down");
  ASSERT_EQ(records.size(), 7u);
  EXPECT_EQ(records[4].directions, u"DR");
  EXPECT_EQ(records[4].command, u"msg_closecurrenttab");
  EXPECT_EQ(records[4].codes, (std::vector<int32_t>{kGestureDown, kGestureRight}));
  EXPECT_EQ(records[6].value, u"http://a.test/x:y") << "first value line, matched ignoring case";
  EXPECT_EQ(records[3].value, u"down");
  EXPECT_EQ(records[0].value, u"") << "\"L\" is no prefix of \"lr:\"";

  // Other letters repeat the code last given, across lines; no colon: skipped.
  records = ParseGestureDefinitions(u"X:first\nno colon here\nrx:second\nY::third\n:empty", u"");
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].codes, (std::vector<int32_t>{kGestureLeft}));
  EXPECT_EQ(records[1].codes, (std::vector<int32_t>{kGestureRight, kGestureRight}));
  EXPECT_EQ(records[2].codes, (std::vector<int32_t>{kGestureRight}));
  EXPECT_EQ(records[2].command, u":third") << "split at the first colon";
  EXPECT_TRUE(records[3].codes.empty());
}

// Stored texts of many lines are read in one pass over each: trying every
// value line for every definition took hours here.
TEST(GestureDefinitionsTest, ManyLinesFindTheirValuesInOnePass) {
  constexpr int kLines = 100000;
  std::u16string definitions, values;
  for (int i = 0; i < kLines; ++i) {
    definitions += u"R:msg_forward\r\n";
    values += u"U:x\r\n";
  }
  values += u"u:y\r\nr:found";
  auto records = ParseGestureDefinitions(definitions, values);
  ASSERT_EQ(records.size(), static_cast<size_t>(kLines));
  EXPECT_EQ(records.front().value, u"found");
  EXPECT_EQ(records.back().value, u"found");
}

TEST(GestureDefinitionsTest, CatalogueHasSixtyFourNamesNoneFirst) {
  EXPECT_EQ(GestureCommandIndex(u"conf_none"), 0);
  EXPECT_EQ(GestureCommandIndex(u"msg_closecurrenttab"), 5);
  EXPECT_EQ(GestureCommandIndex(u"msg_close"), 63);
  EXPECT_EQ(GestureCommandIndex(u"MSG_CLOSE"), -1);
  std::vector<std::u16string> seen;
  for (size_t i = 0; i < kGestureCommandCount; ++i) {
    std::u16string name = GestureCommands()[i];
    EXPECT_EQ(std::count(seen.begin(), seen.end(), name), 0) << WideToUtf8(name);
    seen.push_back(name);
  }
}

class GestureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseManualClock();
    RegisterClassW(u"TGestureHost", nullptr);
    control_ = CreateWindowExW(0, u"TGestureHost", u"", WS_VISIBLE, 100, 100, 400, 300, 0);
    g_.Definitions = kDefaults;
    g_.OnGesture = [this](Tgesture*, const Tgesturerec& r) { done_.push_back(r.command); };
    g_.OnGestureEnd = [this] { ++ends_; };
  }
  void TearDown() override {
    DestroyWindow(control_);
    UseRealClock();
  }
  // Moves the cursor by (dx, dy) and lets the tracker see it.
  bool Move(int dx, int dy) {
    POINT p{};
    GetCursorPos(&p);
    SetCursorPos(p.x + dx, p.y + dy);
    return g_.Track();
  }
  HWND control_ = 0;
  Tgesture g_;
  std::vector<std::u16string> done_;
  int ends_ = 0;
};

TEST_F(GestureTest, PathsBecomeDirectionsAndTheirCommand) {
  struct Row {
    const char* name;
    std::vector<std::pair<int, int>> moves;
    std::vector<int32_t> codes;
    bool drawn;
    const char16_t* command;  // null: none runs
  } rows[] = {
      {"down then right", {{0, 50}, {50, 0}}, {kGestureDown, kGestureRight}, true, u"msg_closecurrenttab"},
      {"right then down is RD, not defined", {{50, 0}, {0, 50}}, {kGestureRight, kGestureDown}, true, nullptr},
      {"no movement", {}, {}, false, nullptr},
      {"below the threshold on both axes", {{9, 9}, {-9, -9}}, {}, false, nullptr},
      {"within 8 pixels", {{8, 0}}, {}, false, nullptr},
      {"diagonal counts as vertical", {{20, -20}}, {kGestureUp}, true, u"msg_gotop"},
      {"repeats add one code", {{-15, 0}, {-15, 0}, {-15, 3}}, {kGestureLeft}, true, u"msg_back"},
      {"no definition", {{0, 30}, {30, 0}, {0, -30}}, {kGestureDown, kGestureRight, kGestureUp}, true, nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    done_.clear();
    SetCursorPos(300, 250);
    ASSERT_TRUE(g_.Begin(control_, false));
    EXPECT_EQ(g_.StartX, 200);
    EXPECT_EQ(g_.StartY, 150);
    for (auto [dx, dy] : r.moves) EXPECT_TRUE(Move(dx, dy));
    EXPECT_EQ(g_.Directions, r.codes);
    EXPECT_EQ(g_.TrailShown, r.drawn);
    EXPECT_EQ(g_.Finish(), r.drawn);
    EXPECT_FALSE(g_.Active);
    EXPECT_FALSE(g_.Track()) << "idle after the release";
    if (r.command) {
      ASSERT_EQ(done_.size(), 1u);
      EXPECT_EQ(done_[0], r.command);
    } else {
      EXPECT_TRUE(done_.empty());
    }
  }
}

TEST_F(GestureTest, TrailStartsAtTheFirstCountedMoveAndCancelResets) {
  SetCursorPos(50, 50);
  EXPECT_FALSE(g_.Begin(control_, false)) << "outside the control";
  SetCursorPos(150, 150);
  // What the control and its child show, and a window holding the capture.
  TCanvas(control_).FillRect(RECT{1, 2, 3, 4});
  HWND child = CreateWindowExW(0, u"TGestureHost", u"", WS_CHILD | WS_VISIBLE, 10, 20, 50, 50, control_);
  TCanvas(child).TextOut(5, 5, u"page text");
  HWND holder = CreateWindowExW(0, u"TGestureHost", u"", 0, 0, 0, 1, 1, 0);
  int cancelled = 0;
  SetWindowProc(holder, [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_CANCELMODE) ++cancelled;
    return DefWindowProcW(h, m, w, l);
  });
  SetCapture(holder);
  ASSERT_TRUE(g_.Begin(control_, false));
  int ends = ends_;
  Move(40, 0);
  Move(0, 40);
  EXPECT_EQ(cancelled, 1) << "once, at the first counted move";
  ASSERT_EQ(g_.TrailImage.Background.size(), 2u);
  EXPECT_EQ(g_.TrailImage.Background[0].rect.right, 3);
  EXPECT_EQ(g_.TrailImage.Background[1].text, u"page text");
  EXPECT_EQ(g_.TrailImage.Background[1].x, 15);
  EXPECT_EQ(g_.TrailImage.Background[1].y, 25);
  ReleaseCapture();
  DestroyWindow(holder);
  DestroyWindow(child);
  EXPECT_EQ(g_.TrailImage.Width, 400);
  EXPECT_EQ(g_.TrailImage.PenWidth, 4);
  ASSERT_EQ(g_.TrailImage.Lines.size(), 2u);
  EXPECT_EQ(g_.TrailImage.Lines[1].left, 90);
  EXPECT_EQ(g_.TrailImage.Lines[1].bottom, 90);
  g_.Cancel();
  EXPECT_FALSE(g_.Active);
  EXPECT_TRUE(g_.Directions.empty());
  EXPECT_FALSE(g_.TrailShown);
  EXPECT_EQ(ends_, ends + 1);
  EXPECT_FALSE(g_.Finish());
  EXPECT_TRUE(done_.empty());
}

TEST_F(GestureTest, PreviewShowsOnlyWhileTheSequenceMatches) {
  g_.ShowPreview = true;
  g_.Host = [](std::u16string_view c) { return u"<" + std::u16string(c) + u">"; };
  SetCursorPos(300, 250);
  ASSERT_TRUE(g_.Begin(control_, true));
  Move(0, 30);
  ASSERT_TRUE(g_.Preview);
  EXPECT_TRUE(g_.PreviewTimerEnabled);
  Move(30, 0);  // DR
  for (int i = 0; i < 30; ++i) {
    AdvanceClock(10);
    PumpPendingMessages();
  }
  HWND window = g_.Preview->Handle();
  ASSERT_TRUE(IsWindowVisible(window));
  const std::u16string text = u" => <msg_closecurrenttab>";
  int margin = 4 + 2;
  EXPECT_EQ(g_.Preview->BitmapWidth, 22 * 2 + 2 * margin + TextExtent(text).cx);
  EXPECT_EQ(g_.Preview->BitmapHeight, 2 * margin + 22);
  RECT r{};
  GetWindowRect(window, &r);
  EXPECT_EQ(r.left, 100 + (400 - g_.Preview->BitmapWidth) / 2) << "centred over the control";
  auto ops = DrawList(window);
  ASSERT_EQ(ops.size(), 8u);  // background, frame, two arrows, the text
  EXPECT_EQ(ops[0].color, Tfrmpreview::kBackground);
  EXPECT_EQ(ops[5].image, kGestureDown);
  EXPECT_EQ(ops[6].image, kGestureRight);
  EXPECT_EQ(ops[7].text, text);
  EXPECT_TRUE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
  SendMessageW(window, WM_LBUTTONDOWN, 0, 0);
  EXPECT_FALSE(IsWindowVisible(window)) << "a press hides it";
  EXPECT_EQ(SendMessageW(window, WM_ERASEBKGND, 0, 0), 1);
  g_.ShowPreviewTick();
  EXPECT_TRUE(IsWindowVisible(window));
  Move(0, -30);  // DRU matches nothing
  g_.ShowPreviewTick();
  EXPECT_FALSE(IsWindowVisible(window));
  g_.Finish();
  EXPECT_FALSE(g_.PreviewTimerEnabled);

  // An interval of 0: the timer is on but never fires, so no preview shows.
  g_.PreviewInterval = 0;
  SetCursorPos(300, 250);
  ASSERT_TRUE(g_.Begin(control_, true));
  Move(0, 30);
  Move(30, 0);  // DR
  EXPECT_TRUE(g_.PreviewTimerEnabled);
  for (int i = 0; i < 30; ++i) {
    AdvanceClock(10);
    PumpPendingMessages();
  }
  EXPECT_FALSE(IsWindowVisible(window));
  g_.Finish();
}

// A control at the ends of an int narrower than the preview: the preview is
// placed over it, whole and within an int, as near its centre as an int
// allows (the centring overflowed). Run in a child, where an overflow ends
// only its case.
TEST_F(GestureTest, PreviewOverAControlAtTheEndsOfAnIntStaysWithinIt) {
  // A child of its own: a process that took part in a window session
  // earlier shares it with a forked child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Row {
    const char* name;
    int left, top;
  } rows[] = {{"smallest", INT32_MIN, INT32_MIN}, {"largest", INT32_MAX - 10, INT32_MAX - 10}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto centred = [&] {
      MoveWindow(control_, row.left, row.top, 10, 10, FALSE);
      g_.ShowPreview = true;
      SetCursorPos(row.left + 5, row.top + 5);
      bool began = g_.Begin(control_, true);
      // Down (up at the top end): a stroke of the table.
      SetCursorPos(row.left + 5, row.top + 5 + (row.top < 0 ? 30 : -30));
      g_.Track();
      g_.ShowPreviewTick();
      if (!began || !g_.Preview || !IsWindowVisible(g_.Preview->Handle())) return false;
      RECT r{};
      GetWindowRect(g_.Preview->Handle(), &r);
      int64_t centre_x = int64_t{row.left} + 5, centre_y = int64_t{row.top} + 5;
      return r.right - r.left == g_.Preview->BitmapWidth && r.bottom - r.top == g_.Preview->BitmapHeight &&
             r.left <= centre_x && centre_x <= r.right && r.top <= centre_y && centre_y <= r.bottom;
    };
    EXPECT_EXIT(std::_Exit(centred() ? 0 : 1),
        testing::ExitedWithCode(0), "");
  }
}

// A long direction text is laid out at its full width.
TEST_F(GestureTest, PreviewOfAVeryLongSequenceKeepsItsWidth) {
  Tfrmpreview preview;
  preview.Render(u"", std::u16string(2000, u'L'), 13, 4);
  EXPECT_EQ(preview.BitmapWidth, 22 * 2000 + 2 * 6);
}

// Margins at the ends of an int lay the picture out within an int's sizes
// and places (the margin and the arrows' places overflowed).
TEST_F(GestureTest, PreviewMarginsAtTheEndsOfAnIntStayWithinIt) {
  struct Row {
    int32_t margin;
    int width, height, arrow_x;
  } rows[] = {
      {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
      {INT32_MIN, 0, 0, INT32_MIN},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.margin);
    Tfrmpreview preview;
    preview.Render(u" => x", u"LR", 13, row.margin);
    EXPECT_EQ(preview.BitmapWidth, row.width);
    EXPECT_EQ(preview.BitmapHeight, row.height);
    ASSERT_EQ(preview.Bitmap.size(), 8u);
    EXPECT_EQ(preview.Bitmap[5].x, row.arrow_x);
  }
}

}  // namespace
}  // namespace cv
