#include "core/test.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/uconfig.h"
#include "core/ufrmwb.h"
#include "core/ufunction2.h"
#include "core/uhelper.h"
#include "platform/win/browser.h"
#include "platform/win/com.h"
#include "platform/win/ole.h"
#include "platform/win/paths.h"
#include "platform/win/registry.h"
#include "platform/win/text.h"
#include "platform/win/window.h"
#include "platform/win/wininet.h"

namespace cv {
namespace {

using namespace win;

TEST(ProgressTest, PercentIn64BitsClampedOrIgnored) {
  struct Row {
    int32_t progress, max, percent;
  } rows[] = {
      {500, 1000, 50},        {1000, 1000, 100},     {-1, 1000, 0},   {-1, 1, 0},
      {2147483647, 1, 100},   {2147483647, 2147483647, 100},          {3, 0, -1},
      {5, -10, -1},           {1500, 1000, 100},     {21474836, 2147483647, 0},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.progress) + "/" + std::to_string(r.max));
    EXPECT_EQ(ProgressPercent(r.progress, r.max), r.percent);
  }
}

// A tab form inside a stand-in plug-in container, with a web root of
// fixture pages and an in-process system browser that records its calls.
class TabFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseMemoryRegistry();
    UseManualClock();
    sandbox_ = std::filesystem::temp_directory_path() / ("cvtab" + std::to_string(getpid()));
    std::filesystem::create_directories(sandbox_ / "web" / "site.test");
    SetSandboxRoot((sandbox_ / "sandbox").string());
    std::ofstream(sandbox_ / "web" / "site.test" / "index.html")
        << "<html><head><title>Site</title></head><body data-zoomrange=\"10,250\"></body></html>";
    SetWebRoot((sandbox_ / "web").string());
    ClearCookieJar();
    terminated_ = 0;
    TerminateOwnProcess = [this](unsigned) { ++terminated_; };
    RegisterClassW(u"TCorvessaContainer", nullptr);
    RegisterClassW(u"TDocPanel", nullptr);
    container_ = CreateWindowExW(0, u"TCorvessaContainer", u"", WS_VISIBLE, 0, 0, 800, 600, 0);
    panel_ = CreateWindowExW(0, u"TDocPanel", u"", WS_CHILD | WS_VISIBLE, 0, 0, 800, 600, container_);
    ie_cookie_ = CoRegisterClassObject(
        u"{0002DF01-0000-0000-C000-000000000046}",
        [this](HWND) -> DispatchPtr {
          struct App : IDispatch {
            std::vector<std::u16string>* log;
            HRESULT Invoke(DISPID id, const std::vector<VARIANT>& args, VARIANT*) override {
              if (id == kDispNavigate2) log->push_back(std::get<std::u16string>(args[0]));
              return S_OK;
            }
          };
          auto* app = new App;
          app->log = &system_browser_;
          return DispatchPtr(app);
        },
        REGCLS_MULTIPLEUSE);
    HKEY k;
    RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Classes\\InternetExplorer.Application\\CLSID", KEY_WRITE, &k);
    std::u16string id = u"{0002DF01-0000-0000-C000-000000000046}";
    RegSetValueExW(k, u"", REG_SZ, reinterpret_cast<const BYTE*>(id.c_str()), static_cast<DWORD>((id.size() + 1) * 2));
    RegCloseKey(k);
  }
  void TearDown() override {
    form_.reset();
    CoRevokeClassObject(ie_cookie_);
    DestroyWindow(container_);
    UseRealClock();
    std::filesystem::remove_all(sandbox_);
  }
  TPluginTestForm& Form() {
    if (!form_) form_ = std::make_unique<TPluginTestForm>(panel_, false);
    return *form_;
  }
  // Runs the form's timers for ms of the manual clock.
  void Run(DWORD ms) {
    for (DWORD t = 0; t < ms; t += 10) {
      AdvanceClock(10);
      PumpPendingMessages();
    }
  }

  std::filesystem::path sandbox_;
  HWND container_ = 0, panel_ = 0;
  DWORD ie_cookie_ = 0;
  int terminated_ = 0;
  std::vector<std::u16string> system_browser_;
  std::unique_ptr<TPluginTestForm> form_;
};

