#include "core/uchannel.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ufunction2.h"
#include "platform/win/window.h"

namespace cv {
namespace {

using namespace win;

class ChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool registered = false;
    if (!registered) {
      registered = true;
      RegisterClassW(kPartnerClass, nullptr);
      RegisterClassW(u"TOleContainer", nullptr);
    }
    plugin_ = CreateWindowExW(0, kPartnerClass, u"", WS_VISIBLE, 0, 0, 10, 10, 0);
    SetWindowProc(plugin_, [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == WM_TABFORM_PING) return 1;
      if (m == WM_COPYDATA) {
        received_.push_back({static_cast<UINT>(w), ReadCopyData(l)});
        return 1;
      }
      return DefWindowProcW(h, m, w, l);
    });
    HWND ole = CreateWindowExW(0, u"TOleContainer", u"", WS_CHILD, 0, 0, 1, 1, plugin_);
    tab_ = CreateWindowExW(0, kPartnerClass, u"", WS_CHILD, 0, 0, 1, 1, ole);
    SetWindowProc(tab_, [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == WM_TABFORM_PING) return 1;
      if (m == WM_TIMER && w == kDeferredAnswerTimer && channel_) channel_->HandleDeferredAnswer();
      if (m == WM_COPYDATA && channel_) channel_->CopyDataFromPlugin(w, l);
      return DefWindowProcW(h, m, w, l);
    });
  }
  void TearDown() override {
    DestroyWindow(plugin_);
    UseRealClock();
  }

  HWND plugin_ = 0, tab_ = 0;
  TPageChannel* channel_ = nullptr;
  std::vector<std::pair<UINT, std::string>> received_;
};

TEST_F(ChannelTest, PartnersFindEachOtherAndCommandsArriveEscaped) {
  EXPECT_EQ(FindTabFormWindow(plugin_), tab_);
  TPageChannel channel(tab_, true);
  EXPECT_EQ(channel.FindPluginWindow(), plugin_);
  channel.PageCommandSoon(CommandText(u"openurltab:", u"http://a/b c"));
  channel.PageCommand("");
  ASSERT_EQ(received_.size(), 2u);
  EXPECT_EQ(received_[0].first, WM_PAGE_COMMAND_SOON);
  EXPECT_EQ(received_[0].second, "openurltab%3Ahttp%3A%2F%2Fa%2Fb%20c");
  EXPECT_EQ(received_[1].second, "");
}

// A tab form not yet inside the plug-in drops the commands of that moment,
// but finds the plug-in once it has been placed there.
TEST_F(ChannelTest, APluginNotFoundIsSoughtAgainLater) {
  RegisterClassW(u"TActiveDocPanel", nullptr);
  HWND panel = CreateWindowExW(0, u"TActiveDocPanel", u"", 0, 0, 0, 1, 1, 0);
  HWND ole = GetParent(tab_);
  SetParent(tab_, panel);
  TPageChannel channel(tab_, true);
  channel.PageCommand(CommandText(u"openback:null", u""));
  EXPECT_TRUE(received_.empty());
  SetParent(tab_, ole);
  channel.PageCommand(CommandText(u"openback:null", u""));
  ASSERT_EQ(received_.size(), 1u);
  EXPECT_EQ(channel.FindPluginWindow(), plugin_);
  DestroyWindow(panel);
}

TEST_F(ChannelTest, StandaloneCommandsAreUnescapedAndDispatched) {
  TPageChannel channel(tab_, false);
  std::vector<std::pair<std::u16string, std::vector<std::u16string>>> calls;
  channel.StandaloneCommand = [&](const std::u16string& n, const std::vector<std::u16string>& a) {
    calls.push_back({n, a});
  };
  channel.PageCommandSoon(CommandText(u"openurltab:", u"http://x/?a=b:c"));
  channel.PageCommandSoon(CommandText(u"openurlwindow:", u"u"));
  channel.PageCommand(CommandText(u"openback:null", u""));
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].first, u"openurltab");
  EXPECT_EQ(calls[0].second, std::vector<std::u16string>{u"http://x/?a=b:c"});
  EXPECT_EQ(calls[1].first, u"openurlwindow");
  EXPECT_EQ(calls[2].first, u"notsupport");
  EXPECT_TRUE(received_.empty());
}

TEST_F(ChannelTest, AnswersAreSplitAndOnlyTheNewestDeferredOneRuns) {
  UseManualClock();
  TPageChannel channel(tab_, true);
  channel_ = &channel;
  std::vector<std::u16string> log;
  channel.ShowAlert = [&](const std::u16string& n, const std::u16string& v) { log.push_back(n + u"=" + v); };
  channel.DeferredHandlers[u"getcookie"] = [&](const std::u16string& n, const std::u16string& v) {
    log.push_back(n + u"=" + v);
  };
  auto send = [&](std::u16string_view text) {
    SendCopyData(tab_, WM_INPUT_DATA, UrlEscape(text, false), false);
  };
  send(u"ui_alert_info:hello world");
  send(u"no colon here");
  send(u"getcookie:first");
  send(u"getcookie:second");
  SendCopyData(tab_, WM_PAGE_COMMAND, "getcookie%3Aignored", false);  // not an answer code
  EXPECT_EQ(log, std::vector<std::u16string>{u"ui_alert_info=hello world"});
  AdvanceClock(10);
  PumpPendingMessages();
  EXPECT_EQ(log, (std::vector<std::u16string>{u"ui_alert_info=hello world", u"getcookie=second"}));
  AdvanceClock(50);
  PumpPendingMessages();
  EXPECT_EQ(log.size(), 2u);
  channel_ = nullptr;
}

}  // namespace
}  // namespace cv
