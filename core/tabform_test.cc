/*
 * Drives the tab form and its pages through GoogleTest, on the platform/win layer set to a sandbox
 * folder, an in-memory registry and fixture web pages. The form is built on first use, so a test
 * can prepare settings and files before it. Time is a manual clock: timers and loads move on when
 * Run advances it and pumps messages, while tests with threads or started programs switch to the
 * real clock. Dialogs, menus and message boxes are answered by expectations queued beforehand, and
 * the Reset calls return how many were left over. Process-wide flags and hooks outlive a test, so
 * the tests that set them put them back.
 */
#include "core/test.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/uchannel.h"
#include "core/uconfig.h"
#include "core/ucrypt.h"
#include "core/udialogs.h"
#include "core/ufrmwb.h"
#include "core/favmenu.h"
#include "core/ufunction2.h"
#include "core/uhelper.h"
#include "core/uie_external.h"
#include "core/uie_nshandler.h"
#include "core/ulogin.h"
#include "core/uregistry.h"
#include "core/usitewarden.h"
#include "platform/win/browser.h"
#include "platform/win/com.h"
#include "platform/win/dialogs.h"
#include "platform/win/forms.h"
#include "platform/win/kernel.h"
#include "platform/win/ole.h"
#include "platform/win/paths.h"
#include "platform/win/registry.h"
#include "platform/win/security.h"
#include "platform/win/shell.h"
#include "platform/win/text.h"
#include "platform/win/window.h"
#include "platform/win/wininet.h"