TEST_F(TabFormTest, ContainerCheckAcceptsOnlyThePluginsContainer) {
  EXPECT_TRUE(Form().CheckContainer());
  EXPECT_EQ(terminated_, 0);
  RegisterClassW(u"TForeign", nullptr);
  HWND foreign = CreateWindowExW(0, u"TForeign", u"", 0, 0, 0, 1, 1, 0);
  HWND panel = CreateWindowExW(0, u"TDocPanel", u"", WS_CHILD, 0, 0, 1, 1, foreign);
  TPluginTestForm stray(panel, false);
  EXPECT_FALSE(stray.CheckContainer());
  EXPECT_EQ(terminated_, 1);
  TPluginTestForm alone(0, true);
  EXPECT_TRUE(alone.CheckContainer());
  DestroyWindow(foreign);
}

TEST_F(TabFormTest, RequestsWaitForTheFormAndOpenByMode) {
  TPluginTestForm& f = Form();
  f.AddNavigateRequest(u"http://site.test/", u"", 0, u"", 0, u"");
  Run(200);
  EXPECT_EQ(f.QueuedRequests(), 1u);  // not shown yet: the request waits
  f.FormShow();
  EXPECT_EQ(f.OleDrop().TargetWindow(), f.Handle());
  EXPECT_EQ(RegisterDragDrop(f.Handle(), &f.OleDrop()), DRAGDROP_E_ALREADYREGISTERED);
  Run(200);
  EXPECT_EQ(f.QueuedRequests(), 0u);
  EXPECT_EQ(f.PageCount(), 1);
  EXPECT_EQ(f.CurrentPage()->wb1().LocationURL, u"http://site.test/");
  EXPECT_EQ(f.Address(), u"http://site.test/");
  struct Row {
    int32_t mode;
    int pages_after;
  } rows[] = {{1, 2}, {2, 3}, {0, 3}, {9, 3}, {5, 3}, {-1, 3}};
  for (auto& r : rows) {
    SCOPED_TRACE(r.mode);
    f.AddNavigateRequest(u"http://site.test/", u"", r.mode, u"", 0, u"");
    Run(100);
    EXPECT_EQ(f.PageCount(), r.pages_after);
  }
  // An internal address of the host browser, in any case, goes to the search page.
  f.AddNavigateRequest(u"KESTREL://settings", u"", 0, u"", 0, u"");
  Run(100);
  EXPECT_TRUE(f.Address().starts_with(kSearchPage));
  EXPECT_TRUE(f.Address().ends_with(u"&fr=app"));
}

TEST_F(TabFormTest, FileUrlsAreDecodedOnArrival) {
  struct Row {
    const char16_t* in;
    const char16_t* out;
  } rows[] = {
      {u"file:///C:/My%20Docs/a+b.html", u"file:///C:/My Docs/a b.html"},
      {u"FILE:///C:/x%zz%41", u"FILE:///C:/x%zzA"},
      {u"file:///C:/%E2%82%AC.html", u"file:///C:/\u20AC.html"},
      {u"http://site.test/a%20b", u"http://site.test/a%20b"},
  };
  TPluginTestForm& f = Form();
  f.FormShow();
  Run(100);
  for (auto& r : rows) {
    SCOPED_TRACE(WideToUtf8(r.in));
    f.AddNavigateRequest(r.in, u"", 0, u"", 0, u"");
    Run(100);
    EXPECT_EQ(f.CurrentPage()->wb1().Requests().back(), r.out);
  }
}

