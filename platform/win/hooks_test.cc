#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win/window.h"

namespace win {
namespace {

// Windows whose procedure records the messages it receives.
class HookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterClassW(u"THookRecorder", [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      received_.push_back({h, m, w, l, 0});
      return DefWindowProcW(h, m, w, l);
    });
  }
  void TearDown() override {
    for (HHOOK h : hooks_) UnhookWindowsHookEx(h);
    for (HWND w : windows_) DestroyWindow(w);
    UnregisterClassW(u"THookRecorder");
    SetFocus(0);
  }
  HWND Make(HWND parent, DWORD style, RECT r) {
    HWND h = CreateWindowExW(0, u"THookRecorder", u"", style | WS_VISIBLE, r.left, r.top,
                             r.right - r.left, r.bottom - r.top, parent);
    if (!parent) windows_.push_back(h);
    return h;
  }
  HHOOK Hook(int id, HOOKPROC proc) {
    HHOOK h = SetWindowsHookExW(id, std::move(proc), 0, GetCurrentThreadId());
    hooks_.push_back(h);
    return h;
  }
  std::vector<UINT> Received(HWND h) {
    std::vector<UINT> out;
    for (const MSG& m : received_)
      if (m.hwnd == h && m.message != WM_CREATE) out.push_back(m.message);
    return out;
  }

  std::vector<MSG> received_;
  std::vector<HHOOK> hooks_;
  std::vector<HWND> windows_;
};

TEST_F(HookTest, CallWindowHooksSeeSendsNewestFirstButNoPosts) {
  HWND w = Make(0, 0, {0, 0, 10, 10});
  std::string order;
  HHOOK older = 0, newer = 0;
  older = Hook(WH_CALLWNDPROC, [&](int code, WPARAM wp, LPARAM lp) -> LRESULT {
    auto* c = reinterpret_cast<CWPSTRUCT*>(lp);
    if (c->message == WM_USER) order += "older(" + std::to_string(wp) + ")";
    return CallNextHookEx(older, code, wp, lp);
  });
  newer = Hook(WH_CALLWNDPROC, [&](int code, WPARAM wp, LPARAM lp) -> LRESULT {
    auto* c = reinterpret_cast<CWPSTRUCT*>(lp);
    if (c->message == WM_USER) order += "newer ";
    if (c->message == WM_SHOWWINDOW) order += "show" + std::to_string(c->wParam) + " ";
    return CallNextHookEx(newer, code, wp, lp);
  });
  SendMessageW(w, WM_USER, 0, 0);
  EXPECT_EQ(order, "newer older(1)");
  order.clear();
  PostMessageW(w, WM_USER, 0, 0);
  PumpPendingMessages();
  EXPECT_EQ(order, "") << "posted messages pass no call-window hook";
  // A send from another thread is seen on the owner's thread, not the sender's.
  std::thread other([&] { SendMessageW(w, WM_USER, 0, 0); });
  while (order.empty()) PumpPendingMessages();
  other.join();
  EXPECT_EQ(order, "newer older(0)");
  order.clear();
  ShowWindow(w, SW_HIDE);
  ShowWindow(w, SW_HIDE);
  ShowWindow(w, SW_SHOW);
  EXPECT_EQ(order, "show0 show1 ") << "only real changes of visibility";
  EXPECT_TRUE(UnhookWindowsHookEx(newer));
  EXPECT_FALSE(UnhookWindowsHookEx(newer));
  order.clear();
  SendMessageW(w, WM_USER, 0, 0);
  EXPECT_EQ(order, "older(1)");
  EXPECT_EQ(SetWindowsHookExW(WH_CALLWNDPROC, [](int, WPARAM, LPARAM) -> LRESULT { return 0; }, 0, 0),
            0u) << "hooks of every thread are refused";
}

TEST_F(HookTest, MessageAndMouseHooksChangeOrDiscardWhatTheQueueGives) {
  HWND w = Make(0, 0, {0, 0, 10, 10});
  std::vector<std::pair<int, UINT>> mouse_seen;
  Hook(WH_MOUSE, [&](int code, WPARAM wp, LPARAM) -> LRESULT {
    mouse_seen.emplace_back(code, static_cast<UINT>(wp));
    return wp == WM_RBUTTONUP ? 1 : 0;  // swallows right button releases
  });
  HHOOK gm = Hook(WH_GETMESSAGE, [&](int code, WPARAM wp, LPARAM lp) -> LRESULT {
    auto* m = reinterpret_cast<MSG*>(lp);
    if (wp == PM_REMOVE && m->message == WM_QUIT) m->message = WM_NULL;  // the thread keeps running
    return CallNextHookEx(gm, code, wp, lp);
  });
  PostMessageW(w, WM_RBUTTONDOWN, 0, 0);
  PostMessageW(w, WM_RBUTTONUP, 0, 0);
  PostMessageW(w, WM_USER, 0, 0);
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, 0, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_RBUTTONDOWN));
  PumpPendingMessages();
  EXPECT_EQ(Received(w), (std::vector<UINT>{WM_RBUTTONDOWN, WM_USER}));
  EXPECT_EQ(mouse_seen, (std::vector<std::pair<int, UINT>>{
                            {HC_NOREMOVE, WM_RBUTTONDOWN}, {HC_ACTION, WM_RBUTTONDOWN},
                            {HC_ACTION, WM_RBUTTONUP}}));
  PostQuitMessage(3);
  PostMessageW(w, WM_USER + 1, 0, 0);
  EXPECT_TRUE(GetMessageW(&m, 0, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 1));
  EXPECT_TRUE(GetMessageW(&m, 0, 0, 0)) << "a quit turned into nothing ends no loop";
  EXPECT_EQ(m.message, static_cast<UINT>(WM_NULL));
}