namespace cv {
namespace {

using namespace win;

// The percent is progress * 100 / max, cut to whole numbers and held in 0 to 100; a max of zero or
// less gives -1, meaning no percent at all. 2147483647 * 100 does not fit 32 bits, hence the wide
// arithmetic. The last row stays just below one percent: 21474836 * 100 is 2147483600, less than
// 2147483647, so the answer is 0.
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
  // The registry and the clock are replaced before anything else, so that nothing set up below
  // reaches the user's own registry or depends on real time. The form itself is not built here;
  // see Form.
  void SetUp() override {
    UseMemoryRegistry();
    UseManualClock();
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folders.
    sandbox_ = std::filesystem::temp_directory_path() / ("cvtab" + std::to_string(getpid()));
    std::filesystem::create_directories(sandbox_ / "web" / "site.test");
    SetSandboxRoot((sandbox_ / "sandbox").string());
    // The title and the zoom range are relied on by later tests: "Site" is expected as tab
    // caption, and a zoom of 300 has to end at 250.
    std::ofstream(sandbox_ / "web" / "site.test" / "index.html")
        << "<html><head><title>Site</title></head><body data-zoomrange=\"10,250\"></body></html>";
    SetWebRoot((sandbox_ / "web").string());
    ClearCookieJar();
    terminated_ = 0;
    // Counts the calls in place of ending the process, which would take the test run with it.
    TerminateOwnProcess = [this](unsigned) { ++terminated_; };
    RegisterClassW(u"TCorvessaContainer", nullptr);
    RegisterClassW(u"TDocPanel", nullptr);
    // The form checks the window class around its panel, so the container gets the class it
    // accepts. The panel is its child, and destroying the container in TearDown destroys the panel
    // too.
    container_ = CreateWindowExW(0, u"TCorvessaContainer", u"", WS_VISIBLE, 0, 0, 800, 600, 0);
    panel_ = CreateWindowExW(0, u"TDocPanel", u"", WS_CHILD | WS_VISIBLE, 0, 0, 800, 600, container_);
    // Registers a class object in this process, so that code which creates the system browser gets
    // the recorder below and no real browser starts.
    ie_cookie_ = CoRegisterClassObject(
        u"{0002DF01-0000-0000-C000-000000000046}",
        [this](HWND) -> DispatchPtr {
          struct App : IDispatch {
            std::vector<std::u16string>* log;
            HRESULT Invoke(DISPID id, const std::vector<VARIANT>& args, VARIANT*) override {
              // Only the address of a navigation is kept; other calls succeed and leave no trace.
              // std::get throws if the first argument is not a string, so a call with another type
              // does not pass unnoticed.
              if (id == kDispNavigate2) log->push_back(std::get<std::u16string>(args[0]));
              return S_OK;
            }
          };
          auto* app = new App;
          // The recorder writes straight into the fixture's list and holds no share in it, so it
          // must not be called after the fixture is gone.
          app->log = &system_browser_;
          return DispatchPtr(app);
        },
        REGCLS_MULTIPLEUSE);
    HKEY k;
    // Maps the program's name to the class registered above, so a lookup by name ends at the
    // recorder as well.
    RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Classes\\InternetExplorer.Application\\CLSID", KEY_WRITE, &k);
    std::u16string id = u"{0002DF01-0000-0000-C000-000000000046}";
    // The size of a string value is in bytes and counts the closing zero: 38 characters of the id
    // make (38 + 1) * 2 = 78 bytes.
    RegSetValueExW(k, u"", REG_SZ, reinterpret_cast<const BYTE*>(id.c_str()), static_cast<DWORD>((id.size() + 1) * 2));
    RegCloseKey(k);
  }
  // The form goes first, while its parent windows, the registry and the sandbox still exist,
  // because it writes settings when it is destroyed. The folder is removed last, after the last
  // user of its files.
  void TearDown() override {
    form_.reset();
    CoRevokeClassObject(ie_cookie_);
    DestroyWindow(container_);
    UseRealClock();
    std::filesystem::remove_all(sandbox_);
  }
  // Builds the form in the panel at the first call and returns the same one afterwards. Values
  // that are read on construction must be written before that call; after form_.reset() the next
  // call builds a new form.
  TPluginTestForm& Form() {
    if (!form_) form_ = std::make_unique<TPluginTestForm>(panel_, false);
    return *form_;
  }
  // A shown form's new page showing a login page of site.test; its first
  // input (the user id field) in *user.
  Tfrmwb* OpenLoginPage(const HtmlElement** user) {
    std::ofstream(sandbox_ / "web" / "site.test" / "l.html") << "<form><input id=u><input type=password></form>";
    TPluginTestForm& f = Form();
    f.FormShow();
    Run(100);
    Tfrmwb* page = f.NewPage();
    page->wb1().Navigate(u"http://site.test/l.html");
    // The page must be loaded before its elements can be taken. The pointer handed out leads into
    // the document's own list, so it holds only until the page navigates again; a test that loads
    // the page a second time has to fetch it anew.
    Run(50);
    *user = &page->wb1().Document()->elements[page->wb1().Document()->Select("input")[0]];
    return page;
  }
  // A program at C:\<folder>\<name> of the sandbox that records its
  // arguments, one a line; StubArgs waits (real clock) for that record.
  std::filesystem::path ArgvStub(const char* folder, const char* name) {
    std::filesystem::create_directories(sandbox_ / "sandbox" / "C" / folder);
    std::filesystem::path stub = sandbox_ / "sandbox" / "C" / folder / name;
    // The script writes to a temporary name and renames it at the end, so the .args file appears
    // complete or not at all. Without that, StubArgs could read a record that is only half
    // written.
    std::ofstream(stub) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args.tmp\" && mv \"$0.args.tmp\" \"$0.args\"\n";
    std::filesystem::permissions(stub, std::filesystem::perms::owner_all);
    return stub;
  }
  static std::string StubArgs(const std::filesystem::path& stub) {
    std::string args;
    // Waits at most 500 times 10 ms, five seconds. If the program never ran, the result is an
    // empty string and the caller's comparison fails; nothing hangs.
    for (int i = 0; i < 500 && !std::filesystem::exists(stub.string() + ".args"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // With a zero character as delimiter, which the record does not contain, one getline takes the
    // whole file with its line breaks.
    std::getline(std::ifstream(stub.string() + ".args"), args, '\0');
    return args;
  }
  // A fresh shown form restores c_savedtabs: the addresses of its tabs
  // afterwards, with no warning expected (the saved tabs are found).
  std::vector<std::u16string> RestoredSavedTabs() {
    // The old form is destroyed before the new one is built, so what it writes on its way out is
    // done before anything is read back.
    form_.reset();
    TPluginTestForm& f = Form();
    f.FormShow();
    Run(100);
    // Cleared after showing, so that a warning seen below can only come from RestoreTabs.
    f.LastWarning.clear();
    f.RestoreTabs(u"c_savedtabs");
    Run(100);
    EXPECT_EQ(f.LastWarning, u"") << "the saved tabs are found";
    std::vector<std::u16string> urls;
    for (int i = 0; i < f.Tabs().Count(); ++i) urls.push_back(f.Tabs().Page(i)->wb1().LocationURL);
    return urls;
  }
  // Runs the form's timers for ms of the manual clock.
  void Run(DWORD ms) {
    // Goes in steps of 10 ms and pumps after each, so timers fire in their order and work started
    // by one can be finished in a later step. A time between two steps is rounded up: Run(25)
    // advances 30 ms.
    for (DWORD t = 0; t < ms; t += 10) {
      AdvanceClock(10);
      PumpPendingMessages();
    }
  }

  std::filesystem::path sandbox_;
  HWND container_ = 0, panel_ = 0;
  DWORD ie_cookie_ = 0;
  // How often the code under test asked for the end of its process.
  int terminated_ = 0;
  // The addresses handed to the system browser, in order and as they were passed.
  std::vector<std::u16string> system_browser_;
  std::unique_ptr<TPluginTestForm> form_;
};

// Three cases: the fixture's panel is accepted, a panel under a window of another class is refused
// and ends the process, and a standalone form without a parent is accepted. The refusal must pass
// on the current ExitCode, here 7, and must happen once.
TEST_F(TabFormTest, ContainerCheckAcceptsOnlyThePluginsContainer) {
  EXPECT_TRUE(Form().CheckContainer());
  EXPECT_EQ(terminated_, 0);
  RegisterClassW(u"TForeign", nullptr);
  HWND foreign = CreateWindowExW(0, u"TForeign", u"", 0, 0, 0, 1, 1, 0);
  HWND panel = CreateWindowExW(0, u"TDocPanel", u"", WS_CHILD, 0, 0, 1, 1, foreign);
  TPluginTestForm stray(panel, false);
  unsigned code = 99;
  TerminateOwnProcess = [&](unsigned c) { ++terminated_, code = c; };
  ExitCode = 7;  // the process ends with the code it has
  EXPECT_FALSE(stray.CheckContainer());
  // Process-wide, so it is put back before the checks; otherwise a later failure could leave the 7
  // behind.
  ExitCode = 0;
  EXPECT_EQ(terminated_, 1);
  EXPECT_EQ(code, 7u);
  TPluginTestForm alone(0, true);
  EXPECT_TRUE(alone.CheckContainer());
  DestroyWindow(foreign);
}

// The page fills what the toolbar and tab strip above it and the status bar
// below it leave of the client area.
TEST_F(TabFormTest, PagesFillTheAreaBetweenTheBars) {
  // Each case toggles the bars and lays the page out again. The strip overlaps the page by one
  // pixel, which is why the page's top is the strip's height less one, with the toolbar's height
  // added when that is shown; without the strip no pixel is taken off.
  TPluginTestForm& f = Form();
  MoveWindow(f.Handle(), 0, 0, 600, 400, FALSE);
  ShowWindow(f.Handle(), SW_SHOW);
  f.FormShow();
  Tfrmwb* page = f.CurrentPage();
  const LONG bar = TPluginTestForm::kToolbarHeight, status = TPluginTestForm::kStatusBarHeight;
  const LONG strip = f.Tabs().TabHeight;
  const struct {
    bool toolbar, tabs, status_bar;
    RECT want;
  } cases[] = {
      {true, true, true, {0, bar + strip - 1, 600, 400 - status}},
      {true, false, true, {0, bar, 600, 400 - status}},
      {false, true, false, {0, strip - 1, 600, 400}},
      {false, false, false, {0, 0, 600, 400}},
  };
  for (const auto& c : cases) {
    f.ToolbarVisible = c.toolbar;
    f.StatusBarVisible = c.status_bar;
    // The strip is switched by its window's visibility, while the two bars have flags of their own
    // on the form.
    ShowWindow(f.Tabs().Handle(), c.tabs ? SW_SHOW : SW_HIDE);
    f.LayoutPages();
    RECT got{};
    GetWindowRect(page->Handle(), &got);
    EXPECT_EQ(got.top, c.want.top) << c.toolbar << c.tabs << c.status_bar;
    EXPECT_EQ(got.bottom, c.want.bottom) << c.toolbar << c.tabs << c.status_bar;
    EXPECT_EQ(got.right - got.left, 600);
  }
}

TEST_F(TabFormTest, RequestsWaitForTheFormAndOpenByMode) {
  TPluginTestForm& f = Form();
  // Asked for before the form is shown: the request has to stay in the queue however long the
  // clock runs, and to be taken up after FormShow.
  f.AddNavigateRequest(u"http://site.test/", u"", 0, u"", 0, u"");
  Run(200);
  EXPECT_EQ(f.QueuedRequests(), 1u);  // not shown yet: the request waits
  f.FormShow();
  EXPECT_EQ(f.OleDrop().TargetWindow(), f.Handle());
  // A window takes one drop target only. The refusal shows that the form registered its own when
  // it was shown.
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
    // A page whose control lost its input in the background (auto refresh)
    // gets it back when a request opens in it.
    f.CurrentPage()->wb1().Enabled = false;
    f.AddNavigateRequest(u"http://site.test/", u"", r.mode, u"", 0, u"");
    Run(100);
    EXPECT_EQ(f.PageCount(), r.pages_after);
    EXPECT_EQ(f.CurrentPage()->wb1().Enabled, r.mode != 5 && r.mode != -1);
  }
  // An internal address of the host browser, in any case, goes to the search page.
  f.AddNavigateRequest(u"KESTREL://settings", u"", 0, u"", 0, u"");
  Run(100);
  EXPECT_TRUE(f.Address().starts_with(kSearchPage));
  EXPECT_TRUE(f.Address().ends_with(u"&fr=app"));
  // The dialog flag offers the address for the system browser instead.
  std::u16string before = f.CurrentPage()->wb1().LocationURL;
  int offered = 0;
  // The dialog is checked from inside: the address and cookies of the request are filled in, and
  // both the Ok button and the user agent field start disabled. It is then cancelled, so the
  // current page must keep its address.
  ExpectModalForm(u"Reopen Current URL with Kestrel cookies", [&](TForm& form) {
    auto& dialog = dynamic_cast<Tfrmcookie&>(form);
    ++offered;
    EXPECT_EQ(dialog.Url->Caption, u"http://site.test/ie");
    EXPECT_EQ(dialog.Cookies->Caption, u"a=1");
    EXPECT_FALSE(dialog.Ok->Enabled);
    EXPECT_FALSE(dialog.UserAgent->Enabled);
    EXPECT_TRUE(dialog.AlwaysClose);
    form.ModalResult = IDCANCEL;
  });
  f.AddNavigateRequest(u"http://site.test/ie", u"a=1", 0, u"", 1, u"");
  Run(100);
  EXPECT_EQ(offered, 1);
  // Zero left over proves that the dialog really came up; a handler that never runs would check
  // nothing.
  EXPECT_EQ(ResetModalForms(), 0u);
  EXPECT_EQ(f.CurrentPage()->wb1().LocationURL, before);
}

// The host may close the tab, and so free the form, while one of the form's
// modal dialogs runs (the dialog's run pumps messages). Whatever the dialog
// answers, the form is not touched once it returns. In a child each, so a
// sanitizer report ends only it.
using TabFormDeathTest = TabFormTest;
TEST_F(TabFormDeathTest, AFormFreedWhileItsDialogRunsIsLeftAlone) {
  // In this style the child starts the test program anew and runs the test up to its own
  // statement. That is why form, files and navigation are made inside the lambda below, and not
  // once before the loop.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Builds the opener for the rows that start from a menu entry: it clicks the entry of that name
  // on the form it is given.
  auto menu = [](const char16_t* item) {
    return [item](TPluginTestForm& f) { f.MenuItem(item)->OnClick(nullptr); };
  };
  struct Row {
    const char* name;
    const char16_t* caption;  // a part of the dialog's caption ("": the dialog has none)
    int answer;
    std::function<void(TPluginTestForm&)> open;
  } rows[] = {
      {"navigation request offering the system browser", u"Kestrel cookies", IDCANCEL,
       [](TPluginTestForm& f) { f.AddNavigateRequest(u"http://site.test/ie", u"a=1", 0, u"", 1, u""); }},
      {"reopen with cookies, answered", u"Kestrel cookies", IDOK,
       [](TPluginTestForm& f) { f.ReopenWithCookies(u"getcookie", u"http://site.test/\nsid=1"); }},
      {"add favourite", u"Add Favorites", IDOK,
       [this](TPluginTestForm& f) {
         f.CurrentPage()->wb1().Navigate(u"file:///C:/Root/core/default.ico");
         Run(50);
         f.AddFavorite();
       }},
      {"bookmark in the host browser", u"", IDOK, menu(u"TBXItem21")},
      {"auto refresh", u"Auto refresh", IDOK, menu(u"TBXItem65")},
      {"application shortcut", u"Create Kestrel application shortcuts", IDOK, menu(u"TBXItem64")},
      {"add login data", u"Add login data", IDOK, menu(u"TBXItem24")},
      {"choice of login data", u"Fill login data", IDOK,
       [](TPluginTestForm& f) { f.FillLoginFromAnswer(u"T\tsite.test\tbob\tpw\t0\nT\tsite.test\tcarol\tpw\t1"); }},
      {"import program data", u"Import program data", IDOK, menu(u"TBXItem33")},
      {"export program data", u"Export program data", IDOK,
       [this](TPluginTestForm& f) {
         f.Channel().HandleExtensionAnswer(u"export_kestreldata:ext data");
         Run(20);
       }},
      {"options", u"Options", IDOK, menu(u"TBItem20")},
      {"screenshot of the entire page", u"Screenshot", IDOK,
       [this](TPluginTestForm& f) {
         std::ofstream(sandbox_ / "web" / "site.test" / "long.html")
             << "<html><body data-scroll=\"300,500\"></body></html>";
         f.CurrentPage()->wb1().Navigate(u"http://site.test/long.html");
         Run(50);
         ForceDirectoriesW(u"C:\\Windows\\System32");
         WriteFileBytes(u"C:\\Windows\\System32\\mspaint.exe", "MZ");
         f.MenuItem(u"TBXItem55")->OnClick(nullptr);
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    auto free_during_dialog = [&] {
      TPluginTestForm& f = Form();
      // The folder and icon are made for every row, although few of them use the files, so that
      // the rows differ only in how they open their dialog.
      ForceDirectoriesW(u"C:\\Root\\core");
      WriteFileBytes(u"C:\\Root\\core\\default.ico", "ICON");
      f.SetRootDir(u"C:\\Root\\core");
      f.FormShow();
      Run(100);
      f.CurrentPage()->wb1().Navigate(u"http://site.test/index.html");
      Run(50);
      int shown = 0;
      // Runs while the dialog is up. The answer is set first, then the form is destroyed under the
      // dialog, so the code after the modal call resumes with its form gone. With IDOK as answer
      // it would go on to its real work if it did not check.
      ExpectModalForm(r.caption, [&](TForm& dialog) {
        ++shown;
        dialog.ModalResult = r.answer;
        form_.reset();  // the host closes the tab
      });
      r.open(f);
      // Long enough for delayed work to come due. A timer or posted message that still pointed to
      // the freed form would be served here, inside the child.
      Run(1200);
      // and the host's windows are enabled again
      return shown == 1 && !form_ && IsWindowEnabled(container_);
    };
    // The child ends with 0 only if the dialog came up exactly once, the form is gone and the
    // container accepts input again. A crash or a sanitizer report ends it with another code or
    // signal and fails that row alone.
    EXPECT_EXIT(std::exit(free_during_dialog() ? 0 : 1), testing::ExitedWithCode(0), "");
  }
}

TEST_F(TabFormTest, FileUrlsAreDecodedOnArrival) {
  // File addresses are decoded whatever the case of their scheme, and the scheme keeps its case. A
  // plus becomes a blank, %41 becomes A, three escaped bytes of UTF-8 become one character, and an
  // escape that is no hex number stays as it is. A web address is passed on untouched.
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
    // Looks at the request the control received, not at the address it shows, so nothing the
    // control does to the address can hide a difference.
    EXPECT_EQ(f.CurrentPage()->wb1().Requests().back(), r.out);
  }
}

TEST_F(TabFormTest, CookieLinesFollowSettingsAndTheJarsRules) {
  // A control of major version 8 sets HttpOnly lines with their flag.
  std::filesystem::create_directories(sandbox_ / "sandbox" / "C" / "Windows" / "System32");
  // The version is read from the file beside the library, so this text makes the control one of
  // major version 8. The library file itself must exist too, but may be empty.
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
  // Without the flag for HttpOnly cookies the jar would hold back "secret", and the test could not
  // tell a hidden cookie from a lost one. The cookie for the foreign domain is refused, so three
  // of the four lines remain.
  ASSERT_TRUE(InternetGetCookieExW(u"http://site.test/", u"", &jar, INTERNET_COOKIE_HTTPONLY));
  EXPECT_EQ(jar, u"a=1; secret=2; b=4");
  ClearCookieJar();
  // With cookie sync off the line is dropped, and the empty jar makes the read fail. The jar is
  // cleared between the steps so that no cookie of an earlier step can answer for a later one.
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
  // The first delivery has blanks around the object, texts in place of truth values, and a user
  // agent with a line break. That agent must not be stored, which the default "none" coming back
  // proves; the other members of the same delivery are still applied.
  f.ApplyExtensionOptions(
      R"(  {"browser_useragent":"Agent\r\nX-Injected: 1","ext_version":"2.1","cookiesyncie":"1",)"
      R"("ispopupwindow":"TRUE","browser_language":"ko"} )");
  EXPECT_EQ(f.Config().ReadString(u"kestrel_useragent", u"none"), u"none");
  EXPECT_EQ(f.ExtensionVersion, u"2.1");
  EXPECT_TRUE(f.Config().CookieSyncToIe);
  EXPECT_TRUE(f.IsPopupWindow);
  EXPECT_EQ(f.Config().BrowserLanguage, u"ko");
  // The escaped quotes arrive unescaped in the setting. This delivery does not mention the cookie
  // switch, so the switch falls back to false.
  f.ApplyExtensionOptions(R"({"browser_useragent":"Agent/2 \"quoted\""})");
  EXPECT_EQ(f.Config().ReadString(u"kestrel_useragent", u""), u"Agent/2 \"quoted\"");
  EXPECT_FALSE(f.Config().CookieSyncToIe) << "reset by every delivery";
  // Numbers and truth values are read as their texts.
  f.IsPopupWindow = false;
  // IsPopupWindow was lowered just before, so that true can only come from this delivery. The 0
  // for ShowFullTheme has to read as false, not merely as a member that is present.
  f.ApplyExtensionOptions(R"({"cookiesyncie":1,"showfulltheme":0,"ispopupwindow":true})");
  EXPECT_TRUE(f.Config().CookieSyncToIe);
  EXPECT_FALSE(f.Config().ShowFullTheme);
  EXPECT_TRUE(f.IsPopupWindow);
  f.ApplyExtensionOptions("{not json");  // ignored
  f.ApplyExtensionOptions("");
  // 8-bit text of the system code page (1252): a non-ASCII member reads back
  // as itself, and the kept options text too.
  f.ApplyExtensionOptions("{\"ext_version\":\"v\xE9\"}");
  EXPECT_EQ(f.ExtensionVersion, u"v\u00E9");
  EXPECT_EQ(f.ExtensionOptions, u"{\"ext_version\":\"v\u00E9\"}");
  // The standalone start's road: the exchange value written by the starter.
  TPluginTestForm alone(0, true);
  // The starter passes an id on the command line, and the options wait under that id with
  // "-option" added. With "-mid m1" the standalone form therefore reads "m1-option" when it is
  // told that it is shown.
  const char* argv[] = {"corvessa_core.exe", "sspa", "-mid", "m1"};
  SetCommandLineFromArgs(4, argv);
  WriteTempValue(u"m1-option", u"{\"ext_version\":\"w\u00E9\"}");
  alone.StandaloneCommand(u"onshow", {});
  EXPECT_EQ(alone.ExtensionVersion, u"w\u00E9");
  EXPECT_EQ(alone.ExtensionOptions, u"{\"ext_version\":\"w\u00E9\"}");
  // The exchange values and the command line belong to the process, so both are cleared for the
  // tests that follow.
  DeleteTempValues(u"m1");
  SetCommandLineFromArgs(0, nullptr);
}

// The store of address patterns goes with the process's last form; the
// Flash fix, which stays registered, no longer judges by it.
TEST_F(TabFormTest, TheFlashFixForgetsTheStoreOfTheLastForm) {
  TPluginTestForm& f = Form();
  f.FormShow();
  Run(100);
  // Switching the fix on and navigating makes the form hand its store to the handler's state. The
  // two pointers being equal shows that the state borrows the store and has no copy.
  f.Config().c_flashfix_enable = true;
  f.CurrentPage()->wb1().Navigate(u"http://site.test/");
  Run(50);
  ASSERT_EQ(NSHandlerState().patterns, TPluginTestForm::SiteWarden());
  f.Config().c_flashfix_enable = false;
  form_.reset();
  ASSERT_EQ(TPluginTestForm::SiteWarden(), nullptr);
  ASSERT_EQ(NSHandlerState().patterns, nullptr);
  // Turns the fix on by hand with no store present. Start has to pass the address on to the
  // default handler, where judging it would follow a null pointer.
  NSHandlerState().flashfix_enable = true;
  TCorvessaNSHandler handler;
  EXPECT_EQ(handler.Start(u"http://site.test/a.swf", nullptr, nullptr, 0, 0), INET_E_USE_DEFAULT_PROTOCOLHANDLER);
  NSHandlerState().flashfix_enable = false;
}

// One form goes through many events in a row, and the steps build on each other: the page loaded
// first is the one whose tab later shows progress, and the popup opened halfway is the one closed
// at the end.
TEST_F(TabFormTest, PageEventsReachTheFormAndTheSystemBrowser) {
  TPluginTestForm& f = Form();
  f.FormShow();
  Run(100);
  Tfrmwb* page = f.CurrentPage();
  // Both spellings of the scheme leave the page and reach the recorder, with the address exactly
  // as it was written.
  page->wb1().Navigate(u"ftp://Files.Example/x");
  page->wb1().Navigate(u"FTP://files.example/y");
  EXPECT_EQ(system_browser_, (std::vector<std::u16string>{u"ftp://Files.Example/x", u"FTP://files.example/y"}));
  page->wb1().Navigate(u"http://site.test/");
  Run(50);
  EXPECT_EQ(page->Title, u"Site");
  EXPECT_EQ(f.Tabs().Caption(0), u"Site");
  // With the Flash fix on, the page shown before a navigation is the one the fix judges by.
  f.Config().c_flashfix_enable = true;
  page->wb1().Navigate(u"http://site.test/");
  Run(50);
  EXPECT_EQ(NSHandlerState().last_finished_page, u"http://site.test/");
  EXPECT_NE(NSHandlerState().patterns, nullptr);
  f.Config().c_flashfix_enable = false;
  // Zoom beyond the page's range is clamped, the status shows what was asked.
  page->SetPageZoom(300);
  EXPECT_EQ(page->wb1().Zoom, 250);
  EXPECT_EQ(f.StatusPanel[4], u"300 %");
  // Script errors: the text stops growing at its limit, the icon shows.
  std::u16string long_message(3000, u'x');
  // Twenty reports of over 3000 characters would make more than 60000. Growth stops once the limit
  // is reached, so the text can pass it by about one report, which the bound below leaves room
  // for.
  for (int i = 0; i < 20; ++i) page->wb1().RaiseScriptError(i, 1, 5, long_message, u"http://site.test/");
  EXPECT_TRUE(page->HasScriptError);
  EXPECT_LT(page->ScriptErrorText.size(), kScriptErrorTextLimit + 2 * 3100);
  EXPECT_TRUE(f.ScriptErrorIconShown());
  // Progress of a page in the background shows in its tab.
  WebBrowser* popup = page->wb1().RaiseNewWindow(u"http://site.test/");
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(f.PageCount(), 2);
  // A popup that asked for another window rectangle scrolls its body.
  popup->RaiseWindowSetRect(RECT{10, 10, 300, 200});
  popup->Navigate(u"http://site.test/");
  Run(50);
  ASSERT_NE(popup->Document(), nullptr);
  EXPECT_EQ(popup->Document()->body_scroll, u"yes");
  // Keys and focus go to the page's server window.
  ASSERT_NE(page->wb1().ServerWindow(), 0u);
  EXPECT_EQ(page->PageServerWindow(), page->wb1().ServerWindow());
  EXPECT_EQ(page->PageKeyWindow(), page->wb1().ServerWindow());
  // A progress of -1 must not upset the next one. 40 of 100 then shows as a prefix to the title,
  // and only because this page's tab is not the selected one.
  page->wb1().RaiseProgress(-1, 1000);
  page->wb1().RaiseProgress(40, 100);
  EXPECT_EQ(page->BackgroundProgress, 40);
  EXPECT_EQ(f.Tabs().Caption(0), u"[40%]Site");
  // The only page of a form does not close through window.close.
  Run(50);
  // With two pages the script's close is obeyed and the count falls to one. The same call on the
  // remaining page must leave it open, since a form is never left without a page by a script.
  popup->RaiseWindowClose();
  EXPECT_EQ(f.PageCount(), 1);
  f.CurrentPage()->wb1().RaiseWindowClose();
  EXPECT_EQ(f.PageCount(), 1);
}

// A document whose zoom range has its minimum above its maximum: whatever
// the percent, it is raised to the minimum when below it, then lowered to
// the maximum; the status shows the percent asked.
TEST_F(TabFormTest, ZoomOnAnInvertedRangeEndsAtItsMaximum) {
  // The limits are applied one after the other: 5 is raised to 250 and then lowered to 10, and 300
  // is lowered straight to 10. std::clamp could not be used for such a range, as its behaviour is
  // undefined when the lower bound is above the upper one.
  std::ofstream(sandbox_ / "web" / "site.test" / "inverted.html")
      << "<html><body data-zoomrange=\"250,10\"></body></html>";
  TPluginTestForm& f = Form();
  f.FormShow();
  Run(100);
  Tfrmwb* page = f.CurrentPage();
  page->wb1().Navigate(u"http://site.test/inverted.html");
  Run(50);
  for (int percent : {5, 100, 300}) {
    SCOPED_TRACE(percent);
    page->wb1().ZoomRequests.clear();
    page->SetPageZoom(percent);
    // Compares the whole list, so a second request, or one with the value before the clamping,
    // fails as well.
    EXPECT_EQ(page->wb1().ZoomRequests, std::vector<int>{10});
    EXPECT_EQ(f.StatusPanel[4], Utf8ToWide(std::to_string(percent) + " %"));
  }
}

// A page the user closes by its tab goes to the closed tabs; a page its
// document closes (window.close) does not, also when the blank page it goes
// to on closing has not loaded within the close's wait (the page's own
// address still shown).
TEST_F(TabFormTest, OnlyPagesClosedByTheirTabBecomeClosedTabs) {
  // Closed tabs are told apart by who closed them. Each row closes a new page in its own way and
  // then looks for the page's address in the shared list of closed tabs.
  TPluginTestForm& f = Form();
  f.FormShow();
  Run(100);
  struct Row {
    const char* name;
    std::function<void(TPluginTestForm&, Tfrmwb*)> close;
    bool recorded;
  } rows[] = {
      {"the tab strip's close",
       [](TPluginTestForm& form, Tfrmwb* page) {
         for (int i = 0; i < form.Tabs().Count(); ++i)
           if (form.Tabs().Page(i) == page) form.Tabs().ClosePageTab(i);
       },
       true},
      {"window.close, the blank page slow to load",
       [](TPluginTestForm&, Tfrmwb* page) {
         // The control's own messages (its load among them) take longer
         // than the close waits, and are not handled.
         HWND control = page->wb1().Window();
         // Messages from WM_USER up are swallowed, each moving the clock on by 100 ms, so the wait
         // for the blank page runs out while the old address still stands. Ordinary window
         // messages keep their default handling, as the window must still live.
         WNDPROC former = SetWindowProc(control, [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
           if (m < WM_USER) return DefWindowProcW(h, m, w, l);
           AdvanceClock(100);
           return 0;
         });
         page->wb1().RaiseWindowClose();
         // Put back before the checks, so the rest of the page's end is handled normally again.
         SetWindowProc(control, former);
       },
       false},
  };
  int n = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // A number in each address keeps the rows apart; an entry left by the first row cannot be
    // found by the second.
    std::u16string url = u"http://site.test/?closed" + Utf8ToWide(std::to_string(++n));
    Tfrmwb* page = f.NewPage();
    page->wb1().Navigate(url);
    Run(50);
    ASSERT_EQ(page->wb1().LocationURL, url);
    int pages = f.PageCount();
    r.close(f, page);
    EXPECT_EQ(f.PageCount(), pages - 1);
    bool recorded = false;
    for (const auto& closed : TPluginTestForm::SiteWarden()->ClosedTabs) recorded = recorded || closed.address == url;
    EXPECT_EQ(recorded, r.recorded);
  }
}

// A report is taken whole while the collected text is shorter than the
// limit; from the limit on the text grows no more, the error still counts.
TEST_F(TabFormTest, ScriptErrorTextTakesWholeReportsBelowItsLimit) {
  TPluginTestForm& f = Form();
  f.FormShow();
  Run(100);
  Tfrmwb* page = f.CurrentPage();
  struct Row {
    // held is the length of the text before the report, message the length of the new message.
    // 4999 is just under the limit, so the report of 6000 characters is still taken whole; at 5000
    // even ten characters are refused.
    size_t held, message;
    bool grows;
  } rows[] = {{0, 10, true}, {4999, 6000, true}, {5000, 10, false}, {7000, 10, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.held);
    page->ScriptErrorText = std::string(r.held, 'e');
    page->HasScriptError = false;
    f.ShowScriptErrorIcon(false);
    page->wb1().RaiseScriptError(7, 1, 5, std::u16string(r.message, u'm'), u"http://site.test/");
    // The report is spelled out in full so that its layout is checked too. An empty line separates
    // it from earlier text, and a first report gets none.
    std::string report = "Error Line: 7\r\nError Code: 5\r\nError Message: " + std::string(r.message, 'm') +
                         "\r\nError Url: http://site.test/";
    std::string want = std::string(r.held, 'e');
    if (r.grows) want += (r.held ? "\r\n\r\n" : "") + report;
    EXPECT_EQ(page->ScriptErrorText, want);
    EXPECT_TRUE(page->HasScriptError);
    EXPECT_TRUE(f.ScriptErrorIconShown());
  }
}

// The tab strip freezes the form's drawing while a page closes; when the
// page showed a dialog while it unloaded, the close gives drawing back.
TEST_F(TabFormTest, DialogShownWhileAPageUnloadsGivesTheFormItsDrawingBack) {
  // Opens the hook that marks shown windows; TabFormUnitEnd at the end removes it again.
  TabFormUnitStart(0);  // the dialog hook marks every window shown
  TPluginTestForm& f = Form();
  f.FormShow();
  Run(100);
  std::vector<WPARAM> redraw;
  // The new procedure needs the former one to pass messages on, but SetWindowProc returns that
  // only after the new one is in place. The shared pointer gives the lambda a slot that is filled
  // by the assignment.
  auto former = std::make_shared<WNDPROC>();
  *former = SetWindowProc(f.Handle(), [&redraw, former](HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_SETREDRAW) redraw.push_back(w);
    return CallWindowProcW(*former, h, m, w, l);
  });
  constexpr UINT kShowDialog = WM_USER + 77;
  RegisterClassW(u"TUnloadDialog", nullptr);
  HWND dialog = CreateWindowExW(0, u"TUnloadDialog", u"", WS_POPUP, 0, 0, 10, 10, 0);
  // The dialog shows itself on a private message, so that its showing can be timed by posting and
  // happens wherever messages are next pumped.
  SetWindowProc(dialog, [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == kShowDialog) ShowWindow(h, SW_SHOW);
    return DefWindowProcW(h, m, w, l);
  });
  for (bool shows : {false, true}) {
    SCOPED_TRACE(shows);
    redraw.clear();
    ShowWindow(dialog, SW_HIDE);
    Tfrmwb* page = f.NewPage();
    Run(50);
    // Only posted here; nothing pumps before FormCloseQuery, so the dialog appears in the middle
    // of the close and not ahead of it.
    if (shows) PostMessageW(dialog, kShowDialog, 0, 0);  // delivered while the page unloads
    ASSERT_TRUE(page->FormCloseQuery());
    EXPECT_FALSE(TPluginTestForm::DialogShownFlag);
    // Without a dialog the form gets no redraw message. With one it gets a single message with 1,
    // which turns drawing on again. The flag checked above must be down in both cases, or the next
    // close would take an old dialog for its own.
    EXPECT_EQ(redraw, shows ? std::vector<WPARAM>{1} : std::vector<WPARAM>{});
  }
  DestroyWindow(dialog);
  TabFormUnitEnd();
}