TEST_F(TabFormTest, CookieLinesFollowSettingsAndTheJarsRules) {
  // A control of major version 8 sets HttpOnly lines with their flag.
  std::filesystem::create_directories(sandbox_ / "sandbox" / "C" / "Windows" / "System32");
  std::ofstream(sandbox_ / "sandbox" / "C" / "Windows" / "System32" / "ieframe.dll.version")
      << "8.0.6001.18702\nFileVersion=8.00.6001.18702\n";
  std::ofstream(sandbox_ / "sandbox" / "C" / "Windows" / "System32" / "ieframe.dll") << "";
  ASSERT_GE(GetBrowserMajorVersion(), 8);
  TPluginTestForm& f = Form();
  f.FormShow();
  Run(100);
  std::u16string lines =
      u"a=1\r\nsecret=2; httpOnly\r\nforeign=3; domain=other.test\r\nb=4; path=/";
  f.OpenUrl(u"http://site.test/", lines, 0);
  std::u16string jar;
  ASSERT_TRUE(InternetGetCookieExW(u"http://site.test/", u"", &jar, INTERNET_COOKIE_HTTPONLY));
  EXPECT_EQ(jar, u"a=1; secret=2; b=4");
  ClearCookieJar();
  f.Config().c_enablecookiesync = false;
  f.OpenUrl(u"http://site.test/", u"c=1", 0);
  EXPECT_FALSE(InternetGetCookieExW(u"http://site.test/", u"", &jar, 0));
  f.OpenUrl(u"http://site.test/", u"c=1", 9);  // mode 9 sets them anyway
  EXPECT_TRUE(InternetGetCookieExW(u"http://site.test/", u"", &jar, 0));
  ClearCookieJar();
  f.Config().c_enablecookiesync = true;
  f.Config().c_enablecookiepattern = true;  // no pattern matches
  f.OpenUrl(u"http://site.test/", u"d=1", 0);
  EXPECT_FALSE(InternetGetCookieExW(u"http://site.test/", u"", &jar, 0));
}

TEST_F(TabFormTest, ExtensionOptions) {
  TPluginTestForm& f = Form();
  f.ApplyExtensionOptions(
      R"(  {"browser_useragent":"Agent\r\nX-Injected: 1","ext_version":"2.1","cookiesyncie":"1",)"
      R"("ispopupwindow":"TRUE","browser_language":"ko"} )");
  EXPECT_EQ(f.Config().ReadString(u"kestrel_useragent", u"none"), u"none");
  EXPECT_EQ(f.ExtensionVersion, u"2.1");
  EXPECT_TRUE(f.Config().CookieSyncToIe);
  EXPECT_TRUE(f.IsPopupWindow);
  EXPECT_EQ(f.Config().BrowserLanguage, u"ko");
  f.ApplyExtensionOptions(R"({"browser_useragent":"Agent/2 \"quoted\""})");
  EXPECT_EQ(f.Config().ReadString(u"kestrel_useragent", u""), u"Agent/2 \"quoted\"");
  f.ApplyExtensionOptions("{not json");  // ignored
  f.ApplyExtensionOptions("");
}