TEST_F(HookTest, SynthesisedInputReachesTheWindowUnderTheCursorOrTheFocus) {
  HWND top = Make(0, 0, {100, 100, 500, 400});
  HWND child = Make(top, WS_CHILD, {10, 20, 210, 220});
  HWND inner = Make(child, WS_CHILD, {60, 60, 100, 100});
  SetCursorPos(150, 150);  // child's client (40, 30), outside inner
  mouse_event(MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
  mouse_event(MOUSEEVENTF_MOVE, 30, 40, 0, 0);  // inner's client (10, 10)
  mouse_event(MOUSEEVENTF_WHEEL, 0, 0, static_cast<DWORD>(-WHEEL_DELTA), 0);
  EXPECT_TRUE(GetAsyncKeyState(VK_LBUTTON) == 0);
  PumpPendingMessages();
  ASSERT_EQ(Received(child), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
  const MSG& down = received_[received_.size() - 3];
  EXPECT_EQ(down.wParam, MK_LBUTTON);
  EXPECT_EQ(LOWORD(static_cast<uintptr_t>(down.lParam)), 40);
  EXPECT_EQ(HIWORD(static_cast<uintptr_t>(down.lParam)), 30);
  ASSERT_EQ(Received(inner), (std::vector<UINT>{WM_MOUSEWHEEL}));
  EXPECT_EQ(static_cast<int16_t>(HIWORD(received_.back().wParam)), -WHEEL_DELTA);
  EXPECT_EQ(LOWORD(static_cast<uintptr_t>(received_.back().lParam)), 180) << "wheel: screen point";

  received_.clear();
  SetFocus(child);
  ASSERT_EQ(Received(child), (std::vector<UINT>{WM_SETFOCUS})) << "sent at once, not queued";
  received_.clear();
  keybd_event(VK_CONTROL, 0, 0, 0);
  keybd_event('W', 0, 0, 0);
  EXPECT_EQ(GetAsyncKeyState('W') & 0x8000, 0x8000);
  EXPECT_EQ(GetKeyState(VK_CONTROL) & 0x8000, 0) << "not taken from the queue yet";
  PumpPendingMessages();
  EXPECT_NE(GetKeyState(VK_CONTROL) & 0x8000, 0);
  keybd_event('W', 0, KEYEVENTF_KEYUP, 0);
  keybd_event(VK_CONTROL, 0, KEYEVENTF_KEYUP, 0);
  keybd_event(VK_MENU, 0, 0, 0);
  keybd_event(VK_LEFT, 0, 0, 0);
  keybd_event(VK_LEFT, 0, KEYEVENTF_KEYUP, 0);
  keybd_event(VK_MENU, 0, KEYEVENTF_KEYUP, 0);
  PumpPendingMessages();
  EXPECT_EQ(Received(child), (std::vector<UINT>{WM_KEYDOWN, WM_KEYDOWN, WM_KEYUP, WM_KEYUP,
                                                WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSKEYUP,
                                                WM_SYSKEYUP}));
  EXPECT_EQ(GetKeyState(VK_CONTROL) & 0x8000, 0);
  EXPECT_EQ(GetKeyState(VK_MENU) & 0x8000, 0);
  EXPECT_EQ(received_[1].wParam, static_cast<WPARAM>('W'));
  EXPECT_EQ(static_cast<uint32_t>(received_[2].lParam) >> 30, 3u) << "key up: previous state and transition";
}

TEST_F(HookTest, BroadcastsReachEveryTopLevelWindow) {
  HWND a = Make(0, 0, {0, 0, 1, 1});
  HWND b = Make(0, 0, {0, 0, 1, 1});
  HWND child = Make(a, WS_CHILD, {0, 0, 1, 1});
  uintptr_t r = 0;
  EXPECT_TRUE(SendMessageTimeoutW(HWND_BROADCAST, WM_WININICHANGE, 0, 0, SMTO_ABORTIFHUNG, 3000, &r));
  PostMessageW(HWND_BROADCAST, WM_USER, 0, 0);
  PumpPendingMessages();
  EXPECT_EQ(Received(a), (std::vector<UINT>{WM_WININICHANGE, WM_USER}));
  EXPECT_EQ(Received(b), (std::vector<UINT>{WM_WININICHANGE, WM_USER}));
  EXPECT_TRUE(Received(child).empty());
}

}  // namespace
}  // namespace win