// The control placed anew with a size is laid over the page's whole client
// area again; without a size, or on a stopped page, it stays where it is.
TEST_F(TabFormTest, ControlPlacedAnewWithASizeFillsItsPage) {
  // The control is moved to an odd place, then told that its window changed. Width or height alone
  // is enough to have it laid over the page again. The stopped page comes last because the rows
  // share one page and nothing starts it again.
  TPluginTestForm& f = Form();
  MoveWindow(f.Handle(), 0, 0, 600, 400, FALSE);
  ShowWindow(f.Handle(), SW_SHOW);
  f.FormShow();
  Run(100);
  Tfrmwb* page = f.CurrentPage();
  RECT client{};
  GetClientRect(page->Handle(), &client);
  // Makes sure that a filled page is wider than the 30 pixels the control is given, so the two
  // outcomes cannot look alike.
  ASSERT_GT(client.right, 30);
  struct Row {
    const char* name;
    int cx, cy;
    bool stop, fills;
  } rows[] = {{"no size", 0, 0, false, false},
              {"a width", 50, 0, false, true},
              {"a height", 0, 40, false, true},
              {"stopped page", 50, 40, true, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    page->wb1().SetBounds(7, 9, 30, 20);
    if (r.stop) page->StopPage();
    page->wb1().RaiseWindowChanged(WINDOWPOS{0, 0, 7, 9, r.cx, r.cy, 0});
    RECT got{};
    GetWindowRect(page->wb1().Window(), &got);  // a child's place within its page
    // SetBounds takes place and size, a RECT takes edges: 7, 9 with 30 by 20 ends at 37 and 29.
    RECT want = r.fills ? RECT{0, 0, client.right, client.bottom} : RECT{7, 9, 37, 29};
    EXPECT_EQ(got.left, want.left);
    EXPECT_EQ(got.top, want.top);
    EXPECT_EQ(got.right, want.right);
    EXPECT_EQ(got.bottom, want.bottom);
  }
}

// A title that starts with the notice mark is a message from the search page and must not become
// the page's title, whatever command follows the comma. On another site the same text is an
// ordinary title, and so is a mark written with other capitals.
TEST_F(TabFormTest, TitleNoticeOnlyOnTheSearchPage) {
  TPluginTestForm& f = Form();
  Tfrmwb* page = f.CurrentPage();
  const std::u16string search = std::u16string(kSearchPage) + u"?q=1";
  struct Row {
    std::u16string url, title, shown;
  } rows[] = {
      {search, u"#corvessanotice,  upgrade ", u"Search"},
      {search, u"#corvessanotice,other", u"Search"},
      {u"http://elsewhere.test/", u"#corvessanotice, upgrade", u"#corvessanotice, upgrade"},
      // Only the command word is compared without regard to case.
      {search, u"#CorvessaNotice,upgrade", u"#CorvessaNotice,upgrade"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(WideToUtf8(r.title));
    // The address is set by hand and the title event called directly, so the rows need neither a
    // load nor the clock.
    page->RequestedUrl = r.url;
    page->wb1TitleChange(r.title);
    EXPECT_EQ(page->Title, r.shown);
  }
}

// S_FALSE tells the control to show its message box itself, S_OK that the host has dealt with it,
// so that no box appears. Boxes are held back on a stopped page, and when they name a help file
// while running or downloading ActiveX is switched off. Either switch suffices, but the help file
// is needed.
TEST_F(TabFormTest, PageMessageBoxesPassUnlessStoppedOrActiveXWarnings) {
  TPluginTestForm& f = Form();
  f.FormShow();
  Run(100);
  struct Row {
    const char* name;
    bool stopped, no_run, no_download;
    const char16_t* help_file;
    HRESULT expected;
  } rows[] = {{"plain box", false, false, false, u"", S_FALSE},
              {"help file, ActiveX allowed", false, false, false, u"iexplore.hlp", S_FALSE},
              {"help file, ActiveX not run", false, true, false, u"iexplore.hlp", S_OK},
              {"help file, ActiveX not downloaded", false, false, true, u"iexplore.hlp", S_OK},
              {"no help file, ActiveX blocked", false, true, true, u"", S_FALSE},
              {"stopped page", true, false, false, u"", S_OK}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    f.Config().c_norunactivex = r.no_run;
    f.Config().c_nodownactvex = r.no_download;
    Tfrmwb* page = f.CurrentPage();
    // Stopping lasts for the page's life, so this row has to stay at the end of the table.
    if (r.stopped) page->StopPage();
    ASSERT_TRUE(page->wb1().OnShowMessage);  // stays bound on a stopped page
    EXPECT_EQ(page->wb1().OnShowMessage(page->Handle(), u"text", u"caption", 0, r.help_file, 0), r.expected);
  }
}

// Checks the timing of the refresh, its effect on the control's input, and the two ways it ends:
// switched off, or with its page stopped.
TEST_F(TabFormTest, AutoRefreshReloadsWithoutTakingInputInTheBackground) {
  TPluginTestForm& f = Form();
  f.FormShow();
  Run(100);
  Tfrmwb* page = f.CurrentPage();
  page->wb1().Navigate(u"http://site.test/");
  Run(50);
  int refreshes = 0;
  // The page's own handler is kept and still called, so counting does not change what a refresh
  // does.
  auto inner = page->wb1().OnRefresh;
  page->wb1().OnRefresh = [&] {
    ++refreshes;
    inner();
  };
  HWND other = CreateWindowExW(0, u"TCorvessaContainer", u"", WS_VISIBLE, 0, 0, 10, 10, 0);
  page->SetAutoRefresh(true, 3000);
  ASSERT_TRUE(page->AutoRefreshOn());
  struct Row {
    const char* name;
    HWND foreground;
    bool enabled;
  } rows[] = {{"form in front", container_, true}, {"another window in front", other, false}};
  // The interval is 3000 ms and runs on across the rows. The first row looks at 2800 and 3100; the
  // second starts at 3100, so its looks fall at 5900 and 6200, on both sides of the refresh at
  // 6000.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    SetForegroundWindow(r.foreground);
    int before = refreshes;
    Run(2800);
    EXPECT_EQ(refreshes, before);
    Run(300);
    EXPECT_EQ(refreshes, before + 1);
    // While another window is in front the control is left disabled, which keeps the reloaded page
    // from taking the input away from that window.
    EXPECT_EQ(page->wb1().Enabled, r.enabled);
  }
  // Focusing the page gives the control its input back.
  PostMessageW(page->Handle(), 2025, 0, 0);
  PumpPendingMessages();
  EXPECT_TRUE(page->wb1().Enabled);
  EXPECT_EQ(GetFocus(), page->wb1().ServerWindow());
  // Off: no more refreshes, input back; stopping a page switches it off too.
  page->wb1().Enabled = false;
  page->SetAutoRefresh(false, 0);
  EXPECT_FALSE(page->AutoRefreshOn());
  EXPECT_TRUE(page->wb1().Enabled);
  int before = refreshes;
  // Longer than two intervals, so a timer still running would be noticed even if it had only just
  // fired.
  Run(6100);
  EXPECT_EQ(refreshes, before);
  page->SetAutoRefresh(true, 3000);
  page->StopPage();
  EXPECT_FALSE(page->AutoRefreshOn());
  DestroyWindow(other);
}

// A new page has no travel log until its first document has arrived. Asking for entries earlier
// gives an empty list and no failure, so a menu can be built at any time.
TEST_F(TabFormTest, TravelLogConnectsAtTheFirstDocumentAndListsNearestFirst) {
  std::ofstream(sandbox_ / "web" / "site.test" / "b.html") << "<html><head><title>B</title></head></html>";
  std::ofstream(sandbox_ / "web" / "site.test" / "c.html") << "<html><head><title>C</title></head></html>";
  TPluginTestForm& f = Form();
  f.FormShow();
  Run(100);
  Tfrmwb* page = f.NewPage();
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->TravelLogReady);
  EXPECT_FALSE(page->Timer1Enabled);
  EXPECT_TRUE(page->TravelLog.BackEntries(15).empty());
  for (const char16_t* url : {u"http://site.test/", u"http://site.test/b.html", u"http://site.test/c.html"}) {
    page->wb1().Navigate(url);
    Run(50);
  }
  EXPECT_TRUE(page->TravelLogReady);
  EXPECT_TRUE(page->TravelLog.Connected());
  EXPECT_TRUE(page->Timer1Enabled);
  auto urls = [](const std::vector<TIETravelLog::Entry>& entries) {
    std::vector<std::u16string> out;
    for (const auto& e : entries) out.push_back(e.url);
    return out;
  };
  // The current page is not in the list, and the nearest one comes first. With a limit of 1 it is
  // the nearest that is kept, not the oldest.
  EXPECT_EQ(urls(page->TravelLog.BackEntries(15)),
            (std::vector<std::u16string>{u"http://site.test/b.html", u"http://site.test/"}));
  EXPECT_EQ(urls(page->TravelLog.BackEntries(1)), (std::vector<std::u16string>{u"http://site.test/b.html"}));
  // Going back one page leaves c.html as the only page ahead.
  ASSERT_TRUE(page->wb1().GoBack());
  Run(50);
  EXPECT_EQ(urls(page->TravelLog.ForwardEntries(15)), (std::vector<std::u16string>{u"http://site.test/c.html"}));
  page->StopPage();
  // The timer started with the first document must end with the page; a stopped page has no use
  // for it.
  EXPECT_FALSE(page->Timer1Enabled);
}

// The rows form one journey over four pages and depend on their order, since each starts where the
// one before ended.
TEST_F(TabFormTest, TravelLogTravelsToAnEntryByOffset) {
  for (const char* name : {"b.html", "c.html", "d.html"})
    std::ofstream(sandbox_ / "web" / "site.test" / name) << "<html></html>";
  TPluginTestForm& f = Form();
  Tfrmwb* page = f.CurrentPage();
  EXPECT_FALSE(page->TravelLog.Travel(-1)) << "not connected yet";
  for (const char16_t* url : {u"http://site.test/", u"http://site.test/b.html", u"http://site.test/c.html",
                              u"http://site.test/d.html"}) {
    page->wb1().Navigate(url);
    Run(50);
  }
  // A back entry with tag n travels -(n+1), a forward one n+1.
  struct Row {
    int offset;
    bool ok;
    const char16_t* shown;
    size_t back, forward;
  } rows[] = {{-2, true, u"http://site.test/b.html", 1, 2}, {-2, false, u"http://site.test/b.html", 1, 2},
              {2, true, u"http://site.test/d.html", 3, 0},  {1, false, u"http://site.test/d.html", 3, 0},
              {-3, true, u"http://site.test/", 0, 3},       {0, false, u"http://site.test/", 0, 3},
              {1, true, u"http://site.test/b.html", 1, 2}};
  // From the fourth page -2 leads to the second, with one page behind and two ahead. The next -2
  // would lead before the first page, so it is refused and nothing moves. An offset of 0 is
  // refused too, though it would stay within the list.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.offset);
    EXPECT_EQ(page->TravelLog.Travel(r.offset), r.ok);
    Run(50);
    EXPECT_EQ(page->wb1().LocationURL, r.shown);
    EXPECT_EQ(page->TravelLog.BackEntries(15).size(), r.back);
    EXPECT_EQ(page->TravelLog.ForwardEntries(15).size(), r.forward);
  }
  ASSERT_EQ(page->TravelLog.ForwardEntries(15).size(), 2u);
  EXPECT_EQ(page->TravelLog.ForwardEntries(15)[0].url, u"http://site.test/c.html") << "nearest first";
}

