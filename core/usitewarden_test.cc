#include "core/usitewarden.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "core/uconfig.h"
#include "core/uie_nshandler.h"
#include "platform/win/paths.h"
#include "platform/win/registry.h"
#include "platform/win/text.h"
#include "platform/win/urlsession.h"

namespace cv {
namespace {

using namespace win;

class SitewardenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseMemoryRegistry();
    config_.Load();
  }
  std::u16string Line(int i) {
    auto n = AsciiToWide(std::to_string(i));
    return u"http://s/" + n + u"\x01" u"T" + n;
  }
  TSimpleConfig config_;
};

TEST_F(SitewardenTest, ClosedTabsKeepTheNewestSixteen) {
  std::u16string stored;
  for (int i = 0; i < 20; ++i) stored += (i ? u"\r\n" : u"") + Line(i);
  stored += u"\r\nno separator\r\na\x01" u"b\x01" u"c";
  config_.WriteString(u"c_closewb", stored);
  Tsitewarden w(&config_);
  ASSERT_EQ(w.ClosedTabs.size(), 16u);
  EXPECT_EQ(w.ClosedTabs.front().address, u"http://s/4");
  EXPECT_EQ(w.ClosedTabs.back().title, u"T19");

  w.AddClosedTab(u"new title", u"http://s/10");
  EXPECT_EQ(w.ClosedTabs.size(), 16u);
  EXPECT_EQ(w.ClosedTabs.back().title, u"new title");
  w.AddClosedTab(u"x", u"http://other/");
  EXPECT_EQ(w.ClosedTabs.size(), 16u);
  EXPECT_EQ(w.ClosedTabs.front().address, u"http://s/5");

  w.NoSave = true;
  w.SaveClosedTabsIfAllowed();
  EXPECT_EQ(config_.ReadString(u"c_closewb", u""), stored);
  w.NoSave = false;
  w.SaveClosedTabsIfAllowed();
  Tsitewarden again(&config_);
  ASSERT_EQ(again.ClosedTabs.size(), 16u);
  EXPECT_EQ(again.ClosedTabs.back().address, u"http://other/");
  EXPECT_EQ(again.ClosedTabs[14].title, u"new title");
}

TEST_F(SitewardenTest, ClearDeletesTheOldFiles) {
  SetSandboxRoot("/tmp/cvsw" + std::to_string(getpid()));
  std::u16string folder = u"C:\\Users\\user\\AppData\\Roaming\\Kestrel\\Extension\\corvessa\\";
  ASSERT_TRUE(ForceDirectoriesW(folder));
  ASSERT_TRUE(WriteFileBytes(folder + u"closewb.dat", "x"));
  ASSERT_TRUE(WriteFileBytes(folder + u"savedtabs.ini", "x"));
  {
    Tsitewarden w(&config_);
    w.AddClosedTab(u"t", u"http://a/");
    w.ClearClosedTabs();
    EXPECT_TRUE(w.ClosedTabs.empty());
  }
  EXPECT_FALSE(FileExistsW(folder + u"closewb.dat"));
  EXPECT_FALSE(FileExistsW(folder + u"savedtabs.ini"));
  DeleteTreeW(Utf8ToWide("/tmp/cvsw" + std::to_string(getpid())));
}

