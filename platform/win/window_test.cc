/*
 * These tests drive the window layer through its public calls, each with a window class registered
 * by the fixture. That class's procedure records incoming messages, so a test can check both what
 * a call returned and what the window received. Most tests run on the thread that owns the window;
 * two send from a second thread, one while the owner pumps and one while it is blocked. Clock,
 * message box and file dialog behaviour is scripted, so results do not depend on real time or a
 * user.
 */
#include "platform/win/window.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win/dialogs.h"
#include "platform/win/text.h"

namespace win {
namespace {

// The registered procedure captures this fixture, so a test must destroy its windows before it
// ends.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Static because gtest builds a new fixture for each test; the counter keeps class names
    // distinct, "TTestWindowA", then "TTestWindowB", so no test reaches a procedure bound to an
    // earlier fixture.
    static int n = 0;
    cls_ = u"TTestWindow" + std::u16string(1, static_cast<char16_t>(u'A' + n++));
    RegisterClassW(cls_, [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      log_.push_back(m);
      if (m == WM_COPYDATA) {
        auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(l);
        // The bytes are copied during the call, since the sender may reuse its buffer once the
        // send returns.
        copied_.assign(static_cast<const char*>(cds->lpData), cds->cbData);
        return 99;
      }
      // Doubling wParam gives an answer that depends on the input, so tests can tell it from a
      // default result.
      if (m == WM_USER) return static_cast<LRESULT>(w * 2);
      return DefWindowProcW(h, m, w, l);
    });
  }
  // Runs even after a failed assertion, so a manual clock cannot leak into the next test.
  void TearDown() override { UseRealClock(); }

  std::u16string cls_;
  std::vector<UINT> log_;
  std::string copied_;
};

TEST_F(WindowTest, RecordsParentsStylesAndEnumeration) {
  HWND top = CreateWindowExW(0, cls_, u"top", WS_VISIBLE, 10, 20, 300, 200, 0);
  ASSERT_NE(top, 0u);
  HWND child = CreateWindowExW(0, cls_, u"child", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, top);
  // The prefix has 11 characters, so substr(11) keeps just the letter; the lower-case spelling
  // proves that class lookup ignores case.
  HWND grandchild = CreateWindowExW(0, u"ttestwindow" + cls_.substr(11), u"g", WS_CHILD, 0, 0,
                                    1, 1, child);
  ASSERT_NE(grandchild, 0u);
  EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", 0, 0, 0, 0, 0, 0), 0u);
  EXPECT_EQ(GetParent(grandchild), child);
  EXPECT_EQ(GetClassNameW(child), cls_);
  EXPECT_TRUE(IsWindowVisible(child));
  EXPECT_FALSE(IsWindowVisible(grandchild));
  std::vector<HWND> seen;
  EnumChildWindows(top, [&](HWND h) { seen.push_back(h); return true; });
  // Enumeration descends below direct children and reports a parent before its own child.
  EXPECT_EQ(seen, (std::vector<HWND>{child, grandchild}));
  EXPECT_EQ(FindWindowExW(top, 0, cls_, u"child"), child);
  // The search starts after child, which is top's only direct child; the grandchild is not
  // considered.
  EXPECT_EQ(FindWindowExW(top, child, cls_, u""), 0u);
  DestroyWindow(top);
  EXPECT_FALSE(IsWindow(child));
  EXPECT_FALSE(IsWindow(grandchild));
  EXPECT_EQ(log_.front(), WM_CREATE);
}