// A tick refreshes a loaded document in place. Without a document there is nothing to refresh, so
// the page asks for its address again, and with no address either it does nothing.
TEST_F(TabFormTest, AutoRefreshWithoutADocumentNavigatesToTheAddressAgain) {
  TPluginTestForm& f = Form();
  struct Row {
    const char* name;
    bool loaded;
    const char16_t* address;  // LocationURL without a document
    size_t requests, refreshes;
  } rows[] = {{"document shown", true, u"", 0, 1},
              {"no document, an address", false, u"http://site.test/", 1, 0},
              {"no document, no address", false, u"", 0, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Tfrmwb* page = f.NewPage();
    if (r.loaded) {
      page->wb1().Navigate(u"http://site.test/");
      Run(50);
    } else {
      page->wb1().LocationURL = r.address;
    }
    int refreshes = 0;
    // A page that never loaded may have no handler here, hence the check before the call.
    auto inner = page->wb1().OnRefresh;
    page->wb1().OnRefresh = [&] {
      ++refreshes;
      if (inner) inner();
    };
    size_t before = page->wb1().Requests().size();
    page->AutoRefreshTick();
    EXPECT_EQ(page->wb1().Requests().size() - before, r.requests);
    if (r.requests) {
      EXPECT_EQ(page->wb1().Requests().back(), r.address);
    }
    EXPECT_EQ(static_cast<size_t>(refreshes), r.refreshes);
    // The counting handler refers to a variable of this round of the loop, so it must be gone
    // before the round ends.
    page->wb1().OnRefresh = inner;
  }
}

// A page listens for focus on the window that shows its content, and every new document brings a
// new window. The checks follow that change: deaf right after a load, hearing again once the page
// has attached itself anew.
TEST_F(TabFormTest, FocusNotificationFollowsTheContentWindowAndSelectsItsTab) {
  TPluginTestForm& f = Form();
  f.FormShow();
  Run(100);
  Tfrmwb* first = f.CurrentPage();
  first->wb1().Navigate(u"http://site.test/");
  Run(50);
  Tfrmwb* second = f.NewPage();
  f.Tabs().SelectPageTab(second);
  // Focus and timer are cleared first, so that both signs are fresh: the focus really changes, and
  // a timer found afterwards was started by this change. The other page is selected beforehand,
  // which makes a switch to the first one visible. Both signs must appear for the answer to be
  // true.
  auto focus = [&](Tfrmwb* page) {
    SetFocus(0);
    KillTimer(f.Handle(), 8);
    f.Tabs().SelectPageTab(second);
    SetFocus(page->wb1().ServerWindow());
    bool repaint = KillTimer(f.Handle(), 8);
    return f.Tabs().Selected() == first && repaint;
  };
  EXPECT_FALSE(focus(first)) << "attached to the window before the document: not heard";
  Run(500);  // Timer1 re-attaches to the document's window
  EXPECT_TRUE(focus(first));
  first->wb1().Navigate(u"http://site.test/");
  Run(50);
  EXPECT_FALSE(focus(first)) << "a new document, a new window";
  Run(500);
  EXPECT_TRUE(focus(first));
  // With an interval of 60000 ms no refresh comes during the test. It is the state of being
  // auto-refreshed that silences the page, not a refresh under way.
  first->SetAutoRefresh(true, 60000);
  EXPECT_FALSE(focus(first)) << "an auto-refreshing page never takes the tab";
  first->SetAutoRefresh(false, 0);
  first->StopPage();
  EXPECT_FALSE(focus(first)) << "a stopped page is deaf";
}

// Loading activates the document once, for the first navigation of the current page. After that a
// load leaves activation alone, so a page that reloads does not pull the focus to itself; showing
// the page brings it.
TEST_F(TabFormTest, FocusingThePageActivatesItsDocument) {
  TPluginTestForm& f = Form();
  f.FormShow();
  Run(100);
  Tfrmwb* page = f.NewPage();
  page->wb1().Navigate(u"http://site.test/");
  Run(50);
  EXPECT_TRUE(page->wb1().UIActive()) << "the first navigation of the current page";
  page->wb1().Navigate(u"http://site.test/");
  Run(50);
  EXPECT_FALSE(page->wb1().UIActive()) << "later documents wait for the focus";
  page->ShowPage();
  // The focus is passed on by message, so it has not arrived yet when ShowPage returns.
  PumpPendingMessages();
  EXPECT_TRUE(page->wb1().UIActive());
  EXPECT_EQ(GetFocus(), page->wb1().ServerWindow());
}

TEST_F(TabFormTest, ContextMenuGivesWayToTheFormsMenu) {
  TPluginTestForm& f = Form();
  f.FormShow();
  Run(100);
  Tfrmwb* page = f.CurrentPage();
  page->wb1().Navigate(u"http://site.test/");
  Run(50);
  // The order matters: shown() gives one digit for each name in this order, and the patterns in
  // the rows are read against it.
  const std::vector<std::u16string> watched = {u"TBXItem50", u"TBXItem49",       u"TBXItem73", u"TBXItem74",
                                               u"TBXItem51", u"TBXItem71",       u"TBXSubmenuItem1",
                                               u"TBItem17",  u"TBXItem46",       u"TBItem6"};
  auto shown = [&] {
    std::string out;
    for (const auto& name : watched) out += f.MenuItem(name)->Visible ? '1' : '0';
    return out;
  };
  const std::string designed = shown();
  // By design only the last four are visible. This is checked once so that the comparison after
  // each row has a known starting point.
  EXPECT_EQ(designed, "0000001111");
  struct Row {
    const char* name;
    DWORD kind;
    bool hide_menu_button, replace, skip, toolbar;
    bool own_menu;
    // In "1110100001" the fourth digit is TBXItem74, hidden while the toolbar is shown; with the
    // toolbar hidden it turns to 1. The last digit stays 1, as TBItem6 belongs to both menus. An
    // empty text means that the form's menu never opened.
    const char* while_shown;
  } rows[] = {
      {"replaced, toolbar shown", CONTEXT_MENU_DEFAULT, true, true, false, true, false, "1110100001"},
      {"replaced, toolbar hidden", CONTEXT_MENU_DEFAULT, true, true, false, false, false, "1111100001"},
      {"skipped once", CONTEXT_MENU_DEFAULT, true, true, true, true, true, ""},
      {"an image's menu", CONTEXT_MENU_IMAGE, true, true, false, true, true, ""},
      {"menu button shown", CONTEXT_MENU_DEFAULT, false, true, false, true, true, ""},
      {"not chosen", CONTEXT_MENU_DEFAULT, true, false, false, true, true, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    f.Config().c_hidemenubutton = r.hide_menu_button;
    f.Config().c_replaceiecontextmenu = r.replace;
    f.Config().c_showtoolbar = r.toolbar;
    f.SkipNextContextMenu = r.skip;
    f.MenuItem(u"TBSubmenuItem1")->Enabled = true;  // the menu's Back follows the toolbar's
    std::string during;
    ExpectPopupMenu([&](TControl& menu) {
      during = shown();
      EXPECT_EQ(menu.Name(), u"TBSubmenuItem2");
      EXPECT_TRUE(ClickPopupEntry(menu, u"TBXItem50"));
      EXPECT_FALSE(ClickPopupEntry(menu, u"TBItem17")) << "hidden in this menu";
      // placeholder
      throw std::runtime_error("a failing command");  // the menu is put back all the same
    });
    // The answer tells whether the control shows its own menu. If it does, the handler above never
    // runs, its expectation is left over, and the pattern stays empty.
    EXPECT_EQ(page->wb1().RaiseContextMenu(r.kind, POINT{5, 5}), r.own_menu);
    EXPECT_EQ(during, r.while_shown);
    EXPECT_EQ(shown(), designed);
    // The flag serves one right click only, so it must be down again even in the row that raised
    // it.
    EXPECT_FALSE(f.SkipNextContextMenu);
    EXPECT_EQ(ResetPopupMenus(), r.own_menu ? 1u : 0u);
  }
}

TEST_F(TabFormTest, ThePageKeepsTheControlsOwnDropTarget) {
  TPluginTestForm& f = Form();
  Tfrmwb* page = f.CurrentPage();
  page->wb1().Navigate(u"http://site.test/");
  Run(50);
  DWORD effect = DROPEFFECT_COPY | DROPEFFECT_LINK;
  // Drops on the content window, not on the form. The control counts the drop as its own, so the
  // form's drop target has not taken its place.
  EXPECT_EQ(DragOnto(page->wb1().ServerWindow(), nullptr, 0, POINTL{1, 1}, &effect, true), S_OK);
  EXPECT_EQ(page->wb1().OwnDropsTaken(), 1);
}

TEST_F(TabFormTest, SearchAddressCarriesTheCoresFileVersion) {
  std::u16string exe = GetExeFileName();
  // The version is taken from a file beside the program itself, so the test writes one there.
  ASSERT_TRUE(WriteFileBytes(exe + u".version", "3.1.4.15\n"));
  TPluginTestForm& f = Form();
  f.ExtensionVersion = u"2.7";
  std::u16string url = f.SearchUrl();
  // Removed before the comparison: the file lies beside the test program, outside the sandbox, and
  // TearDown would not find it.
  DeleteFileW(exe + u".version");
  EXPECT_EQ(url, std::u16string(kSearchPage) + u"?tw=1&cv=3.1.4.15&v=2.7&q=");
}

// Starts of a standalone process: the exchange values and the started
// program's arguments (a stub in place of the core records them).
TEST_F(TabFormTest, StandaloneStartHandsThePageAndItsCookiesOver) {
  // The stub is a real process, and the wait for its record sleeps in real time.
  UseRealClock();
  std::filesystem::path stub = ArgvStub("Stub", "corvessa_core.exe");
  // The form starts the program it believes itself to be, so this name makes it start the stub.
  SetModuleFileName(u"C:\\Stub\\corvessa_core.exe");
  ASSERT_TRUE(ForceDirectoriesW(u"C:\\Windows\\System32"));
  WriteFileBytes(u"C:\\Windows\\System32\\ieframe.dll", "");
  struct Row {
    const char* name;
    int tag;
    const char* control;  // the browser control's version
    int enablesmpa;
    bool cookies;
    const char* mode;
    bool notice;
    int runasadmin;
    DWORD major, minor;  // the system's version
    bool admin;
    bool elevated;  // started through the shell's "runas"
  } rows[] = {{"with cookies, sspa", 0, "8.00.6001.18702", 0, true, "sspa", false, 0, 6, 1, false, false},
              {"without cookies, smpa", 1, "8.00.6001.18702", 1, false, "smpa", false, 0, 6, 1, false, false},
              {"control 7: notice, no cookies", 0, "7.00.5730.13", 0, false, "sspa", true, 0, 6, 1, false, false},
              // Elevated starts: on XP and older an administrator is one already.
              {"as admin, XP, administrator", 1, "8.00.6001.18702", 0, false, "sspa", false, 1, 5, 1, true, false},
              {"as admin, Server 2003, user", 1, "8.00.6001.18702", 0, false, "sspa", false, 1, 5, 2, false, true},
              {"as admin, 7, administrator", 1, "8.00.6001.18702", 0, false, "sspa", false, 1, 6, 1, true, true}};
  bool was_admin = IsUserAnAdmin() != FALSE;
  ClearCookieJar();
  // One cookie only the server may read and one ordinary cookie: the handover has to carry both
  // and to keep the HttpOnly mark of the first.
  SetCookieFromServer(u"http://site.test/", u"sid=1; HttpOnly");
  SetCookieFromServer(u"http://site.test/", u"a=2");
  TPluginTestForm& f = Form();
  f.ExtensionOptions = u"{\"ext_version\":\"2\"}";
  f.SetHostExeName(u"C:\\K\\kestrel.exe");
  Tfrmwb* page = f.CurrentPage();
  page->wb1().Navigate(u"http://site.test/");
  PumpPendingMessages();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    WriteFileBytes(u"C:\\Windows\\System32\\ieframe.dll.version",
                   "1.0.0.0\nFileVersion=" + std::string(r.control) + "\n");
    f.Config().WriteInteger(u"c_enablesmpa", r.enablesmpa);
    f.Config().WriteInteger(u"c_runasadmin", r.runasadmin);
    SetReportedVersion(VER_PLATFORM_WIN32_NT, r.major, r.minor, VER_NT_WORKSTATION);
    SetUserIsAdmin(r.admin);
    // Each row begins without exchange values and without an old record. A leftover record would
    // satisfy StubArgs at once, with the arguments of the row before.
    RegDeleteTree(HKEY_CURRENT_USER, "Software\\KestrelExtension\\corvessa\\temp");
    std::filesystem::remove(stub.string() + ".args");
    if (r.notice) ExpectMessageBox(u"This Cookies sync feature works only with IE8 or later version.", IDOK);
    int elevations = ElevationRequests();
    // Tag 0 asks for a start with cookies, tag 1 for one without. A control older than version 8
    // cannot hand them over, so the notice appears and the start goes on without them.
    f.TBXItem83Click(r.tag);
    EXPECT_EQ(ResetMessageBoxes(), 0u);
    // Compares the growth, since the counter runs on over the rows. Only the system version and
    // the administrator flag decide here: up to version 5 an administrator needs no elevation,
    // from version 6 on even an administrator does.
    EXPECT_EQ(ElevationRequests() - elevations, r.elevated ? 1 : 0);
    std::string args = StubArgs(stub);
    // The mode has four letters, so with "-mid" and two line breaks the fixed part is ten
    // characters long. What follows up to the next line break is the id under which the values
    // were stored.
    ASSERT_EQ(args.substr(0, 10), std::string(r.mode) + "\n-mid\n");
    std::u16string mid = Utf8ToWide(args.substr(10, args.find('\n', 10) - 10));
    EXPECT_EQ(DecryptExchangeValue(WideToAnsi(ReadTempValue(mid + u"-url", u""))), u"http://site.test/");
    EXPECT_EQ(ReadTempValue(mid + u"-option", u""), f.ExtensionOptions);
    EXPECT_EQ(ReadTempValue(mid + u"-exefilename", u""), u"C:\\K\\kestrel.exe");
    EXPECT_EQ(ReadTempValue(mid + u"-exeparams", u"absent"), u"absent") << "empty values are not written";
    // An absent value reads as an empty text and decrypts to one, so the rows without cookies need
    // no branch of their own.
    std::u16string cookies = DecryptExchangeValue(WideToAnsi(ReadTempValue(mid + u"-cookies", u"")));
    // (the reader's unescaping trims the last line break)
    EXPECT_EQ(cookies, r.cookies ? u"sid=1; path=/; domain=.site.test; httpOnly\r\na=2; path=/; domain=.site.test;"
                                 : u"");
  }
  SetReportedVersion(VER_PLATFORM_WIN32_NT, 6, 1, VER_NT_WORKSTATION);
  SetUserIsAdmin(was_admin);
  f.Config().WriteInteger(u"c_runasadmin", 0);
  ClearCookieJar();

  // Two starts within one tick, before either process has read its values:
  // each keeps its own page under an id of its own.
  RegDeleteTree(HKEY_CURRENT_USER, "Software\\KestrelExtension\\corvessa\\temp");
  // Each started program is waited for: left running, it still wrote its
  // record while the sandbox was being removed, and the tear-down failed.
  UseManualClock(5000);
  std::filesystem::remove(stub.string() + ".args");
  f.TBXItem83Click(1);
  EXPECT_NE(StubArgs(stub), "");
  page->wb1().Navigate(u"http://other.test/");
  PumpPendingMessages();
  // Removed again so that the second wait is for the second program.
  std::filesystem::remove(stub.string() + ".args");
  f.TBXItem83Click(1);
  EXPECT_NE(StubArgs(stub), "");
  UseRealClock();
  EXPECT_EQ(DecryptExchangeValue(WideToAnsi(ReadTempValue(u"5000-url", u""))), u"http://site.test/");
  EXPECT_EQ(DecryptExchangeValue(WideToAnsi(ReadTempValue(u"5001-url", u""))), u"http://other.test/");
}

// Login pages and what a fill (mode 1) or a read (mode 0) leaves: the values
// of the inputs by id ("-" = untouched), the submitted forms by id, whether
// Enter went to the page.
TEST_F(TabFormTest, LoginFormFillReadsOrFillsOnlyThePasswordsFormOfThePagesSite) {
  // Three hosts: www and login belong to the same site, evil.test is another. The pages are served
  // from www, and the other two supply the frames.
  std::filesystem::create_directories(sandbox_ / "web" / "evil.test");
  std::filesystem::create_directories(sandbox_ / "web" / "login.site.test");
  std::filesystem::create_directories(sandbox_ / "web" / "www.site.test");
  // Left without its closing tag, as the files add it and one row uses the text as it is. Its
  // typed values show whether a fill replaced them or a frame was left alone.
  const char* kForm =
      "<form id=f action=\"/login\"><input id=u value=\"typed\"><input id=p type=password value=\"pw\">";
  std::ofstream(sandbox_ / "web" / "evil.test" / "l.html") << kForm << "</form>";
  std::ofstream(sandbox_ / "web" / "login.site.test" / "l.html") << kForm << "</form>";
  struct Row {
    const char* name;
    const char* page;
    int mode;
    bool answer;
    const char* values;  // id=value pairs after the call, blank-separated
    const char* submitted;
    bool enter;
    const char* read_id;  // mode 0: the record's id afterwards
    const char* location = nullptr;  // the address the page then reports, when given
    const char* frame_location = nullptr;  // the same for its first frame
  } rows[] = {
      {"submit input: Enter in the password field",
       "<form id=f action=\"/login\"><input id=u type=text onfocus=\"x()\"><input id=p type=password>"
       "<input id=s type=submit></form>",
       1, true, "u=alice p=secret s=", "", true, ""},
      {"a submit button of the form is clicked",
       "<form id=f action=\"/login\"><input id=u><input id=p type=PASSWORD><input id=s type=submit>"
       "<button id=b type=submit>go</button></form>",
       1, true, "u=alice p=secret s=", "f", false, ""},
      {"no submit at all", "<form id=f action=\"/a\"><input id=u><input id=p type=password></form>", 1, true,
       "u=alice p=secret", "", true, ""},
      {"password outside any form",
       "<input id=u1><input id=u2 type=text><input id=p type=password><input id=u3>", 1, true,
       "u1=alice u2=alice p=secret u3=", "", true, ""},
      {"two forms, the other action untouched",
       "<form id=g action=\"/search\"><input id=q value=\"q0\"></form>"
       "<form id=f action=\"/login\"><input id=u><input id=p type=password>"
       "<input id=h type=hidden name=EncTp value=0></form>",
       1, true, "q=q0 u=alice p=secret h=1", "", true, ""},
      {"read: id before password", kForm, 0, true, "u=typed p=pw", "", false, "typed"},
      {"read: text after the password",
       "<form id=f><input id=p type=password value=pw><input id=u value=late></form>", 0, false, "p=pw u=late", "",
       false, ""},
      {"read: password without a form", "<input id=u value=a><input id=p type=password value=b>", 0, false,
       "u=a p=b", "", false, ""},
      {"only one input filled: nothing sent", "<form id=f><input id=p type=password></form>", 1, false, "p=secret",
       "", false, ""},
      {"no password input", "<form id=f><input id=u></form>", 1, false, "u=", "", false, ""},
      {"a frame of the same site", "<iframe src=\"http://login.site.test/l.html\"></iframe>", 1, true,
       "u=alice p=secret", "", true, ""},
      {"a third-party frame gets nothing", "<iframe src=\"http://evil.test/l.html\"></iframe>", 1, false,
       "u=typed p=pw", "", false, ""},
      {"a mode other than read and fill touches nothing", "<iframe src=\"http://evil.test/l.html\"></iframe>", 2,
       false, "u=typed p=pw", "", false, ""},
      {"the page's own form at an address without a host",
       "<form id=f action=\"/a\"><input id=u><input id=p type=password></form>", 1, true, "u=alice p=secret", "",
       true, "", "file:///C:/pages/login.html"},
      {"a local frame of a local page", "<iframe src=\"http://login.site.test/l.html\"></iframe>", 1, true,
       "u=alice p=secret", "", true, "", "file:///C:/pages/login.html", "file:///C:/pages/l.html"},
      {"a frame on another port of the page's host", "<iframe src=\"http://login.site.test/l.html\"></iframe>", 1,
       true, "u=alice p=secret", "", true, "", "http://site.test:8080/login.html", "http://site.test:8081/l.html"},
      {"a frame with a host under a local page gets nothing",
       "<iframe src=\"http://login.site.test/l.html\"></iframe>", 1, false, "u=typed p=pw", "", false, "",
       "file:///C:/pages/login.html"},
  };
  TPluginTestForm& f = Form();
  f.FormShow();
  Run(100);
  // Numbers the files, so each row loads a page of its own and no earlier document can be mistaken
  // for it.
  int n = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::string file = "login" + std::to_string(++n) + ".html";
    std::ofstream(sandbox_ / "web" / "www.site.test" / file) << "<html><body>" << r.page << "</body></html>";
    Tfrmwb* page = f.NewPage();
    page->wb1().Navigate(u"http://www.site.test/" + Utf8ToWide(file));
    Run(50);
    // The address is changed after loading, which lets a row pose as a local page or use a port
    // without having to serve one. Only the comparison of page and frame sees the new address; the
    // document remains the one loaded.
    if (r.location) page->wb1().LocationURL = Utf8ToWide(r.location);
    if (r.frame_location) {
      ASSERT_FALSE(page->wb1().Frames().empty());
      page->wb1().Frames()[0]->LocationURL = Utf8ToWide(r.frame_location);
    }
    std::vector<UINT> keys;
    SetWindowProc(page->wb1().ServerWindow(), [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      // Enter is noted by its message and any other key as 0, so a wrong key cannot pass for the
      // right pair.
      if (m == WM_KEYDOWN || m == WM_KEYUP) keys.push_back(w == VK_RETURN ? m : 0);
      return DefWindowProcW(h, m, w, l);
    });
    // A fill brings its id and password along; a read starts with both empty and has them set from
    // the page.
    Tloginrec login{u"site.test", r.mode == 1 ? u"alice" : u"", r.mode == 1 ? u"secret" : u""};
    EXPECT_EQ(page->FillLoginForm(r.mode, &login), r.answer);
    PumpPendingMessages();
    EXPECT_EQ(keys, r.enter ? (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP}) : std::vector<UINT>{});
    HtmlDocument* doc = page->wb1().Document();
    // If there is a frame, the form lies in it, and the values are read from the frame's document.
    if (!page->wb1().Frames().empty()) doc = page->wb1().Frames()[0]->Document();
    ASSERT_NE(doc, nullptr);
    std::string values, submitted;
    for (const HtmlElement& e : doc->elements) {
      if (e.tag != "input" || e.id.empty()) continue;
      if (!values.empty()) values += " ";
      values += e.id + "=" + WideToUtf8(e.value);
      // The fill removes the handlers of the user field, so that a page cannot clear or move the
      // text when the field gets the focus.
      if (e.id == "u" && r.mode == 1 && r.answer) {
        EXPECT_TRUE(e.handlers.empty()) << "onfocus dropped";
      }
    }
    // Lists the forms submitted by a click. Those sent by Enter do not show up here, as their keys
    // are noted in the list above.
    for (int form : doc->submitted) submitted += doc->elements[form].id;
    EXPECT_EQ(values, r.values);
    EXPECT_EQ(submitted, r.submitted);
    if (r.mode == 0) {
      EXPECT_EQ(WideToUtf8(login.id), r.read_id);
    }
  }
}

