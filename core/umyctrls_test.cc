#include "core/umyctrls.h"

#include <gtest/gtest.h>

#include "platform/win/window.h"

namespace cv {
namespace {

using namespace win;

class HintWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseManualClock();
    SetDesktopRect(RECT{0, 0, 1024, 768});
    SetCursorPos(100, 100);
    hint_ = std::make_unique<Tmyhintwindow>(0);
    hint_->Lines = {u"Back", u"Alt+Left", u"Go back one page"};  // widest: 16 characters
  }
  void TearDown() override {
    hint_.reset();
    UseRealClock();
  }
  void Run(DWORD ms) {
    for (DWORD t = 0; t < ms; t += 10) {
      AdvanceClock(10);
      PumpPendingMessages();
    }
  }
  RECT Rect() {
    RECT r{};
    GetWindowRect(hint_->Handle(), &r);
    return r;
  }
  bool Visible() { return IsWindowVisible(hint_->Handle()) != FALSE; }

  std::unique_ptr<Tmyhintwindow> hint_;
  int anchor_ = 0;
};

TEST_F(HintWindowTest, ShowsItsLinesBelowTheCursorAfterTheDelay) {
  hint_->Show(&anchor_, false, 800);
  EXPECT_FALSE(Visible());
  Run(790);
  EXPECT_FALSE(Visible());
  Run(20);
  ASSERT_TRUE(Visible());
  EXPECT_FALSE(hint_->ShowTimerEnabled());
  RECT r = Rect();
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 125);
  EXPECT_EQ(r.right - r.left, 16 * kCharAdvance + 10);
  EXPECT_EQ(r.bottom - r.top, 3 * kLineHeight + 8);
  EXPECT_TRUE(GetWindowLongW(hint_->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  auto lines = hint_->Paint();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2].x, 2);
  EXPECT_EQ(lines[2].y, 2 * kLineHeight + 2);
  EXPECT_EQ(lines[2].text, u"Go back one page");

  // The mouse acts on what lies below; a press that still reaches it hides it.
  RegisterClassW(u"HintBelow", nullptr);
  HWND below = CreateWindowExW(0, u"HintBelow", u"", WS_VISIBLE, 0, 0, 1024, 768, 0);
  EXPECT_EQ(WindowFromPoint(POINT{110, 130}), below);
  SendMessageW(hint_->Handle(), WM_LBUTTONDOWN, 0, 0);
  EXPECT_FALSE(Visible());
  EXPECT_EQ(hint_->Anchor, nullptr);
  DestroyWindow(below);
}

TEST_F(HintWindowTest, StaysOnTheDesktop) {
  struct Row {
    const char* name;
    RECT desktop;
    POINT cursor;
    LONG left, top;
  } rows[] = {
      {"inside", {0, 0, 1024, 768}, {100, 100}, 100, 125},
      {"right edge", {0, 0, 1024, 768}, {1000, 100}, 1024 - (16 * kCharAdvance + 10), 125},
      {"bottom edge", {0, 0, 1024, 768}, {100, 760}, 100, 768 - (3 * kLineHeight + 8)},
      {"left of a desktop starting at 50", {50, 0, 1024, 768}, {10, 100}, 50, 125},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetDesktopRect(row.desktop);
    SetCursorPos(row.cursor.x, row.cursor.y);
    hint_->Show(&anchor_, false, 800);
    Run(800);
    EXPECT_EQ(Rect().left, row.left);
    EXPECT_EQ(Rect().top, row.top);
  }
}

// The cursor at the ends of an int: the hint's rectangle below it is summed
// wide (its right and bottom overflowed) and still kept on the desktop. Run
// in a child, where an overflow ends only its case.
TEST_F(HintWindowTest, ACursorAtTheEndsOfAnIntKeepsTheHintOnTheDesktop) {
  struct Row {
    const char* name;
    POINT cursor;
    LONG left, top;
  } rows[] = {
      {"largest", {INT32_MAX, INT32_MAX}, 1024 - (16 * kCharAdvance + 10), 768 - (3 * kLineHeight + 8)},
      {"right end, top", {INT32_MAX - 5, 100}, 1024 - (16 * kCharAdvance + 10), 125},
      {"bottom end", {100, INT32_MAX - 20}, 100, 768 - (3 * kLineHeight + 8)},
  };
  SetDesktopRect(RECT{0, 0, 1024, 768});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EXIT(
        {
          SetCursorPos(row.cursor.x, row.cursor.y);
          hint_->Show(&anchor_, false, 800);
          Run(800);
          std::_Exit(Rect().left == row.left && Rect().top == row.top ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
}

// A rectangle reaching the ends of an int is still kept on the desktop (its
// size and the desktop edges are summed wide, where they overflowed).
TEST_F(HintWindowTest, RectanglesAtTheEndsOfAnIntStayOnTheDesktop) {
  for (RECT rect : {RECT{0, 0, INT32_MAX, INT32_MAX}, RECT{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}}) {
    SCOPED_TRACE(rect.left);
    hint_->ActivateHint(rect, u"");
    EXPECT_EQ(Rect().left, 0);
    EXPECT_LE(Rect().bottom, 768);
  }
}

TEST_F(HintWindowTest, LeaveCheckAndRepeatedShow) {
  hint_->HotRect = RECT{90, 90, 120, 110};
  // Without the leave check the hint stays wherever the mouse goes.
  hint_->Show(&anchor_, false, 800);
  Run(800);
  SetCursorPos(500, 500);
  Run(2000);
  EXPECT_TRUE(Visible());
  EXPECT_EQ(hint_->Anchor, &anchor_);

  // A new Show hides the visible hint and shows it after the new delay.
  SetCursorPos(100, 100);
  hint_->Show(&anchor_, true, 300);
  EXPECT_FALSE(Visible());
  Run(300);
  EXPECT_TRUE(Visible());
  Run(1000);
  EXPECT_TRUE(Visible()) << "the cursor is still inside the hot rectangle";
  SetCursorPos(200, 100);
  Run(500);
  EXPECT_FALSE(Visible());
  EXPECT_EQ(hint_->Anchor, nullptr);
  EXPECT_FALSE(hint_->LeaveTimerEnabled());

  hint_->Show(&anchor_, true, 800);
  hint_->Hide(false);
  Run(1000);
  EXPECT_FALSE(Visible()) << "a hide before the delay stops the show";
  EXPECT_EQ(hint_->Anchor, &anchor_);
}

}  // namespace
}  // namespace cv