TEST_F(TabFormTest, PageEventsReachTheFormAndTheSystemBrowser) {
  TPluginTestForm& f = Form();
  f.FormShow();
  Run(100);
  Tfrmwb* page = f.CurrentPage();
  page->wb1().Navigate(u"ftp://Files.Example/x");
  page->wb1().Navigate(u"FTP://files.example/y");
  EXPECT_EQ(system_browser_, (std::vector<std::u16string>{u"ftp://Files.Example/x", u"FTP://files.example/y"}));
  page->wb1().Navigate(u"http://site.test/");
  Run(50);
  EXPECT_EQ(page->Title, u"Site");
  EXPECT_EQ(f.Tabs().Caption(0), u"Site");
  // Zoom beyond the page's range is clamped, the status shows what was asked.
  page->SetPageZoom(300);
  EXPECT_EQ(page->wb1().Zoom, 250);
  EXPECT_EQ(f.StatusPanel[4], u"300 %");
  // Script errors: the text stays within its limit, the icon shows.
  std::u16string long_message(3000, u'x');
  for (int i = 0; i < 20; ++i) page->wb1().RaiseScriptError(i, 1, 5, long_message, u"http://site.test/");
  EXPECT_TRUE(page->HasScriptError);
  EXPECT_LE(page->ScriptErrorText.size(), kScriptErrorTextLimit);
  EXPECT_TRUE(f.ScriptErrorIconVisible);
  // Progress of a page in the background shows in its tab.
  WebBrowser* popup = page->wb1().RaiseNewWindow(u"http://site.test/");
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(f.PageCount(), 2);
  page->wb1().RaiseProgress(-1, 1000);
  page->wb1().RaiseProgress(40, 100);
  EXPECT_EQ(page->BackgroundProgress, 40);
  EXPECT_EQ(f.Tabs().Caption(0), u"[40%] Site");
  // The only page of a form does not close through window.close.
  Run(50);
  popup->RaiseWindowClose();
  EXPECT_EQ(f.PageCount(), 1);
  f.CurrentPage()->wb1().RaiseWindowClose();
  EXPECT_EQ(f.PageCount(), 1);
}

TEST_F(TabFormTest, TitleNoticeOnlyOnTheSearchPage) {
  TPluginTestForm& f = Form();
  Tfrmwb* page = f.CurrentPage();
  page->RequestedUrl = std::u16string(kSearchPage) + u"?q=1";
  page->wb1TitleChange(u"#corvessanotice,  upgrade ");
  EXPECT_EQ(page->Title, u"Search");
  page->RequestedUrl = u"http://elsewhere.test/";
  page->wb1TitleChange(u"#corvessanotice, upgrade");
  EXPECT_EQ(page->Title, u"#corvessanotice, upgrade");
}

TEST_F(TabFormTest, SavedTabsKeepElevenAndClosingSavesOnce) {
  TPluginTestForm& f = Form();
  for (int i = 0; i < 15; ++i) f.NewPage()->RequestedUrl = u"http://site.test/" + Utf8ToWide(std::to_string(i));
  f.SaveOpenTabs(u"c_savedtabs");
  EXPECT_EQ(SplitLines(f.Config().ReadString(u"c_savedtabs", u"")).size(), 11u);
  f.DataDeleted = true;
  f.Config().WriteString(u"c_lastopened", u"kept");
  f.PrepareClose();
  EXPECT_EQ(f.Config().ReadString(u"c_lastopened", u""), u"kept");
}

TEST_F(TabFormTest, OpenInKestrelKeepsTheUrlOneArgument) {
  EXPECT_EQ(CommandLineSafeUrl(u"http://a/\" --evil \"x\r\n"), u"http://a/%22 --evil %22x%0D%0A");
  TPluginTestForm& f = Form();
  f.SetHostExeName(u"C:\\nowhere\\kestrel.exe");
  EXPECT_FALSE(f.StandaloneCommand(u"openinkestrel", {u"newtab", u"http://a/"}));
  std::filesystem::create_directories(sandbox_ / "sandbox" / "C" / "K");
  std::ofstream(sandbox_ / "sandbox" / "C" / "K" / "kestrel.exe") << "";
  f.SetHostExeName(u"C:\\K\\kestrel.exe");
  f.SetHostExeParams(u"kestrel.exe --user-data-dir=C:\\missing");
  EXPECT_FALSE(f.StandaloneCommand(u"openinkestrel", {u"newtab", u"http://a/"}));
}

TEST_F(TabFormTest, WatchdogEndsByItsFlag) {
  UseRealClock();
  RegisterClassW(u"TWatched", nullptr);
  HWND w = CreateWindowExW(0, u"TWatched", u"", 0, 0, 0, 1, 1, 0);
  int asked = 0;
  THangWatchdog dog(w, [&] { return ++asked > 0; }, 300);
  EXPECT_TRUE(dog.Stop(3000));
  DestroyWindow(w);
}

}  // namespace
}  // namespace cv