// Fill login data from the core's store: exact sites (ignoring case), the
// fill-at-once record, the loose match of a parent domain at a label
// boundary, the choice dialog and its preselection.
TEST_F(TabFormTest, FillLoginDataMatchesSitesAtLabelBoundaries) {
  // A record for bank.com fits the hosts below that domain, because the text before it ends at a
  // dot. It does not fit mybank.com, which merely ends in the same letters, nor a host that
  // continues after it.
  ASSERT_TRUE(ForceDirectoriesW(ParentFolder(Tautologin::DefaultFileName())));
  for (const char* host : {"login.bank.com", "bank.com.evil.net", "mybank.com", "bank.com", "www.bank.com"}) {
    std::filesystem::create_directories(sandbox_ / "web" / host);
    std::ofstream(sandbox_ / "web" / host / "l.html")
        << "<form id=f action=\"/x\"><input id=u><input id=p type=password></form>";
  }
  struct Rec {
    const char16_t* site;
    const char16_t* id;
    bool fill_at_once, last_used;
  };
  struct Row {
    const char* name;
    const char16_t* url;
    std::vector<Rec> records;
    int dialog_choice;      // -1: no dialog expected
    int preselected;        // what the dialog offered first
    bool always_enabled;
    const char16_t* filled;  // the user id in the page afterwards
  } rows[] = {
      {"parent domain: loose match, check box off", u"http://login.bank.com/l.html",
       {{u"bank.com", u"alice", false, false}}, 0, 0, false, u"alice"},
      {"a longer host ending in the site's text", u"http://bank.com.evil.net/l.html",
       {{u"bank.com", u"alice", false, false}}, -1, 0, false, u""},
      {"a name ending in the site's text", u"http://mybank.com/l.html", {{u"bank.com", u"alice", false, false}}, -1,
       0, false, u""},
      {"fill at once", u"http://www.bank.com/l.html",
       {{u"bank.com", u"bob", false, true}, {u"bank.com", u"alice", true, false}}, -1, 0, false, u"alice"},
      {"one exact record, any case", u"http://bank.com/l.html", {{u"BANK.com", u"bob", false, false}}, -1, 0, false,
       u"bob"},
      {"two exact records: the last used preselected", u"http://bank.com/l.html",
       {{u"bank.com", u"carol", false, false}, {u"bank.com", u"bob", false, true}}, 0, 1, true, u"carol"},
  };
  TPluginTestForm& f = Form();
  f.FormShow();
  Run(100);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The store is written anew for each row, and the form reads it from the file. Nothing of an
    // earlier row's records is left.
    Tautologin store;
    for (const Rec& rec : r.records) {
      store.records.push_back(std::make_unique<Tloginrec>(Tloginrec{rec.site, rec.id, u"pw", rec.fill_at_once,
                                                                     rec.last_used}));
    }
    ASSERT_TRUE(store.Save());
    Tfrmwb* page = f.NewPage();
    page->wb1().Navigate(r.url);
    Run(50);
    int offered = -1;
    bool always_enabled = false;
    // The dialog is expected only where a choice is needed. In the other rows none is queued, and
    // offered stays at -1, which shows that no dialog was asked.
    if (r.dialog_choice >= 0) {
      ExpectModalForm(u"Fill login data", [&](TForm& d) {
        // The Tag of cmbid is the index of the chosen record. It is read first, as the
        // preselection, and then set to the row's choice.
        offered = d.Find(u"cmbid")->Tag;
        always_enabled = d.Find(u"chkalways")->Enabled;
        EXPECT_EQ(d.Find(u"lblcount")->Caption,
                  u"Finded " + Utf8ToWide(std::to_string(r.records.size())) +
                      u" login-data count associated with this site");
        d.Find(u"cmbid")->Tag = r.dialog_choice;
        d.Find(u"btnok")->Click();
      });
    }
    f.LastWarning.clear();
    ASSERT_FALSE(page->wb1().Document()->Select("input").empty());
    f.FillLoginData();
    EXPECT_EQ(ResetModalForms(), 0u);
    EXPECT_EQ(offered, r.dialog_choice >= 0 ? r.preselected : -1);
    // A loose match may be filled but not made permanent: the check box is off for the parent
    // domain and on for two exact records.
    EXPECT_EQ(always_enabled, r.always_enabled);
    const HtmlElement& user = page->wb1().Document()->elements[page->wb1().Document()->Select("input")[0]];
    EXPECT_EQ(user.value, r.filled);
    if (!*r.filled) {
      EXPECT_EQ(f.LastWarning, u"Can not find login data related to this site.");
    }
    if (r.dialog_choice >= 0 && r.records.size() > 1) {
      store.Load();
      // Two records are tested, so 1 - choice is the other one. In the last row bob was the last
      // used and carol is chosen, so the mark has to move from index 1 to index 0.
      EXPECT_TRUE(store.records[static_cast<size_t>(r.dialog_choice)]->last_used) << "the choice is remembered";
      EXPECT_FALSE(store.records[1 - static_cast<size_t>(r.dialog_choice)]->last_used);
    }
  }
}

// The store keeps a record as one line with tabs between the fields, so a tab or line break inside
// a field would split it. Each such character becomes one blank on saving.
TEST_F(TabFormTest, AddLoginDataKeepsRecordFieldsOnOneLine) {
  ASSERT_TRUE(ForceDirectoriesW(ParentFolder(Tautologin::DefaultFileName())));
  std::ofstream(sandbox_ / "web" / "site.test" / "l.html")
      << "<html><head><title>Log\tin</title></head><body><form id=f><input id=u value=\"a&#9;b&#13;&#10;c\">"
         "<input id=p type=password value=\"p&#9;w\"></form></body></html>";
  TPluginTestForm& f = Form();
  f.FormShow();
  Run(100);
  Tfrmwb* page = f.NewPage();
  page->wb1().Navigate(u"http://site.test/l.html");
  Run(50);
  // The dialog still shows the text as the page had it; the cleaning happens afterwards, to what
  // the dialog returns, and so covers text typed by the user as well.
  ExpectModalForm(u"Add login data", [&](TForm& d) {
    EXPECT_EQ(d.Find(u"edtid")->Caption, u"a\tb\r\nc") << "read from the page";
    EXPECT_EQ(d.Find(u"edtsite")->Caption, u"site.test");
    d.Find(u"edtsite")->SetText(u"site.test\tx");
    d.Find(u"btnok")->Click();
  });
  f.AddLoginData();
  EXPECT_EQ(ResetModalForms(), 0u);
  Tautologin store;
  store.Load();
  ASSERT_EQ(store.records.size(), 1u);
  EXPECT_EQ(store.records[0]->site, u"site.test x");
  // The tab gives one blank, CR and LF give one each, hence the two blanks before the c.
  EXPECT_EQ(store.records[0]->id, u"a b  c");
  EXPECT_EQ(store.records[0]->password, u"p w");
  EXPECT_EQ(f.LastWarning, u"(site.test x)a b  c Added");
  // The same again: nothing new.
  ExpectModalForm(u"Add login data", [&](TForm& d) {
    d.Find(u"edtsite")->SetText(u"site.test\tx");
    d.Find(u"btnok")->Click();
  });
  // The cleaned fields are compared with the stored ones. Compared raw, the tab would make the
  // record look new and it would be added again.
  f.AddLoginData();
  EXPECT_EQ(f.LastWarning, u"UserID and password already exists.");
  // A file the store cannot read stays as it was, and the form says so.
  const std::string foreign = EncodeTextFile(AnsiToWide(EncryptString("a\tb\tc\t0\t0", "other")) + u"\r\n");
  // Encrypted under another key, so the store cannot read it. Saving over it would destroy records
  // that still have a use elsewhere, so the bytes must be the same at the end.
  ASSERT_TRUE(WriteFileBytes(Tautologin::DefaultFileName(), foreign));
  ExpectModalForm(u"Add login data", [&](TForm& d) {
    d.Find(u"edtid")->SetText(u"new");
    d.Find(u"btnok")->Click();
  });
  f.AddLoginData();
  EXPECT_EQ(f.LastWarning, kLoginStoreNotSaved);
  EXPECT_EQ(f.LastBalloon.title, u"Error");
  std::string bytes;
  ReadFileBytes(Tautologin::DefaultFileName(), &bytes);
  EXPECT_EQ(bytes, foreign);
}

// With the extension keeping the logins, the record goes to the page as
// three lines: fields read from the page keep it three lines.
TEST_F(TabFormTest, AddLoginDataForTheExtensionKeepsItsThreeLines) {
  // Sets up a host window that answers the form's ping and records the texts sent to it. The
  // container is its child here, because the form finds its partner among the windows around it.
  RegisterClassW(kPartnerClass, nullptr);
  HWND plugin = CreateWindowExW(0, kPartnerClass, u"", WS_VISIBLE, 0, 0, 800, 600, 0);
  std::vector<std::string> sent;
  SetWindowProc(plugin, [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_TABFORM_PING) return 1;
    if (m == WM_COPYDATA) {
      sent.push_back(ReadCopyData(l));
      return 1;
    }
    return DefWindowProcW(h, m, w, l);
  });
  HWND container = CreateWindowExW(0, u"TCorvessaContainer", u"", WS_CHILD | WS_VISIBLE, 0, 0, 800, 600, plugin);
  HWND panel = CreateWindowExW(0, u"TDocPanel", u"", WS_CHILD | WS_VISIBLE, 0, 0, 800, 600, container);
  std::ofstream(sandbox_ / "web" / "site.test" / "l.html")
      << "<html><body><form id=f><input id=u value=\"a&#9;b&#13;&#10;c\">"
         "<input id=p type=password value=\"p&#10;w\"></form></body></html>";
  {
    // The form lives in a block of its own, so it is destroyed before the host window is.
    TPluginTestForm f(panel, false);
    f.FormShow();
    Run(100);
    f.Config().c_autologin_quillmoss = true;
    f.CurrentPage()->wb1().Navigate(u"http://site.test/l.html");
    Run(50);
    ExpectModalForm(u"Add login data", [&](TForm& d) { d.Find(u"btnok")->Click(); });
    // Cleared just before the command, because showing the form and loading a page may have sent
    // texts of their own.
    sent.clear();
    f.AddLoginData();
    EXPECT_EQ(ResetModalForms(), 0u);
    ASSERT_EQ(sent.size(), 1u);
    // Unescaped and split the way the page would do it: the command with the site, then the id,
    // then the password. A line break kept in a field would add a fourth line and shift the
    // password.
    EXPECT_EQ(SplitLines(UrlUnescape(sent[0], false)),
              (std::vector<std::u16string>{u"quillmoss_setlogin:site.test", u"a b  c", u"p w"}));
  }
  DestroyWindow(plugin);
}

// Goes through a wrong password, a cancelled prompt and the right one. The first two leave the
// page empty; the third has blanks around it, which are ignored. After that the lock stays open
// for the session.
TEST_F(TabFormTest, LockedLoginStoreAsksForItsPasswordOnce) {
  ASSERT_TRUE(ForceDirectoriesW(ParentFolder(Tautologin::DefaultFileName())));
  Tautologin store;
  store.records.push_back(std::make_unique<Tloginrec>(Tloginrec{u"site.test", u"alice", u"pw", false, false}));
  store.locked = true;
  store.lock_password = u"lock";
  ASSERT_TRUE(store.Save());
  const HtmlElement* user = nullptr;
  OpenLoginPage(&user);
  TPluginTestForm& f = Form();
  // A process-wide flag: lowered here in case another test left it raised, and again at the end.
  AutoLoginUnlocked = false;
  ExpectInputQuery(u"Auto login is locked. Enter password.", true, u"wrong");
  ExpectMessageBox(u"Password does not match.", IDOK);
  f.FillLoginData();
  EXPECT_EQ(user->value, u"");
  ExpectInputQuery(u"Auto login is locked.", false, u"");
  f.FillLoginData();
  EXPECT_EQ(user->value, u"");
  ExpectInputQuery(u"Auto login is locked.", true, u" lock ");
  f.FillLoginData();
  EXPECT_EQ(user->value, u"alice");
  auto shown = ShownMessageBoxes();
  ASSERT_FALSE(shown.empty());
  // The type noted for a prompt is 1 when its input is masked.
  EXPECT_EQ(shown.back().type, 1u) << "the password prompt is masked";
  EXPECT_TRUE(AutoLoginUnlocked);
  f.FillLoginData();  // unlocked for the session: no prompt
  EXPECT_EQ(ResetMessageBoxes(), 0u);
  AutoLoginUnlocked = false;
}