TEST_F(WindowTest, TreeDumpShowsClassesTextsStatesAndBounds) {
  HWND top = CreateWindowExW(0, cls_, u"Main", WS_VISIBLE, 10, 20, 300, 200, 0);
  HWND a = CreateWindowExW(0, cls_, u"a", WS_CHILD | WS_VISIBLE | WS_DISABLED, 0, 0, 10, 10, top);
  CreateWindowExW(0, cls_, u"", WS_CHILD, 1, 2, 3, 4, a);
  CreateWindowExW(0, cls_, u"b", WS_CHILD | WS_VISIBLE, 5, 5, 20, 20, top);
  // The two flags make the zero position and size ignored, so the dump still shows 10,20 300x200.
  SetWindowPos(top, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  std::string c = WideToUtf8(cls_);
  EXPECT_EQ(DumpWindowTree(top), c + " \"Main\" topmost 10,20 300x200\n" +
                                     "  " + c + " \"a\" disabled 0,0 10x10\n" +
                                     "    " + c + " \"\" hidden 1,2 3x4\n" +
                                     "  " + c + " \"b\" 5,5 20x20\n");
  EXPECT_EQ(DumpWindowTree(0xDEAD), "");
  DestroyWindow(top);
}

// Sizes at the end of their type: the far edges were summed in int.
TEST_F(WindowTest, FarEdgesOfTheLargestSizesStayInts) {
  // x also serves as y and width as height, which is why the bottom edge is compared with right
  // below.
  struct Row {
    const char* name;
    int x, width;
    bool move_after;  // SetWindowPos to x 100, keeping the size
    LONG left, right;
  } rows[] = {
      {"created", 30, INT32_MAX, false, 30, INT32_MAX},
      {"created with the smallest size", -30, INT32_MIN, false, -30, INT32_MIN},
      {"moved keeping its size", -10, INT32_MAX, true, 100, INT32_MAX},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    HWND h = CreateWindowExW(0, cls_, u"", 0, r.x, r.x, r.width, r.width, 0);
    if (r.move_after) SetWindowPos(h, 0, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    RECT got{};
    GetWindowRect(h, &got);
    EXPECT_EQ(got.left, r.left);
    EXPECT_EQ(got.right, r.right);
    EXPECT_EQ(got.bottom, r.right);
    MoveWindow(h, r.x, r.x, r.width, r.width, FALSE);
    GetWindowRect(h, &got);
    // The third row now fits without clamping: -10 + INT32_MAX is INT32_MAX - 10. The other rows
    // return to the place they were created at.
    EXPECT_EQ(got.right, r.move_after ? INT32_MAX - 10 : r.right);
    DestroyWindow(h);
  }
}

TEST_F(WindowTest, ReplacedProcedureChainsToTheOldOne) {
  HWND h = CreateWindowExW(0, cls_, u"", 0, 0, 0, 0, 0, 0);
  WNDPROC old;
  // Captured by reference because old is assigned only after SetWindowProc returns. For WM_USER
  // with 4 the old procedure gives 8, hence 1008.
  old = SetWindowProc(h, [&old](HWND hh, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_USER) return 1000 + CallWindowProcW(old, hh, m, w, l);
    return CallWindowProcW(old, hh, m, w, l);
  });
  EXPECT_EQ(SendMessageW(h, WM_USER, 4, 0), 1008);
  DestroyWindow(h);
}

TEST_F(WindowTest, SendFromAnotherThreadRunsOnTheOwnerAndCopiesData) {
  HWND h = CreateWindowExW(0, cls_, u"", 0, 0, 0, 0, 0, 0);
  std::atomic<bool> done{false};
  LRESULT r1 = 0;
  uintptr_t r2 = 0;
  std::thread other([&] {
    r1 = SendMessageW(h, WM_USER, 21, 0);
    std::string payload = "hello";
    COPYDATASTRUCT cds{0, static_cast<DWORD>(payload.size()), payload.data()};
    SendMessageTimeoutW(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, 3000,
                        &r2);
    // Overwriting the payload after the send shows that the receiver kept its own copy.
    payload.assign("XXXXX");
    done = true;
    // Wakes the owner if it is blocked in GetMessageW. It must follow the store to done, or the
    // loop could take this message, see false and block again.
    PostMessageW(h, WM_NULL, 0, 0);
  });
  MSG m;
  while (!done && GetMessageW(&m, 0, 0, 0)) DispatchMessageW(&m);
  // r1 and r2 are plain variables, so they are read only after the join.
  other.join();
  EXPECT_EQ(r1, 42);
  EXPECT_EQ(r2, 99u);
  EXPECT_EQ(copied_, "hello");
  DestroyWindow(h);
}

TEST_F(WindowTest, SendToAThreadThatNeverPumpsTimesOut) {
  HWND h = CreateWindowExW(0, cls_, u"", 0, 0, 0, 0, 0, 0);
  uintptr_t r = 7;
  LRESULT ok = 1;
  std::thread other([&] { ok = SendMessageTimeoutW(h, WM_USER, 1, 0, SMTO_ABORTIFHUNG, 50, &r); });
  // The owner blocks here without pumping, so the send can only end by its 50 ms limit. The start
  // values 1 and 7 show that the result becomes 0 while the output stays untouched.
  other.join();
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(r, 7u);
  PumpPendingMessages();  // the withdrawn send must not run later
  for (UINT m : log_) EXPECT_NE(m, WM_USER);
  DestroyWindow(h);
}

TEST_F(WindowTest, TimersFollowTheManualClock) {
  UseManualClock(5000);
  HWND h = CreateWindowExW(0, cls_, u"", 0, 0, 0, 0, 0, 0);
  SetTimer(h, 5, 100, nullptr);
  EXPECT_EQ(PumpPendingMessages(), 0);
  // The timer is due at 5100: at 5099 nothing fires, one more millisecond delivers it.
  AdvanceClock(99);
  EXPECT_EQ(PumpPendingMessages(), 0);
  AdvanceClock(1);
  EXPECT_EQ(PumpPendingMessages(), 1);
  EXPECT_EQ(log_.back(), WM_TIMER);
  AdvanceClock(100);
  // The second period has already elapsed, but killing the timer before pumping means no message
  // arrives.
  KillTimer(h, 5);
  EXPECT_EQ(PumpPendingMessages(), 0);
  DestroyWindow(h);
}

TEST_F(WindowTest, ScriptedMessageBoxesAnswerInOrder) {
  ResetMessageBoxes();
  ExpectMessageBox(u"delete", IDYES);
  // An empty pattern accepts whatever text comes, while "delete" above is found inside "Really
  // delete?".
  ExpectMessageBox(u"", IDCANCEL);
  EXPECT_EQ(MessageBoxW(0, u"Really delete?", u"Confirm", MB_YESNO), IDYES);
  EXPECT_EQ(MessageBoxW(0, u"other", u"Confirm", MB_OK), IDCANCEL);
  int unexpected = 0;
  SetUnexpectedBoxHandler([&](const ShownBox&) { ++unexpected; return IDNO; });
  EXPECT_EQ(MessageBoxW(0, u"surprise", u"X", MB_OK), IDNO);
  EXPECT_EQ(unexpected, 1);
  EXPECT_EQ(ShownMessageBoxes().size(), 3u);
  // The handler refers to a local counter, so it is removed before the test returns.
  SetUnexpectedBoxHandler(nullptr);
  EXPECT_EQ(ResetMessageBoxes(), 0u);

  ExpectFileDialog(true, u"C:\\data\\export.dat");
  ExpectFileDialog(false, u"");
  std::u16string path = u"initial";
  EXPECT_TRUE(GetSaveFileNameW(0, u"Export", &path));
  EXPECT_EQ(path, u"C:\\data\\export.dat");
  EXPECT_FALSE(GetOpenFileNameW(0, u"Import", &path));
  // A cancelled dialog leaves the caller's path as it was.
  EXPECT_EQ(path, u"C:\\data\\export.dat");
  EXPECT_EQ(ResetMessageBoxes(), 0u);
}

}  // namespace
}  // namespace win