TEST_F(SitewardenTest, ShortcutsParseFromTheSetting) {
  config_.c_hotkeydata = u"msg_back\x01" u"Ctrl+Alt+K\x01\n"
                         u"msg_go\x01" u"Shift+F5\x01http://x\nbroken\nmsg_x\x01" u"Nonsense";
  Tsitewarden w(&config_);
  w.LoadShortcuts();
  ASSERT_EQ(w.Shortcuts.size(), 3u);
  EXPECT_EQ(w.Shortcuts[0].shortcut, 0x4000 | 0x8000 | 'K');
  EXPECT_EQ(w.Shortcuts[1].argument, u"http://x");
  EXPECT_EQ(w.Shortcuts[2].shortcut, 0);
  ASSERT_NE(w.FindShortcut(0x2000 | 0x74), nullptr);
  EXPECT_EQ(w.FindShortcut(0x2000 | 0x74)->command, u"msg_go");
  EXPECT_EQ(w.FindShortcut(0x1234), nullptr);

  // Function keys run F1..F24; longer digit runs name no key (and must not
  // overflow on the way).
  config_.c_hotkeydata = u"a\x01" u"F24\x01\nb\x01" u"F25\x01\nc\x01" u"F99999999999999999999\x01\n"
                         u"d\x01" u"F00000000000000000001\x01\n";
  w.LoadShortcuts();
  ASSERT_EQ(w.Shortcuts.size(), 4u);
  EXPECT_EQ(w.Shortcuts[0].shortcut, 0x6F + 24);
  EXPECT_EQ(w.Shortcuts[1].shortcut, 0);
  EXPECT_EQ(w.Shortcuts[2].shortcut, 0);
  EXPECT_EQ(w.Shortcuts[3].shortcut, 0x6F + 1);
}

TEST_F(SitewardenTest, PatternsWithExclusions) {
  config_.c_cookiepattern = u"*";
  config_.c_cookiepatternexclude = u"http://*.bad.com/*\r\n";
  config_.c_allowclickpattern = u"";
  config_.c_flashfix_pattern = u"http://music.*/*";
  Tsitewarden w(&config_);
  w.LoadPatterns();
  EXPECT_TRUE(w.MatchesCookiePattern(u"http://good.com/"));
  EXPECT_FALSE(w.MatchesCookiePattern(u"http://www.BAD.com/x"));
  EXPECT_FALSE(w.MatchesAllowClick(u"http://good.com/"));
  EXPECT_FALSE(w.MatchesFlashFix(u"http://music.kr/"));  // the fix is off
  config_.c_flashfix_enable = true;
  w.LoadPatterns();
  EXPECT_TRUE(w.MatchesFlashFix(u"http://music.kr/"));
}

TEST_F(SitewardenTest, NamespaceHandlerDeletesCachedSwfOfMatchingPages) {
  config_.c_flashfix_enable = true;
  config_.c_flashfix_pattern = u"http://music.kr/*";
  Tsitewarden w(&config_);
  w.LoadPatterns();
  TNSHandlerState& s = NSHandlerState();
  s.patterns = &w;
  s.flashfix_enable = false;
  SetNamespaceHandler(false);
  EXPECT_FALSE(IsNameSpaceRegistered(u"http"));

  s.flashfix_enable = true;
  SetNamespaceHandler(true);
  EXPECT_FALSE(IsNameSpaceRegistered(u"http"));  // no class object yet
  ASSERT_TRUE(RegisterNSHandlerFactory());
  SetNamespaceHandler(true);
  EXPECT_TRUE(IsNameSpaceRegistered(u"https"));
  s.last_finished_page = u"http://music.kr/player";
  const std::u16string swf = u"http://cdn/x/Movie.SWF?v=1";
  const std::u16string earlier = u"http://cdn/a.swf/x.js";
  AddUrlCacheEntry(swf);
  AddUrlCacheEntry(earlier);
  EXPECT_EQ(StartUrlRequest(earlier), INET_E_USE_DEFAULT_PROTOCOLHANDLER);
  EXPECT_TRUE(UrlCacheHasEntry(earlier));
  EXPECT_EQ(StartUrlRequest(swf), INET_E_USE_DEFAULT_PROTOCOLHANDLER);
  EXPECT_FALSE(UrlCacheHasEntry(swf));

  AddUrlCacheEntry(swf);
  s.last_finished_page = u"http://other/";
  StartUrlRequest(swf);
  EXPECT_TRUE(UrlCacheHasEntry(swf));
  SetNamespaceHandler(false);
  EXPECT_FALSE(IsNameSpaceRegistered(u"https"));
  s.patterns = nullptr;
  EXPECT_EQ(LastUrlSegment("http://a/b/c.swf?x=/y"), "y");
  EXPECT_EQ(LastUrlSegment("noslash"), "");
}

}  // namespace
}  // namespace cv