// A usable answer line has five fields split by tabs, ending with the site, the id, the password
// and a default flag. Lines with fewer fields are passed over, so the first answer holds one
// record and is filled without asking.
TEST_F(TabFormTest, LoginAnswersOfTheExtensionFillOrSayNothingFound) {
  const HtmlElement* user = nullptr;
  Tfrmwb* page = OpenLoginPage(&user);
  TPluginTestForm& f = Form();
  f.FillLoginFromAnswer(u"T\tsite.test\talice\tpw\t0\r\nfour\tfields\tonly\tx");
  EXPECT_EQ(user->value, u"alice");
  page->wb1().Navigate(u"http://site.test/l.html");
  Run(50);
  // The navigation replaced the document, so the old pointer no longer leads to an element of this
  // page.
  user = &page->wb1().Document()->elements[page->wb1().Document()->Select("input")[0]];
  f.FillLoginFromAnswer(u"T\tsite.test\talice\tpw");
  EXPECT_EQ(f.LastWarning, u"Can not find login data related to this site.");
  EXPECT_EQ(user->value, u"");
  ExpectModalForm(u"Fill login data", [&](TForm& d) {
    // Carol's line ends in 1, which marks the default, so the second entry is offered first.
    // Accepting it unchanged fills her id.
    EXPECT_EQ(d.Find(u"cmbid")->Tag, 1) << "the default preselected";
    EXPECT_FALSE(d.Find(u"chkalways")->Enabled);
    d.Find(u"btnok")->Click();
  });
  f.FillLoginFromAnswer(u"T\tsite.test\tbob\tpw\t0\nT\tsite.test\tcarol\tpw\t1");
  EXPECT_EQ(user->value, u"carol");
  EXPECT_EQ(ResetModalForms(), 0u);
  // Through the channel: alerts at once, login lines 10 ms later.
  f.Channel().HandleExtensionAnswer(u"ui_alert_error:Bad: thing");
  EXPECT_EQ(f.LastBalloon.title, u"Error");
  EXPECT_EQ(f.LastBalloon.text, u"Bad: thing");
  EXPECT_EQ(f.LastBalloon.icon, 3);
  f.Channel().HandleExtensionAnswer(u"quillmoss_getlogin:T\tsite.test\tdave\tpw\t0");
  // Still the old value: the answer is only queued at this point, and the 20 ms below cover its
  // delay.
  EXPECT_EQ(user->value, u"carol");
  Run(20);
  EXPECT_EQ(user->value, u"dave");
}

// Menu commands that talk to the extension page: the exact texts (escaped
// once, as the page unescapes them) and the send used for each.
TEST_F(TabFormTest, CommandsSendTheirTextsToThePage) {
  RegisterClassW(kPartnerClass, nullptr);
  HWND plugin = CreateWindowExW(0, kPartnerClass, u"", WS_VISIBLE, 0, 0, 800, 600, 0);
  std::vector<std::pair<UINT, std::string>> sent;
  SetWindowProc(plugin, [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_TABFORM_PING) return 1;
    if (m == WM_COPYDATA) {
      sent.emplace_back(static_cast<UINT>(w), ReadCopyData(l));
      return 1;
    }
    return DefWindowProcW(h, m, w, l);
  });
  HWND container = CreateWindowExW(0, u"TCorvessaContainer", u"", WS_CHILD | WS_VISIBLE, 0, 0, 800, 600, plugin);
  HWND panel = CreateWindowExW(0, u"TDocPanel", u"", WS_CHILD | WS_VISIBLE, 0, 0, 800, 600, container);
  {
    TPluginTestForm f(panel, false);
    f.FormShow();
    Run(100);
    f.CurrentPage()->wb1().Navigate(u"http://site.test/");
    Run(50);
    // The page's address escaped once. Where an address travels inside another one it is escaped
    // twice: a colon becomes %3A, and its percent sign then becomes %25, which gives %253A.
    const std::string url = "http%3A%2F%2Fsite.test%2F";
    struct Row {
      const char* name;
      const char16_t* item;
      int close_method;
      bool per_document;
      UINT code;
      std::string text;
    } rows[] = {
        {"close, current tab", u"TBItem9", 0, false, WM_PAGE_COMMAND, "opencurrentab%3A" + url},
        {"close, back", u"TBItem9", 1, false, WM_PAGE_COMMAND, "openback%3Anull"},
        {"close, close tab", u"TBItem9", 2, false, WM_PAGE_CLOSE_COMMAND, "closekestreltab%3A"},
        {"to a host tab", u"TBItem2", 0, false, WM_PAGE_COMMAND_SOON, "openurltab%3A" + url},
        {"to a host window", u"TBItem10", 0, false, WM_PAGE_COMMAND_SOON, "openurlwindow%3A" + url},
        {"new Corvessa tab", u"TBXItem81", 0, false, WM_PAGE_COMMAND_SOON,
         "openurltab%3Anavigate.html%3Fkestrelurl%3D%5Bescape%5Dhttp%253A%252F%252Fsite.test%252F%26nocookie%3D1"},
        {"new Corvessa window, one process per document", u"TBXItem80", 0, true, WM_PAGE_COMMAND_SOON,
         "openurlwindow%3Anavigate.html%3Fkestrelurl%3D%5Bescape%5Dhttp%253A%252F%252Fsite.test%252F"},
        {"cookies of the host", u"TBXItem57", 0, false, WM_PAGE_COMMAND_SOON, "getcookie%3A" + url},
        {"AutoURL", u"TBXItem44", 0, false, WM_PAGE_COMMAND_SOON, "addautourl%3A" + url},
        {"export", u"TBXItem54", 0, false, WM_PAGE_COMMAND_SOON, "export_kestreldata%3A"},
        {"mode", u"TBXItem17", 0, false, WM_PAGE_COMMAND_SOON, "openurltabextension%3Aoptions.html"},
        {"options", u"TBXItem23", 0, false, WM_PAGE_COMMAND_SOON, "openurltabextension%3Aoptions.html"},
    };
    for (const Row& r : rows) {
      SCOPED_TRACE(r.name);
      // The same close button sends three different texts, depending on this setting.
      f.Config().c_closemethod = r.close_method;
      ProcessPerDocument = r.per_document;
      sent.clear();
      TControl* item = f.MenuItem(r.item);
      ASSERT_TRUE(item && item->OnClick);
      item->OnClick(item);
      // Exactly one text for each click; the list was emptied before, so nothing of the last row
      // counts.
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(sent[0].first, r.code);
      EXPECT_EQ(sent[0].second, r.text);
      if (std::u16string(r.item) == u"TBItem9") {
        EXPECT_FALSE(IsWindowEnabled(f.Handle())) << "input suspended while the page closes the tab";
        // The form takes no input for 3000 ms after a close was sent. The looks at 2990 and 3010
        // lie on both sides of that, so a form whose tab was not closed can be used again.
        Run(2990);
        EXPECT_FALSE(IsWindowEnabled(f.Handle()));
        Run(20);
        EXPECT_TRUE(IsWindowEnabled(f.Handle()));
      }
    }
    ProcessPerDocument = false;
  }
  DestroyWindow(plugin);
}

// External programs get the page's URL as one quoted argument, whatever the
// page put into it; a missing program is reported.
TEST_F(TabFormTest, ExternalProgramTakesTheUrlAsOneArgument) {
  // As in the standalone start, a real program has to run and is waited for in real time.
  UseRealClock();
  std::filesystem::path stub = ArgvStub("Ext", "browser.exe");
  std::ofstream(sandbox_ / "web" / "site.test" / "q.html") << "<html></html>";
  TPluginTestForm& f = Form();
  f.Config().c_externalbrowser = u"C:\\Ext\\browser.exe";
  f.Config().c_externalbrowser2 = u"C:\\Ext\\missing.exe";
  Tfrmwb* page = f.CurrentPage();
  // The address holds quotes, blanks and a line break, enough to make several arguments. Quotes
  // become %22 and the break %0D%0A, while the blanks stay; the record is then a single line,
  // which means one argument.
  page->wb1().Navigate(u"http://site.test/q.html?a=\"b\" --evil \"c\r\nd");
  PumpPendingMessages();
  f.MenuItem(u"TBXItem26")->OnClick(nullptr);
  EXPECT_EQ(StubArgs(stub), "http://site.test/q.html?a=%22b%22 --evil %22c%0D%0Ad\n");
  ExpectMessageBox(u"Can not find external browser program file. Check your options.", IDOK);
  f.MenuItem(u"TBXItem28")->OnClick(nullptr);
  EXPECT_EQ(ResetMessageBoxes(), 0u);
}

TEST_F(TabFormTest, HelpAndNewTabOpenTheirPages) {
  TPluginTestForm& f = Form();
  f.FormShow();
  Run(100);
  // The language is put into the address as it stands. A "%s" in it must come out unchanged and
  // not be read as a format.
  f.Config().BrowserLanguage = u"de&x=%s";
  int pages = f.PageCount();
  f.MenuItem(u"TBXItem47")->OnClick(nullptr);
  ASSERT_EQ(f.PageCount(), pages + 1);
  EXPECT_EQ(f.CurrentPage()->wb1().Requests().back(),
            u"http://www.corvessa.test/kestrel/corvessa/help.php?lang=de&x=%s");
  f.MenuItem(u"TBItem6")->OnClick(nullptr);
  ASSERT_EQ(f.PageCount(), pages + 2);
  EXPECT_EQ(f.CurrentPage()->wb1().Requests().back(), f.SearchUrl() + u"&fr=tab");
}

// The object given to a page's script belongs to that page. The test therefore calls it from a
// page in the background, with another page selected, and later after its page was closed and
// freed.
TEST_F(TabFormTest, WindowExternalAnswersAndActsForItsPageOnly) {
  TPluginTestForm& f = Form();
  f.FormShow();
  Run(100);
  Tfrmwb* background = f.NewPage();
  background->wb1().Navigate(u"http://site.test/");
  Run(50);
  f.NewPage();  // the current page now
  f.Tabs().SelectPageTab(f.CurrentPage());
  DispatchPtr external = background->wb1().RaiseGetExternal();
  ASSERT_TRUE(external);
  auto* object = dynamic_cast<Texternal*>(external.get());
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->Page(), background);
  // The ids with the answers a script gets for them. An empty VARIANT stands for a method that
  // returns nothing; the call still succeeds. Only an id beyond the known ones is reported as not
  // found.
  struct Query {
    DISPID id;
    VARIANT answer;
  } queries[] = {{212, false}, {213, int32_t{0}}, {215, false}, {219, false},    {220, int32_t{0}},
                 {221, int32_t{1}}, {224, int32_t{0}}, {237, false}, {241, VARIANT()}, {201, VARIANT()}};
  for (const Query& q : queries) {
    SCOPED_TRACE(WideToUtf8(Texternal::MethodName(q.id)));
    VARIANT out;
    EXPECT_EQ(external->Invoke(q.id, {}, &out), S_OK);
    EXPECT_EQ(out, q.answer);
  }
  EXPECT_EQ(std::u16string(Texternal::MethodName(204)), u"AddFavorite");
  EXPECT_EQ(std::u16string(Texternal::MethodName(241)), u"ShowBrowserUI");
  EXPECT_EQ(external->Invoke(242, {}, nullptr), DISP_E_MEMBERNOTFOUND);

  // AddFavorite: the page's tab first, a title from the URL, a two-line file.
  std::u16string favorites;
  ASSERT_TRUE(SHGetSpecialFolderPathW(CSIDL_FAVORITES, &favorites));
  ASSERT_TRUE(ForceDirectoriesW(favorites));
  // Has characters that a file name cannot hold and is longer than 60, so both the cutting and the
  // cleaning of the offered name are exercised.
  std::u16string long_url = u"http://site.test/a:b|c?" + std::u16string(80, u'x');
  // Opening the menu once is enough to build it; the handler chooses nothing. Without it
  // FavoritesMenu would still be null and its Rebuild flag could not be watched.
  ExpectPopupMenu([](TControl&) {});
  f.TBXItem13Click();  // the form's favourites menu, built
  ASSERT_TRUE(f.FavoritesMenu());
  ASSERT_FALSE(f.FavoritesMenu()->Rebuild);
  ResetMessageBoxes();
  ExpectAddToFavorites(true, u"Site");
  EXPECT_EQ(external->Invoke(204, {VARIANT(long_url)}, nullptr), S_OK);
  // The dialog appears over the page that asked for it, so its tab is brought to the front first.
  EXPECT_EQ(f.Tabs().Selected(), background);
  EXPECT_TRUE(KillTimer(f.Handle(), 8));
  auto shown = ShownMessageBoxes();
  ASSERT_EQ(shown.size(), 1u);
  // No title was passed, so the name offered is made from the address: 60 characters at most,
  // without those forbidden in file names. The file carries the name the dialog returned.
  EXPECT_EQ(shown[0].text, RemoveInvalidFileNameChars(TruncateDisplayText(long_url, 60)));
  EXPECT_EQ(shown[0].text.find_first_of(u":|?/"), std::u16string::npos);
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(favorites + u"\\Site.url", &bytes));
  EXPECT_EQ(bytes, EncodeTextFile(u"[InternetShortcut]\r\nURL=" + long_url + u"\r\n"));
  // A URL carrying a line break writes nothing.
  ExpectAddToFavorites(true, u"Evil");
  external->Invoke(204, {VARIANT(std::u16string(u"http://e.test/\r\nIconFile=\\\\host\\x.ico")), VARIANT(u"E")},
                   nullptr);
  // The break would have started a second line with an icon path in the shortcut file. The count
  // below shows that the dialog was answered and only the writing was refused.
  EXPECT_FALSE(FileExistsW(favorites + u"\\Evil.url"));
  EXPECT_EQ(ResetMessageBoxes(), 0u);
  // Other characters, and an empty URL, are written as they are and read back.
  for (std::u16string url : {std::u16string(u"http://e.test/a\tb\x01" u"c"), std::u16string()}) {
    SCOPED_TRACE(WideToUtf8(url));
    ExpectAddToFavorites(true, u"Kept");
    external->Invoke(204, {VARIANT(url), VARIANT(u"K")}, nullptr);
    ASSERT_TRUE(ReadFileBytes(favorites + u"\\Kept.url", &bytes));
    EXPECT_EQ(bytes, EncodeTextFile(u"[InternetShortcut]\r\nURL=" + url + u"\r\n"));
    EXPECT_EQ(ReadInternetShortcutUrl(favorites + u"\\Kept.url"), url);
    ASSERT_TRUE(DeleteFileW(favorites + u"\\Kept.url"));
    EXPECT_EQ(ResetMessageBoxes(), 0u);
  }
  // A cancelled dialog still counts as added: the form's menu rebuilds.
  f.FavoritesMenu()->Rebuild = false;
  ExpectAddToFavorites(false, u"");
  external->Invoke(204, {VARIANT(std::u16string(u"http://site.test/c")), VARIANT(u"C")}, nullptr);
  EXPECT_TRUE(f.FavoritesMenu()->Rebuild);
  EXPECT_EQ(ResetMessageBoxes(), 0u);

  // NavigateAndFind with no target opens the URL in the page's top window.
  external->Invoke(238, {VARIANT(std::u16string(u"http://site.test/?n")), VARIANT(u"q"), VARIANT(u"")}, nullptr);
  EXPECT_EQ(background->wb1().Requests().back(), u"http://site.test/?n");

  // A script calling after its page was closed, or freed, gets nothing done.
  background->wb1().RaiseWindowClose();  // window.close: closed, freed a second later
  ExpectAddToFavorites(true, u"Closed");
  EXPECT_EQ(external->Invoke(204, {VARIANT(std::u16string(u"http://site.test/"))}, nullptr), S_OK);
  // The answer queued for the dialog is still there, so no dialog was opened, although the call
  // itself succeeded.
  EXPECT_EQ(ResetMessageBoxes(), 1u) << "no dialog for a closed page";
  // Passes the second after which a closed page may be freed; the timer call that follows does the
  // freeing. The script's object lives on and must have lost its page by then.
  Run(1100);
  f.Timer1Timer();
  ExpectAddToFavorites(true, u"Late");
  EXPECT_EQ(external->Invoke(204, {VARIANT(std::u16string(u"http://site.test/"))}, nullptr), S_OK);
  EXPECT_EQ(ResetMessageBoxes(), 1u) << "no dialog for a freed page";
  EXPECT_EQ(object->Page(), nullptr);

  f.Config().c_external_enable = false;
  EXPECT_FALSE(f.CurrentPage()->wb1().RaiseGetExternal());
}

TEST_F(TabFormTest, ShowIeContextMenuRightClicksWhereTheMenuOpened) {
  TPluginTestForm& f = Form();
  f.FormShow();
  Run(100);
  std::vector<std::pair<UINT, LPARAM>> clicks;
  // The lambda refers to this variable because the handle exists only once SetWindowsHookExW has
  // returned, and CallNextHookEx needs it.
  HHOOK hook = 0;
  hook = SetWindowsHookExW(
      WH_GETMESSAGE,
      [&](int code, WPARAM w, LPARAM l) -> LRESULT {
        auto* m = reinterpret_cast<MSG*>(l);
        if (m->message == WM_RBUTTONDOWN || m->message == WM_RBUTTONUP) clicks.emplace_back(m->message, m->lParam);
        return CallNextHookEx(hook, code, w, l);
      },
      0, GetCurrentThreadId());
  SetCursorPos(30, 40);
  ExpectPopupMenu([&](TControl& menu) {
    // The entry is hidden by design and must be shown before it can be clicked.
    menu.Find(u"TBXItem51")->Visible = true;
    EXPECT_TRUE(ClickPopupEntry(menu, u"TBXItem51"));
  });
  SetCursorPos(30, 40);
  f.PopupMainMenu();
  POINT now{};
  GetCursorPos(&now);
  EXPECT_EQ(now.x, 30);
  // The right click sent to the page would open the form's menu once more. The flag lets that one
  // click through to the control's own menu.
  EXPECT_TRUE(f.SkipNextContextMenu);
  PumpPendingMessages();
  // One press and one release, seen when the messages are taken from the queue, not when they are
  // posted.
  EXPECT_EQ(clicks.size(), 2u) << "chosen from the menu";
  clicks.clear();
  // The menu opened at 30, 40, and the cursor has moved on since. The click is made at the old
  // place, so the cursor has to travel there and back.
  SetCursorPos(200, 200);
  f.MenuItem(u"TBXItem51")->OnClick(nullptr);
  GetCursorPos(&now);
  EXPECT_EQ(now.x, 200) << "the cursor goes back";
  PumpPendingMessages();
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_EQ(clicks[0].first, static_cast<UINT>(WM_RBUTTONDOWN));
  EXPECT_EQ(clicks[1].first, static_cast<UINT>(WM_RBUTTONUP));
  // The hook refers to variables of this test and must not outlast them.
  UnhookWindowsHookEx(hook);
}

