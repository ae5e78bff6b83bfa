#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win/kernel.h"
#include "platform/win/session.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

namespace win {
namespace {

uint32_t Fnv(const std::string& s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

// Real processes on the real clock; every wait is bounded.
class CrossProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // pid and a random word drawn once per process (a process keeps its one
    // session across its tests): a wrapped pid must not meet an earlier one.
    static const std::string word = std::to_string(std::random_device{}());
    std::string session = "pfwinx" + std::to_string(getpid()) + "-" + word;
    SetSessionName(session);
    ::setenv("PF_WIN_SESSION", session.c_str(), 1);
    ::setenv("PF_WIN_HUNG_MS", "300", 1);
    ASSERT_TRUE(EnableCrossProcessWindows());
    RegisterClassW(u"THome", [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == WM_USER) return static_cast<LRESULT>(w * 2);
      return DefWindowProcW(h, m, w, l);
    });
    home_ = CreateWindowExW(0, u"THome", u"home", WS_VISIBLE, 0, 0, 50, 50, 0);
    ASSERT_NE(home_, 0u);
  }
  void TearDown() override {
    for (auto& pi : peers_) {
      TerminateProcess(pi.hProcess, 0);
      CloseHandle(pi.hProcess);
    }
    RemoveSessionDirAtExit();  // the broker leaves by itself
  }

  // Starts a peer and answers its top-level window once it is in the
  // session's table (0 after 10 s).
  HWND StartPeer(const std::string& tag, HWND parent = 0) {
    std::string line = std::string("\"") + PF_WIN_PEER + "\" " + tag;
    if (parent) line += " " + std::to_string(parent);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(u"", Utf8ToWide(line), SW_SHOW, &pi)) return 0;
    peers_.push_back(pi);
    return WaitFor([&] { return FindWindowExW(0, 0, u"TPeer", Utf8ToWide(tag)); });
  }

  static HWND WaitFor(const std::function<HWND()>& probe) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      if (HWND h = probe()) return h;
      PumpPendingMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
  }

  HWND home_ = 0;
  std::vector<PROCESS_INFORMATION> peers_;
};

TEST_F(CrossProcessTest, SendsCrossWithoutDeadlockAndCarryAnswers) {
  HWND peer = StartPeer("a");
  ASSERT_NE(peer, 0u);
  uintptr_t r = 0;
  ASSERT_TRUE(SendMessageTimeoutW(peer, WM_USER, 21, 0, SMTO_NORMAL, 5000, &r));
  EXPECT_EQ(r, 42u);
  // The peer sends back to us while we wait on it: we serve it meanwhile.
  ASSERT_TRUE(SendMessageTimeoutW(peer, WM_USER + 1, 10, static_cast<LPARAM>(home_), SMTO_NORMAL,
                                  5000, &r));
  EXPECT_EQ(r, 21u);
  EXPECT_TRUE(PostMessageW(peer, WM_USER, 0, 0));
  DWORD pid = 0;
  GetWindowThreadProcessId(peer, &pid);
  EXPECT_EQ(pid, static_cast<DWORD>(peers_[0].dwProcessId));
  EXPECT_EQ(GetClassNameW(peer), u"TPeer");
}

TEST_F(CrossProcessTest, BroadcastsReachWindowsOfEveryProcess) {
  HWND peer = StartPeer("d");
  ASSERT_NE(peer, 0u);
  uintptr_t r = 0;
  EXPECT_TRUE(SendMessageTimeoutW(HWND_BROADCAST, WM_USER, 1, 0, SMTO_ABORTIFHUNG, 5000, &r));
  // A stalled peer makes the broadcast fail after its time-out.
  PostMessageW(peer, WM_USER + 2, 0, 1500);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(SendMessageTimeoutW(HWND_BROADCAST, WM_USER, 1, 0, SMTO_NORMAL, 300, &r));
  EXPECT_TRUE(PostMessageW(HWND_BROADCAST, WM_CLOSE, 0, 0));
  EXPECT_NE(WaitFor([&] { return IsWindow(peer) ? HWND{0} : HWND{1}; }), 0u) << "the peer closed";
  EXPECT_FALSE(IsWindow(home_)) << "and so did our own window";
}