TEST_F(TabFormTest, SavedTabsKeepElevenAndClosingSavesOnce) {
  TPluginTestForm& f = Form();
  // Fifteen new pages besides the first one, of which eleven are saved. They have only the address
  // asked for, so nothing needs to load.
  for (int i = 0; i < 15; ++i) f.NewPage()->RequestedUrl = u"http://site.test/" + Utf8ToWide(std::to_string(i));
  f.SaveOpenTabs(u"c_savedtabs");
  EXPECT_EQ(SplitLines(f.Config().ReadString(u"c_savedtabs", u"")).size(), 11u);
  // Once the user has deleted the program's data, closing must not write it back. The value "kept"
  // shows whether the list of last opened tabs was touched.
  f.DataDeleted = true;
  f.Config().WriteString(u"c_lastopened", u"kept");
  f.PrepareClose();
  EXPECT_EQ(f.Config().ReadString(u"c_lastopened", u""), u"kept");
  // Nor are the closed tabs written back when the form goes.
  f.RememberClosedTab(u"Closed", u"http://site.test/closed");
  // Emptied by hand, so that anything found after the form is gone was written by its destruction.
  WriteCoreValue(u"c_closewb", u"");
  form_.reset();
  std::u16string closed;
  ReadWideValue(HKEY_CURRENT_USER, kProductKeyW, u"c_closewb", &closed);
  EXPECT_EQ(closed, u"");
  // Without the deletion they are.
  Form().RememberClosedTab(u"Closed", u"http://site.test/closed");
  form_.reset();
  ReadWideValue(HKEY_CURRENT_USER, kProductKeyW, u"c_closewb", &closed);
  EXPECT_NE(closed.find(u"http://site.test/closed"), std::u16string::npos);
}

TEST_F(TabFormTest, OpenInKestrelKeepsTheUrlOneArgument) {
  // Quotes and line breaks are escaped and blanks are kept, so the address can stand between
  // quotes on a command line and still be one argument.
  EXPECT_EQ(CommandLineSafeUrl(u"http://a/\" --evil \"x\r\n"), u"http://a/%22 --evil %22x%0D%0A");
  TPluginTestForm& f = Form();
  f.SetHostExeName(u"C:\\nowhere\\kestrel.exe");
  // The command has to fail where the host browser's file does not exist, and again further down
  // where the file exists but the profile folder in its parameters does not.
  EXPECT_FALSE(f.StandaloneCommand(u"openinkestrel", {u"newtab", u"http://a/"}));
  std::filesystem::create_directories(sandbox_ / "sandbox" / "C" / "K");
  std::ofstream(sandbox_ / "sandbox" / "C" / "K" / "kestrel.exe") << "";
  f.SetHostExeName(u"C:\\K\\kestrel.exe");
  f.SetHostExeParams(u"kestrel.exe --user-data-dir=C:\\missing");
  EXPECT_FALSE(f.StandaloneCommand(u"openinkestrel", {u"newtab", u"http://a/"}));
}

// The callback says yes the first time it is asked, which ends the watching thread. Stop must find
// it ended within its three seconds.
TEST_F(TabFormTest, WatchdogEndsByItsFlag) {
  UseRealClock();
  RegisterClassW(u"TWatched", nullptr);
  HWND w = CreateWindowExW(0, u"TWatched", u"", 0, 0, 0, 1, 1, 0);
  int asked = 0;
  THangWatchdog dog(w, [&] { return ++asked > 0; }, 300);
  EXPECT_TRUE(dog.Stop(3000));
  DestroyWindow(w);
}

TEST_F(TabFormTest, WatchdogLeftInsideItsSendKeepsItsOwnState) {
  UseRealClock();
  // A thread that has not looked at its messages for a while counts as hung, so the queue is
  // served just before the watching starts.
  PumpPendingMessages();  // this thread looked for messages just now: not hung
  RegisterClassW(u"TWatchedBusy", nullptr);
  HWND w = CreateWindowExW(0, u"TWatchedBusy", u"", 0, 0, 0, 1, 1, 0);
  // Counted in the watchdog's thread and therefore atomic. It is referred to by the callback, so
  // it must live until that thread has left.
  std::atomic<int> asked{0};
  // This thread does not serve the ping: once past its first pause the
  // thread waits inside its send (up to 3 s) and the watchdog is destroyed
  // under it.
  auto dog = std::make_unique<THangWatchdog>(w, [&] { return ++asked > 0; }, 3000);
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  // Far too short for a thread that may wait three seconds in its send, so the object is destroyed
  // while the thread still runs. The thread may use only state it holds itself.
  dog->Stop(50);
  dog.reset();
  PumpPendingMessages();  // answers the ping: the thread wakes and leaves
  // Gives the woken thread time to leave while the window and the counter still exist.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  DestroyWindow(w);
}

TEST_F(TabFormTest, DialogHookCentresSizelessSystemDialogsAndMarksShows) {
  // Fixes the numbers used in the rows: a dialog without size gets half the work area, 400 by 300,
  // and is centred at (800 - 400) / 2 = 200 and (600 - 300) / 2 = 150. A height of 100 is kept and
  // gives a top of 250.
  SetWorkArea(RECT{0, 0, 800, 600});
  TabFormUnitStart(0);
  RegisterClassW(u"#32770", nullptr);
  RegisterClassW(u"TOtherDialog", nullptr);
  struct Row {
    const char* name;
    const char16_t* cls;
    DWORD style;
    int width, height;
    bool closing;
    RECT want;
    bool topmost;
  } rows[] = {
      {"sizeless system dialog", u"#32770", WS_POPUP, 0, 0, false, {200, 150, 600, 450}, false},
      {"no width only", u"#32770", WS_POPUP, 0, 100, false, {200, 250, 600, 350}, false},
      {"sized", u"#32770", WS_POPUP, 50, 40, false, {0, 0, 50, 40}, false},
      {"with a dialog frame", u"#32770", WS_POPUP | WS_DLGFRAME, 0, 0, false, {0, 0, 0, 0}, false},
      {"not a popup", u"#32770", 0, 0, 0, false, {0, 0, 0, 0}, false},
      {"another class", u"TOtherDialog", WS_POPUP, 0, 0, false, {0, 0, 0, 0}, false},
      {"while a document closes", u"#32770", WS_POPUP, 0, 0, true, {0, 0, 0, 0}, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // While a document closes, the dialog is made topmost and is not placed, so it cannot be lost
    // behind the form.
    DocumentClosing = r.closing;
    TPluginTestForm::DialogShownFlag = false;
    HWND d = CreateWindowExW(0, r.cls, u"", r.style, 0, 0, r.width, r.height, 0);
    ShowWindow(d, SW_SHOW);
    // The mark is set for every window shown, also for those the hook leaves in place.
    EXPECT_TRUE(TPluginTestForm::DialogShownFlag);
    RECT got{};
    GetWindowRect(d, &got);
    EXPECT_EQ(got.left, r.want.left);
    EXPECT_EQ(got.top, r.want.top);
    EXPECT_EQ(got.right, r.want.right);
    EXPECT_EQ(got.bottom, r.want.bottom);
    EXPECT_EQ((GetWindowLongW(d, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, r.topmost);
    DestroyWindow(d);
  }
  DocumentClosing = false;
  TabFormUnitEnd();
  // The same kind of dialog as in the first row, now without the hook: the flag lowered below must
  // stay down.
  HWND d = CreateWindowExW(0, u"#32770", u"", WS_POPUP, 0, 0, 0, 0, 0);
  TPluginTestForm::DialogShownFlag = false;
  ShowWindow(d, SW_SHOW);
  EXPECT_FALSE(TPluginTestForm::DialogShownFlag) << "the hook is gone at unit end";
  DestroyWindow(d);
}

// Without the toolbar, F2 opens the address dialog; its address bar shows
// the icons the form's own bar shows.
TEST_F(TabFormTest, AddressDialogShowsTheFormsAddressIcons) {
  TPluginTestForm& f = Form();
  f.FormShow();
  Run(100);
  ASSERT_TRUE(ForceDirectoriesW(u"C:\\Folder"));
  f.ToolbarVisible = false;
  int shown = 0;
  ExpectModalForm(u"URL", [&](TForm& form) {
    // The cast to a reference throws if another dialog came up, so the checks cannot run on the
    // wrong type.
    auto& dialog = dynamic_cast<Tfrmaddress&>(form);
    ++shown;
    EXPECT_FALSE(f.IEAddress1.IconImages.empty()) << "the form's bar draws its icons";
    EXPECT_EQ(dialog.Address.IconImages, f.IEAddress1.IconImages);
    for (const char16_t* text : {u"http://site.test/", u"C:\\Folder"}) {
      SCOPED_TRACE(WideToUtf8(text));
      // An index of -1 means no icon. It is ruled out first, as two missing icons would also be
      // equal. A web address and a folder are tried.
      EXPECT_NE(f.AddressIconIndex(text), -1);
      EXPECT_EQ(dialog.Address.GetIconIndex(text), f.AddressIconIndex(text));
    }
    form.ModalResult = IDCANCEL;
  });
  f.TBXItem74Click();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(ResetModalForms(), 0u);
}

TEST_F(TabFormTest, AppCommandsActOnTheCurrentPage) {
  TPluginTestForm& f = Form();
  f.FormShow();
  Run(100);
  f.OpenUrl(u"http://site.test/", u"", 0);
  Run(200);
  // The command lies in the high word of lParam, where the top bits name the device. 1 with 0x8000
  // added must therefore act like 1 alone.
  auto command = [&](int c) { return SendMessageW(f.Handle(), WM_APPCOMMAND, 0, static_cast<LPARAM>(c) << 16); };
  f.BackEnabled = false;
  // A result of 1 means the command was taken, even when its button is disabled and the page
  // stays. Commands the form does not know give 0, so the system can offer them elsewhere.
  EXPECT_EQ(command(1), 1);  // back, disabled: handled, nothing happens
  Run(100);
  EXPECT_EQ(f.CurrentPage()->wb1().LocationURL, u"http://site.test/");
  f.BackEnabled = true;
  EXPECT_EQ(command(1 | 0x8000), 1);  // the device bits do not count
  Run(100);
  EXPECT_EQ(f.CurrentPage()->wb1().LocationURL, u"about:blank");
  EXPECT_EQ(command(6), 0) << "not one of ours";
  EXPECT_EQ(command(9), 0);
  size_t before = f.CurrentPage()->wb1().Requests().size();
  EXPECT_EQ(command(5), 1);
  EXPECT_EQ(f.CurrentPage()->wb1().Requests().size(), before + 1);
  EXPECT_EQ(f.CurrentPage()->wb1().Requests().back().find(kSearchPage), 0u);
  int pages = f.PageCount();
  // Opens the home page in a new tab, unlike command 5, which loads the search page in the current
  // one.
  EXPECT_EQ(command(7), 1);
  EXPECT_EQ(f.PageCount(), pages + 1);
  EXPECT_EQ(f.CurrentPage()->wb1().Requests().back(), kHomePage);
}

// A key that brought the focus to the form was meant for the page, so it is passed on as a press
// and a release. This is done for Tab, page down and F1, but not for a letter, not with Ctrl held,
// and not while another window is in front.
TEST_F(TabFormTest, FocusChangeHandsItsKeyToThePage) {
  TPluginTestForm& f = Form();
  f.FormShow();
  Run(100);
  std::vector<std::pair<UINT, WPARAM>> keys;
  HWND content = f.CurrentPage()->wb1().ServerWindow();
  SetWindowProc(content, [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_KEYDOWN || m == WM_KEYUP) keys.emplace_back(m, w);
    return DefWindowProcW(h, m, w, l);
  });
  struct Row {
    const char* name;
    WPARAM key;
    bool foreground, ctrl;
    size_t sent;
  } rows[] = {
      {"tab", VK_TAB, true, false, 2},     {"page down", 34, true, false, 2},
      {"F1 (112)", 112, true, false, 2},   {"letter", 'A', true, false, 0},
      {"with ctrl", VK_TAB, true, true, 0}, {"not foreground", VK_TAB, false, false, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    keys.clear();
    SetFocus(0);
    // The container is the form's top window. With the panel put in front instead, the form counts
    // as being in the background.
    SetForegroundWindow(r.foreground ? container_ : panel_);
    BYTE state[256] = {};
    // The high bit of a key's byte means that the key is held down.
    if (r.ctrl) state[VK_CONTROL] = 0x80;
    SetKeyboardState(state);
    SendMessageW(f.Handle(), WM_FOCUS_CHANGED, r.key, 0);
    ASSERT_EQ(keys.size(), r.sent);
    if (r.sent) {
      EXPECT_EQ(keys[0], std::make_pair(WM_KEYDOWN, r.key));
      EXPECT_EQ(keys[1], std::make_pair(WM_KEYUP, r.key));
    }
    EXPECT_EQ(f.HasFocus(), r.foreground);
    EXPECT_EQ(ActiveTabForm, f.Handle());  // remembered at the first showing, and again here
  }
  BYTE none[256] = {};
  // The key state outlasts the test; a Ctrl left down would change the tests after it.
  SetKeyboardState(none);
}

// The address bar that lost the focus because the window went to the
// background takes it back, with its selection, when the window returns;
// one that lost it inside the window leaves the focus to the page.
TEST_F(TabFormTest, AddressBarLeftForTheBackgroundTakesTheFocusBack) {
  TPluginTestForm& f = Form();
  f.FormShow();
  Run(100);
  f.IEAddress1.SetText(u"http://site.test/typed");
  for (bool background : {true, false}) {
    SCOPED_TRACE(background ? "window went to the background" : "focus moved inside the window");
    SetForegroundWindow(container_);
    SetFocus(f.IEAddress1.EditHandle());
    // Start 7 and length 4 select the word right after the scheme. An unusual selection like this
    // cannot come about by itself, so finding it again proves that it was remembered.
    f.IEAddress1.SetSelection(7, 4);
    // The window in front has to change before the loss of focus is reported, because that is how
    // the bar tells the two cases apart.
    if (background) SetForegroundWindow(panel_);
    f.RememberAddressSelection();  // the bar's focus loss
    Run(100);
    SetFocus(0);
    SetForegroundWindow(container_);
    SendMessageW(f.Handle(), WM_FOCUS_CHANGED, 0, 0);
    if (background) {
      EXPECT_EQ(GetFocus(), f.IEAddress1.EditHandle());
      EXPECT_EQ(f.IEAddress1.SelStartOf(), 7);
      EXPECT_EQ(f.IEAddress1.SelLengthOf(), 4);
    } else {
      EXPECT_NE(GetFocus(), f.IEAddress1.EditHandle());
      EXPECT_TRUE(f.HasFocus());
    }
  }
}

TEST_F(TabFormTest, ForwardedWheelBecomesOneNotchUnlessTheFormHasTheFocus) {
  TPluginTestForm& f = Form();
  f.FormShow();
  Run(100);
  std::vector<int> wheel;
  HHOOK hook = 0;
  hook = SetWindowsHookExW(
      WH_GETMESSAGE,
      [&](int code, WPARAM w, LPARAM l) -> LRESULT {
        auto* m = reinterpret_cast<MSG*>(l);
        // The distance is a signed number in the high word; without the cast a turn downwards
        // would read as 65416 and not as -120.
        if (m->message == WM_MOUSEWHEEL) wheel.push_back(static_cast<int16_t>(HIWORD(m->wParam)));
        return CallNextHookEx(hook, code, w, l);
      },
      0, GetCurrentThreadId());
  SetCursorPos(10, 10);
  SetFocus(0);
  SendMessageW(f.Handle(), WM_MOUSE_WHEEL_FWD, static_cast<WPARAM>(-3), 0);
  // The first message gave the form the focus. It is taken away again, since the form ignores
  // forwarded turns while it has the focus, as the third message shows.
  SetFocus(0);
  SendMessageW(f.Handle(), WM_MOUSE_WHEEL_FWD, 0, 0);
  SendMessageW(f.Handle(), WM_MOUSE_WHEEL_FWD, 5, 0);  // the form has the focus now
  PumpPendingMessages();
  // Only the direction is kept: -3 becomes one notch of -120, and 0 counts as upwards and gives
  // 120.
  EXPECT_EQ(wheel, (std::vector<int>{-120, 120}));
  UnhookWindowsHookEx(hook);
}

TEST_F(TabFormTest, ClosingStopsTheTimersOfOpenDialogs) {
  TPluginTestForm& f = Form();
  TForm dialog(u"frmwait");
  dialog.Caption = u"Please wait";
  // placeholder
  TForm idle(u"frmidle");  // not shown modally: not a dialog in the way
  int ticks = 0;
  for (TForm* form : {&dialog, &idle}) {
    form->Timer(7).Interval = 50;
    form->Timer(7).OnTimer = [&] { ++ticks; };
    form->StartTimer(7);
  }
  // The close message arrives while the dialog runs. Its timer must lose both its switch and its
  // handler, so that nothing fires into a form that is about to go.
  ExpectModalForm(u"Please wait", [&](TForm&) { SendMessageW(f.Handle(), WM_BEFORE_CLOSE, 0, 0); });
  dialog.ShowModal();
  EXPECT_FALSE(dialog.Timers()[0].second.Enabled);
  EXPECT_FALSE(dialog.Timers()[0].second.OnTimer);
  EXPECT_TRUE(idle.Timers()[0].second.Enabled);
  // Two intervals of the idle form's timer, enough for one tick at least.
  Run(100);
  EXPECT_GE(ticks, 1) << "the other form's timer goes on";
  EXPECT_EQ(ResetModalForms(), 0u);
}

TEST_F(TabFormTest, FirstFormSetsTheBrowsersProcessFeaturesFromTheSettings) {
  ASSERT_TRUE(ForceDirectoriesW(u"C:\\Windows\\System32"));
  struct Row {
    const char* name;
    const char* version;  // of the browser control's library
    bool on;              // every setting
    bool sounds_set;
  } rows[] = {{"all on, control 11", "11.0.9600.0\nFileVersion=11.00.9600\n", true, true},
              {"all off, control 11", "11.0.9600.0\nFileVersion=11.00.9600\n", false, true},
              {"all on, control 6: no navigation sounds feature", "6.0.2900.0\nFileVersion=6.00.2900\n", true,
               false}};
  const char* debugger = "Software\\Microsoft\\Internet Explorer\\Main\\Disable Script Debugger";
  const char* popups = "Software\\Microsoft\\Internet Explorer\\New Windows\\PopupMgr";
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    WriteFileBytes(u"C:\\Windows\\System32\\ieframe.dll", "MZ");
    WriteFileBytes(u"C:\\Windows\\System32\\ieframe.dll.version", r.version);
    RegDeleteValuePath(HKEY_CURRENT_USER, debugger);
    RegDeleteValuePath(HKEY_CURRENT_USER, popups);
    // Set to the opposite of what the row wants. If the value is unchanged afterwards, the feature
    // was not touched, and that is what the row with control 6 expects.
    CoInternetSetFeatureEnabled(21, SET_FEATURE_ON_PROCESS, !r.on);
    TSimpleConfig c;
    c.c_disablenavsound = c.c_enableactivexband = c.c_disablescripterror = c.c_enablepopupblocker =
        c.c_addon_management = r.on;
    ApplyFirstFormFeatures(c);
    EXPECT_EQ(CoInternetIsFeatureEnabled(21, SET_FEATURE_ON_PROCESS) != 0, r.sounds_set ? r.on : !r.on);
    EXPECT_EQ(CoInternetIsFeatureEnabled(10, SET_FEATURE_ON_PROCESS) != 0, r.on);
    // On in every row, whatever the settings say.
    EXPECT_TRUE(CoInternetIsFeatureEnabled(9, SET_FEATURE_ON_PROCESS));
    EXPECT_EQ(CoInternetIsFeatureEnabled(5, SET_FEATURE_ON_PROCESS) != 0, r.on);
    std::string value;
    // The text is compared only if the read succeeded, so a missing value counts as off.
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, debugger, &value) && value == "yes", r.on);
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, popups, &value) && value == "yes", r.on);
  }
  // Checked after the loop, because the second row had the setting off and still must not have
  // cleared what the first row turned on.
  EXPECT_TRUE(CoInternetIsFeatureEnabled(13, SET_FEATURE_ON_PROCESS)) << "add-on management is only ever turned on";
}

TEST_F(TabFormTest, HiddenOptionChoosesTypedAddressSuggestions) {
  for (const char* value : {"1", "0"}) {
    SCOPED_TRACE(value);
    // The option is stored encrypted and is read while a form is built, so it is written before
    // Form() and the form is dropped before the next value.
    RegWriteString(HKEY_CURRENT_USER, "Software\\KestrelExtension\\corvessa\\c_opt",
                   EncryptString(std::string("<downsuggest>") + value + "</downsuggest>", "@kif"));
    Form();
    EXPECT_EQ(SuggestTypedUrlsOnly, value[0] == '1');
    form_.reset();
  }
}

TEST_F(TabFormTest, RestoredTabsReuseTheOpenOnesAndRepaintOnce) {
  TPluginTestForm& f = Form();
  f.FormShow();
  Run(100);
  WriteCoreValue(u"c_savedtabs", u"");
  f.RestoreTabs(u"c_savedtabs");
  EXPECT_EQ(f.LastWarning, u"Saved tabs does not exist.");
  std::u16string lines;
  // Fourteen lines, of which the second is empty and the others begin with a blank. The blank has
  // to be trimmed and the empty line to give a blank tab, so the line numbers and the tab numbers
  // stay in step.
  for (int i = 0; i < 14; ++i) lines += (i == 1 ? std::u16string() : u" http://site.test/?" + AsciiToWide(std::to_string(i))) + u"\r\n";
  WriteCoreValue(u"c_savedtabs", lines);
  int repaints = GetRepaintCount(f.Handle());
  f.RestoreTabs(u"c_savedtabs");
  Run(100);
  EXPECT_EQ(f.PageCount(), 11) << "the first tab is reused, at most 11";
  EXPECT_EQ(f.Tabs().Page(0)->wb1().LocationURL, u"http://site.test/?0");
  EXPECT_EQ(f.Tabs().Page(1)->wb1().LocationURL, u"about:blank");
  EXPECT_EQ(f.Tabs().Page(10)->wb1().LocationURL, u"http://site.test/?10");
  // Eleven tabs are filled, but the form is drawn again only once, at the end.
  EXPECT_EQ(GetRepaintCount(f.Handle()), repaints + 1);
}

// A line break closes a line, so a lone one is one empty line and not two. Three breaks after an
// address make that address and two blank tabs.
TEST_F(TabFormTest, EmptySavedTabLinesOpenBlankTabs) {
  struct Row {
    const char* name;
    std::u16string saved;
    std::vector<std::u16string> urls;  // the tabs afterwards
  } rows[] = {
      {"one empty line", u"\r\n", {u"about:blank"}},
      {"empty last lines", u"http://site.test/a\r\n\r\n\r\n", {u"http://site.test/a", u"about:blank", u"about:blank"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    WriteCoreValue(u"c_savedtabs", r.saved);
    EXPECT_EQ(RestoredSavedTabs(), r.urls);
  }
}

// A tab without an address yet (its first page still loading) is saved as an
// empty line and comes back as a blank tab, first, last or alone.
TEST_F(TabFormTest, TabsWithoutAnAddressComeBackAsBlankTabs) {
  const std::u16string a = u"http://site.test/index.html";
  struct Row {
    const char* name;
    std::vector<std::u16string> tabs;  // empty: no address yet
  } rows[] = {
      {"empty first", {u"", a}},
      {"empty last", {a, u""}},
      {"empty alone", {u""}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    form_.reset();
    TPluginTestForm& f = Form();
    f.FormShow();
    Run(100);
    for (size_t i = 0; i < r.tabs.size(); ++i) {
      // The first tab exists already in a shown form; only the others have to be opened.
      Tfrmwb* page = i == 0 ? f.Tabs().Page(0) : f.NewPage();
      if (!r.tabs[i].empty()) page->wb1().Navigate(r.tabs[i]);
    }
    Run(100);
    f.Tabs().Page(0)->wb1().LocationURL = r.tabs[0];  // the first page has no address yet either
    // The saved text must keep a line even for a tab without address. RestoredSavedTabs then
    // builds a new form from it, so nothing but the saved text carries over.
    f.SaveOpenTabs(u"c_savedtabs");
    std::vector<std::u16string> want;
    for (const std::u16string& t : r.tabs) want.push_back(t.empty() ? u"about:blank" : t);
    EXPECT_EQ(RestoredSavedTabs(), want);
  }
}

TEST_F(TabFormTest, AnAddressWithALineBreakComesBackAsOneTab) {
  const std::u16string a = u"http://site.test/index.html";
  struct Row {
    const char* name;
    std::u16string asked;  // the first tab's address as it was asked for
    std::u16string want;
  } rows[] = {
      {"line feed inside", u"http://site.test/a\nb", u"http://site.test/ab"},
      {"CR LF inside", u"http://site.test/a\r\nb", u"http://site.test/ab"},
      {"line feed at the end", u"http://site.test/a\n", u"http://site.test/a"},
      {"zero inside", std::u16string(u"http://site.test/a\0b", 20), u"http://site.test/ab"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    form_.reset();
    TPluginTestForm& f = Form();
    f.FormShow();
    Run(100);
    // Only the address asked for is set, and no load is started, so it is saved exactly as it was
    // asked. The second tab shows whether a break pushed later lines down.
    f.Tabs().Page(0)->RequestedUrl = r.asked;
    f.NewPage()->RequestedUrl = a;
    f.SaveOpenTabs(u"c_savedtabs");
    EXPECT_EQ(RestoredSavedTabs(), (std::vector<std::u16string>{r.want, a}));
  }
}

TEST_F(TabFormTest, StandaloneWindowComesBackOnTheWorkArea) {
  // At least 100 pixels must remain on the work area: a left of 2000 becomes 1000 - 100 = 900 and
  // a top of 5000 becomes 700 - 100 = 600. A negative left becomes 0.
  SetWorkArea(RECT{0, 0, 1000, 700});
  struct Row {
    const char* name;
    int left, top, max;
    RECT want;
    bool maximised;
    int width = 700, height = 500;
  } rows[] = {
      {"saved left of the screen", -300, 40, 0, {0, 40, 700, 540}, false},
      {"top beyond the work area", 30, 5000, 0, {30, 600, 730, 1100}, false},
      {"right of the work area", 2000, 0, 0, {900, 0, 1600, 500}, false},
      {"maximised", 10, 10, 1, {10, 10, 710, 510}, true},
      // sizes at the end of their type: the far edges stay at the largest int
      {"stored size at the end of its type", 30, 40, 0, {30, 40, INT32_MAX, INT32_MAX}, false, INT32_MAX, INT32_MAX},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    {
      // The settings object is gone before the form is built, so the form finds the values written
      // out.
      TSimpleConfig c;
      c.WriteInteger(u"c_standalone_left", r.left);
      c.WriteInteger(u"c_standalone_top", r.top);
      c.WriteInteger(u"c_standalone_width", r.width);
      c.WriteInteger(u"c_standalone_height", r.height);
      c.WriteInteger(u"c_standalone_max", r.max);
    }
    TPluginTestForm f(0, true);
    f.FormShow();
    RECT got{};
    GetWindowRect(f.Handle(), &got);
    EXPECT_EQ(got.left, r.want.left);
    EXPECT_EQ(got.top, r.want.top);
    EXPECT_EQ(got.right, r.want.right);
    EXPECT_EQ(got.bottom, r.want.bottom);
    EXPECT_EQ((GetWindowLongW(f.Handle(), GWL_STYLE) & WS_MAXIMIZE) != 0, r.maximised);
    f.NewPage();  // placed a window's width left of the form
    // Saving: bounds of a normal window, only the flag of a maximised one.
    f.StandaloneCommand(u"savewinpos", {});
    TSimpleConfig c;
    EXPECT_EQ(c.ReadInteger(u"c_standalone_max", -1), r.max);
    // A maximised window keeps the place stored before, 10 here, so that it has a normal place to
    // return to.
    EXPECT_EQ(c.ReadInteger(u"c_standalone_left", -1), r.maximised ? r.left : r.want.left);
  }
}

// Taking the focus in the middle of the activation would be undone by the rest of it, so the form
// waits a moment. The first message, with the window going inactive, must not start that wait.
TEST_F(TabFormTest, ActivatedStandaloneWindowFocusesItsPageShortlyAfter) {
  TPluginTestForm alone(0, true);
  alone.FormShow();
  Run(100);
  SetFocus(0);
  SendMessageW(alone.Handle(), WM_ACTIVATE, WA_INACTIVE, 0);
  Run(50);
  EXPECT_FALSE(alone.HasFocus());
  SetForegroundWindow(alone.Handle());  // activated: the window is in front
  SendMessageW(alone.Handle(), WM_ACTIVATE, 1, 0);
  EXPECT_FALSE(alone.HasFocus()) << "not inside the activation itself";
  Run(30);
  EXPECT_TRUE(alone.HasFocus());
  SetFocus(0);
}

// A standalone form opens "openurltab" in a new tab of its own and
// "openurlwindow" in a new window, leaving its own page alone.
TEST_F(TabFormTest, StandaloneUrlCommandsOpenATabOrAWindow) {
  std::vector<std::unique_ptr<TPluginTestForm>> windows;
  // Replaces the way new windows are made, so the test owns them and can look inside. The hook
  // refers to a variable of this test and is cleared at the end.
  NewStandaloneForm = [&] {
    windows.push_back(std::make_unique<TPluginTestForm>(0, true));
    windows.back()->FormShow();
    return windows.back().get();
  };
  TPluginTestForm alone(0, true);
  alone.FormShow();
  alone.CurrentPage()->wb1().Navigate(u"http://site.test/own");
  Run(50);
  alone.StandaloneCommand(u"openurltab", {u"http://site.test/tab"});
  Run(50);
  EXPECT_EQ(alone.PageCount(), 2);
  EXPECT_EQ(alone.CurrentPage()->wb1().LocationURL, u"http://site.test/tab");
  alone.StandaloneCommand(u"openurlwindow", {u"http://site.test/window"});
  Run(50);
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0]->CurrentPage()->wb1().LocationURL, u"http://site.test/window");
  // The window command must not touch the form that received it: two pages as before, and the same
  // one shown.
  EXPECT_EQ(alone.PageCount(), 2);
  EXPECT_EQ(alone.CurrentPage()->wb1().LocationURL, u"http://site.test/tab");
  NewStandaloneForm = nullptr;
}

TEST_F(TabFormTest, StandaloneCloseAsksOnlyWithTwoPagesAndFreesTheForm) {
  RegisterClassW(u"TMainForm", nullptr);
  HWND main = CreateWindowExW(0, u"TMainForm", u"", 0, 0, 0, 1, 1, 0);
  ApplicationHandle = main;
  std::vector<TPluginTestForm*> freed;
  // Only notes the form. The forms here are local variables, so really freeing them would destroy
  // them twice.
  FreeTabForm = [&](TPluginTestForm* form) { freed.push_back(form); };
  std::vector<uintptr_t> main_timers;
  // Stands in for the main form's timer. It stops each timer after its first tick, so a request to
  // end is counted once.
  SetWindowProc(main, [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_TIMER) {
      main_timers.push_back(w);
      KillTimer(h, w);
    }
    return DefWindowProcW(h, m, w, l);
  });
  ResetMessageBoxes();
  {
    TPluginTestForm one(0, true);
    one.FormShow();
    // With a single page there is nothing to ask: the form stops running and is handed over to be
    // freed.
    SendMessageW(one.Handle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(ShownMessageBoxes().empty());
    EXPECT_FALSE(one.Running);
    ASSERT_EQ(freed, std::vector<TPluginTestForm*>{&one});
    Run(150);
    EXPECT_EQ(main_timers, std::vector<uintptr_t>{99}) << "the last tab form asks the main form to end";
    // Moves the window after the close, so the place read below can only have been saved when the
    // form was destroyed at the end of the block.
    MoveWindow(one.Handle(), 120, 80, 640, 480, TRUE);
  }
  {
    TSimpleConfig c;
    EXPECT_EQ(c.ReadInteger(u"c_standalone_left", -1), 120) << "a standalone form saves its place when it goes";
    EXPECT_EQ(c.ReadInteger(u"c_standalone_width", -1), 640);
  }
  freed.clear();
  {
    TPluginTestForm two(0, true);
    two.FormShow();
    two.NewBlankPage();
    ExpectMessageBox(u"Corvessa is closing...\r\nAre you sure?", IDNO);
    // Answered with No, so the form goes on running and is not handed over. The second attempt is
    // answered with Yes.
    SendMessageW(two.Handle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(two.Running);
    EXPECT_TRUE(freed.empty());
    ExpectMessageBox(u"Are you sure?", IDYES);
    SendMessageW(two.Handle(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(two.Running);
    EXPECT_EQ(freed.size(), 1u);
    auto boxes = ShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, u"Confirm");
    // The mask leaves out other bits, such as the icon, and checks only that the question has Yes
    // and No and stands above all windows.
    EXPECT_EQ(boxes[0].type & (MB_YESNO | MB_SYSTEMMODAL), MB_YESNO | MB_SYSTEMMODAL);
  }
  ExpectMessageBox(u"This feature does not support on Standalone Single Process Architecture (SSPA).", IDOK);
  TPluginTestForm alone(0, true);
  EXPECT_FALSE(alone.StandaloneCommand(u"notsupport", {}));
  EXPECT_EQ(ResetMessageBoxes(), 0u);
  // The two hooks and the handle refer to things that end with this test.
  FreeTabForm = nullptr;
  ApplicationHandle = 0;
  DestroyWindow(main);
}

}  // namespace
}  // namespace cv