TEST_F(CrossProcessTest, StalledTargetTimesOutAndAbortIfHungFailsFast) {
  HWND peer = StartPeer("b");
  ASSERT_NE(peer, 0u);
  uintptr_t r = 0;
  // The peer's thread stalls for 8 s inside its procedure.
  EXPECT_FALSE(SendMessageTimeoutW(peer, WM_USER + 2, 0, 8000, SMTO_NORMAL, 200, &r));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  // Well past the hung threshold (300 ms), even when the peer is slow to start.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(
      SendMessageTimeoutW(peer, WM_USER, 1, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, 10000, &r));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
}

TEST_F(CrossProcessTest, CopyDataCarriesExactlyItsBytes) {
  HWND peer = StartPeer("c");
  ASSERT_NE(peer, 0u);
  for (size_t size : {size_t{0}, size_t{1}, size_t{1} << 20, size_t{16} << 20}) {
    SCOPED_TRACE(size);
    std::string block(size, '\0');
    for (size_t i = 0; i < size; ++i) block[i] = static_cast<char>(i * 7 + 3);
    COPYDATASTRUCT cds{5, static_cast<DWORD>(size), size ? block.data() : nullptr};
    uintptr_t r = 0;
    ASSERT_TRUE(SendMessageTimeoutW(peer, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds),
                                    SMTO_NORMAL, 20000, &r));
    EXPECT_EQ(r >> 32, size);
    EXPECT_EQ(static_cast<uint32_t>(r), Fnv(block));
  }
  // One byte more than the layer carries fails whole instead of truncating.
  std::string big((size_t{16} << 20) + 1, 'x');
  COPYDATASTRUCT cds{0, static_cast<DWORD>(big.size()), big.data()};
  uintptr_t r = 0;
  EXPECT_FALSE(SendMessageTimeoutW(peer, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds),
                                   SMTO_NORMAL, 5000, &r));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(CrossProcessTest, ParentsEnumerationAndStateAcrossProcesses) {
  HWND peer = StartPeer("d", home_);
  ASSERT_NE(peer, 0u);
  HWND child = FindWindowExW(home_, 0, u"TPeerChild", u"");
  ASSERT_NE(child, 0u);
  EXPECT_EQ(GetParent(child), home_);
  EXPECT_EQ(GetWindowTextW(child), u"d-child");
  std::vector<HWND> below;
  EnumChildWindows(home_, [&](HWND h) { below.push_back(h); return true; });
  EXPECT_EQ(below, std::vector<HWND>{child});
  bool listed = false;
  EnumWindows([&](HWND h) { listed |= h == peer; return true; });
  EXPECT_TRUE(listed);
  EXPECT_TRUE(IsWindowVisible(child));
  ShowWindow(home_, SW_HIDE);  // a parent in our process hides their child
  EXPECT_FALSE(IsWindowVisible(child));
  // Disabled from here, seen disabled there.
  EXPECT_TRUE(IsWindowEnabled(child));
  EnableWindow(child, FALSE);
  EXPECT_FALSE(IsWindowEnabled(child));
  uintptr_t r = 1;
  ASSERT_TRUE(SendMessageTimeoutW(peer, WM_USER + 3, 0, 0, SMTO_NORMAL, 5000, &r));
  EXPECT_EQ(r, 0u);
  SetWindowTextW(child, u"renamed");
  EXPECT_EQ(GetWindowTextW(child), u"renamed");
  // Destroying the parent here destroys the child there.
  DestroyWindow(home_);
  home_ = 0;
  EXPECT_NE(WaitFor([&] { return IsWindow(child) ? HWND{0} : HWND{1}; }), 0u);
  EXPECT_TRUE(IsWindow(peer));
}

TEST_F(CrossProcessTest, KilledProcessLosesItsWindowsAndWaitingSendsFail) {
  HWND peer = StartPeer("e");
  ASSERT_NE(peer, 0u);
  // A window of ours owned by the peer's window goes with it.
  HWND owned = CreateWindowExW(0, u"THome", u"owned", 0, 0, 0, 1, 1, peer);
  ASSERT_NE(owned, 0u);
  std::thread killer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    TerminateProcess(peers_[0].hProcess, 9);
  });
  uintptr_t r = 0;
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(SendMessageTimeoutW(peer, WM_USER + 2, 0, 8000, SMTO_NORMAL, 15000, &r));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  killer.join();
  EXPECT_NE(WaitFor([&] { return IsWindow(peer) ? HWND{0} : HWND{1}; }), 0u);
  EXPECT_NE(WaitFor([&] { return IsWindow(owned) ? HWND{0} : HWND{1}; }), 0u);
  EXPECT_FALSE(PostMessageW(peer, WM_USER, 0, 0));
}

}  // namespace
}  // namespace win
