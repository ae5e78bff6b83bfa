// The extension's answers to the data commands, arriving as the channel
// hands them over, with a stand-in plug-in window taking what the form
// sends back.
#include <json/json.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/tabformfixture.h"
#include "core/uchannel.h"
#include "core/uconfig.h"
#include "core/udialogs.h"
#include "core/ufrmwb.h"
#include "core/unit1.h"
#include "core/uregistry.h"
#include "core/ufunction2.h"
#include "platform/win/dialogs.h"
#include "platform/win/paths.h"
#include "platform/win/registry_faults.h"
#include "platform/win/ole.h"
#include "platform/win/shell.h"
#include "platform/win/forms.h"
#include "platform/win/text.h"
#include "platform/win/wininet.h"

namespace cv {
namespace {

using namespace win;

class DataAnswerTest : public TabFormFixture {
 protected:
  void SetUp() override {
    TabFormFixture::SetUp();
    ClearCookieJar();
    terminated_ = 0;
    TerminateOwnProcess = [this](unsigned) { ++terminated_; };
    Page("site.test/a.html", "<html><head><title>A</title></head><body></body></html>");
    RegisterClassW(kPartnerClass, nullptr);
    plugin_ = CreateWindowExW(0, kPartnerClass, u"", WS_VISIBLE, 0, 0, 800, 600, 0);
    SetWindowProc(plugin_, [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == WM_TABFORM_PING) return 1;
      if (m == WM_COPYDATA) sent_.push_back(ReadCopyData(l));
      else if (m == WM_RELOAD_PAGE || m == WM_DATA_DELETED) messages_.push_back(m);
      return DefWindowProcW(h, m, w, l);
    });
    HWND container = CreateWindowExW(0, u"TCorvessaContainer", u"", WS_CHILD | WS_VISIBLE, 0, 0, 800, 600, plugin_);
    HWND panel = CreateWindowExW(0, u"TDocPanel", u"", WS_CHILD | WS_VISIBLE, 0, 0, 800, 600, container);
    form_ = std::make_unique<TPluginTestForm>(panel, false);
    form_->FormShow();
    Run(100);
  }
  void TearDown() override {
    form_.reset();
    DestroyWindow(plugin_);
    EXPECT_EQ(ResetModalForms(), 0u);
    TabFormFixture::TearDown();
  }
  // An answer of the extension page, handled as the channel does.
  void Answer(std::u16string_view text) {
    form_->Channel().HandleExtensionAnswer(text);
    Run(20);
  }
  HWND plugin_ = 0;
  std::vector<std::string> sent_;
  std::vector<UINT> messages_;
  int terminated_ = 0;
};

TEST_F(DataAnswerTest, ExportShowsTheTextAndItsImportSendsTheExtensionsPartBack) {
  TPluginTestForm& f = Form();
  f.Config().WriteString(u"c_externalname", u"Viewer");
  f.CurrentPage()->wb1().Navigate(u"http://site.test/a.html");
  Run(50);
  std::u16string exported;
  ExpectModalForm(u"Export program data", [&](TForm& form) { exported = form.Find(u"Memo1")->Caption; });
  Answer(u"export_kestreldata:ext data:with colons\r\nand lines");
  EXPECT_EQ(f.Config().ReadString(u"c_lastopened", u""), u"http://site.test/a.html") << "saved first";
  Json::Value root;
  std::string text = WideToUtf8(exported), errors;
  std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
  ASSERT_TRUE(reader->parse(text.data(), text.data() + text.size(), &root, &errors)) << text;
  ASSERT_TRUE(root.isArray());
  EXPECT_EQ(root.size(), 3u);

  f.Config().WriteString(u"c_externalname", u"changed");
  ExpectModalForm(u"Import program data", [&](TForm& form) {
    form.Find(u"Memo1")->Caption = exported;
    form.Find(u"BitBtn1")->Click();
  });
  ExpectMessageBox(u"All current data will be overwritten", IDYES);
  sent_.clear();
  f.MenuItem(u"TBXItem33")->OnClick(nullptr);
  EXPECT_EQ(f.Config().ReadString(u"c_externalname", u""), u"Viewer");
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0], "import_kestreldata%3Aext%20data%3Awith%20colons%0D%0Aand%20lines") << "escaped once";

  ExpectMessageBox(u"Completed. Corvessa will be terminated.", IDOK);
  Answer(u"import_kestreldata:");
  EXPECT_EQ(messages_, (std::vector<UINT>{WM_RELOAD_PAGE}));
  EXPECT_EQ(terminated_, 1);
  EXPECT_EQ(ResetMessageBoxes(), 0u);
}

// A value of the product key that cannot be read ends the export there:
// that text is not the program's data and is not shown as if it were.
TEST_F(DataAnswerTest, ExportThatCouldNotReadAValueShowsTheErrorInsteadOfThePart) {
  TPluginTestForm& f = Form();
  f.Config().WriteString(u"c_externalname", u"Viewer");
  FailNextValueCall(u"c_externalname", false, ERROR_ACCESS_DENIED);
  std::vector<std::u16string> shown;
  SetUnexpectedBoxHandler([&](const ShownBox& box) {
    shown.push_back(box.caption + u": " + box.text);
    return IDOK;
  });
  SetUnexpectedModalHandler([&](TForm& form) {
    shown.push_back(u"form: " + form.Caption);
    return IDCANCEL;
  });
  Answer(u"export_kestreldata:ext data");
  EXPECT_EQ(shown, (std::vector<std::u16string>{u"Error: Error has occurred."}));
  SetUnexpectedBoxHandler(nullptr);
  SetUnexpectedModalHandler(nullptr);
}

TEST_F(DataAnswerTest, ImportRefusedOrCancelledSendsNothing) {
  TPluginTestForm& f = Form();
  ExpectModalForm(u"Import program data", [&](TForm& form) {
    form.Find(u"Memo1")->Caption = u"{\"registry\":1}";
    form.Find(u"BitBtn1")->Click();
  });
  ExpectMessageBox(u"All current data will be overwritten", IDYES);
  std::vector<std::u16string> errors;
  SetUnexpectedBoxHandler([&](const ShownBox& box) {
    errors.push_back(box.caption + u": " + box.text);
    return IDOK;
  });
  sent_.clear();
  f.MenuItem(u"TBXItem33")->OnClick(nullptr);
  // A text that is no export text is reported, not passed over in silence.
  EXPECT_EQ(errors, (std::vector<std::u16string>{u"Error: Error has occurred."}));
  errors.clear();
  ExpectModalForm(u"Import program data", [](TForm& form) { form.ModalResult = IDCANCEL; });
  f.MenuItem(u"TBXItem33")->OnClick(nullptr);
  EXPECT_TRUE(sent_.empty());
  EXPECT_EQ(terminated_, 0);
  EXPECT_TRUE(errors.empty());
  SetUnexpectedBoxHandler(nullptr);
}

TEST_F(DataAnswerTest, CloudAnswersAndAlertsGoToTheOpenDataDialog) {
  TPluginTestForm& f = Form();
  f.Config().CloudAccount = u"old@x.test";
  Answer(u"logout_vdoc_kestreldata:");
  EXPECT_EQ(f.Config().CloudAccount, u"old@x.test") << "no data dialog: nothing changes";
  Answer(u"ui_alert_error:broken");
  EXPECT_EQ(f.LastBalloon.anchor, &f.Tabs());
  EXPECT_EQ(f.LastBalloon.icon, 3);
  ExpectModalForm(u"Import program data", [&](TForm& form) {
    Answer(u"login_vdoc_kestreldata:me@x.test");
    EXPECT_EQ(form.Find(u"AccountLabel")->Caption, u"me@x.test");
    EXPECT_EQ(f.Config().CloudAccount, u"me@x.test");
    Answer(u"load_vdoc_kestreldata:from the drive");
    EXPECT_EQ(form.Find(u"Memo1")->Caption, u"from the drive");
    EXPECT_TRUE(form.Find(u"Logout")->Enabled);
    EXPECT_FALSE(form.Find(u"Login")->Enabled);
    Answer(u"ui_alert_info:saved");
    EXPECT_EQ(f.LastBalloon.anchor, &form);
    EXPECT_EQ(f.LastBalloon.title, u"Information");
    Answer(u"logout_vdoc_kestreldata:ignored");
    EXPECT_EQ(form.Find(u"AccountLabel")->Caption, u"");
    EXPECT_TRUE(form.Find(u"Login")->Enabled);
    form.ModalResult = IDCANCEL;
  });
  f.MenuItem(u"TBXItem33")->OnClick(nullptr);
  EXPECT_EQ(f.Config().CloudAccount, u"");
}

TEST_F(DataAnswerTest, CookieAnswersReopenThePageWithTheHostsCookies) {
  TPluginTestForm& f = Form();
  struct Row {
    const char* name;
    const char* version;
    std::u16string answer;
    const char16_t* caption_part;
    int chosen_agent, stored_agent;
    const char16_t* cookie;  // expected in the jar, null: none
  } rows[] = {
      {"cookies", "11.0.9600.0", u"getcookie: http://site.test/a.html \nsid=1; path=/\r\nlang=en ",
       u"Reopen Current URL with Kestrel cookies", 1, 1, u"sid=1; lang=en"},
      {"old control stores the default agent", "7.0.6000.0", u"getcookie:http://site.test/a.html\nk=2",
       u"Reopen Current URL with Kestrel cookies", 1, 0, u"k=2"},
      {"no line feed: the URL alone", "11.0.9600.0", u"getcookie:http://site.test/a.html", u"Kestrel cookies", 0,
       0, nullptr},
      {"AutoURL", "11.0.9600.0", u"getcookie_autourl:http://site.test/a.html\nz=3",
       u"Reopen Current URL with Kestrel cookies (AutoURL for IE)", 0, 0, u"z=3"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ClearCookieJar();
    BrowserControlVersion(r.version);
    f.CurrentPage()->wb1().Navigate(u"about:blank");
    Run(20);
    ExpectModalForm(r.caption_part, [&](TForm& form) {
      auto& dialog = dynamic_cast<Tfrmcookie&>(form);
      EXPECT_EQ(dialog.Url->Caption, u"http://site.test/a.html");
      dialog.UserAgent->Tag = r.chosen_agent;
      dialog.Ok->Click();
    });
    Answer(r.answer);
    EXPECT_EQ(f.Config().c_useragent, r.stored_agent);
    EXPECT_EQ(f.Config().ReadInteger(u"c_useragent", -1), r.stored_agent);
    Run(50);
    EXPECT_EQ(f.CurrentPage()->wb1().LocationURL, u"http://site.test/a.html");
    std::u16string jar;
    bool any = InternetGetCookieExW(u"http://site.test/a.html", u"", &jar, 0);
    EXPECT_EQ(any, r.cookie != nullptr);
    if (r.cookie) {
      EXPECT_EQ(jar, r.cookie);
    }
  }
  // Cancelled: nothing opens.
  f.CurrentPage()->wb1().Navigate(u"about:blank");
  Run(20);
  ExpectModalForm(u"Kestrel cookies", [](TForm& form) { form.ModalResult = IDCANCEL; });
  Answer(u"getcookie:http://site.test/a.html\nq=1");
  Run(50);
  EXPECT_EQ(f.CurrentPage()->wb1().LocationURL, u"about:blank");
}

// The menu entries that work on the page, the tab lists and the process.
using TabMenuTest = DataAnswerTest;

TEST_F(TabMenuTest, GoOpensAddressesAndSearchesWords) {
  TPluginTestForm& f = Form();
  Tfrmwb* page = f.CurrentPage();
  std::u16string search = f.SearchUrl();
  struct Row {
    const char16_t* text;
    std::u16string url;
  } rows[] = {
      {u"site.test/a.html", u"site.test/a.html"},
      {u"http://site.test/a.html", u"http://site.test/a.html"},
      {u"caf\u00e9 au&lait", search + u"caf%C3%A9%20au%26lait"},
      {u"Enter your search terms here!", search},
      {u"localhost:8080", u"localhost:8080"},
  };
  for (const Row& r : rows) {
    f.GoAddress(r.text);
    EXPECT_EQ(page->wb1().Requests().back(), r.url) << WideToUtf8(r.text);
  }
  // "Go" opens the bar's text as it stands, a single word too; an empty bar
  // opens nothing.
  for (const char16_t* text : {u"site.test/b.html", u"cats", u""}) {
    size_t before = page->wb1().Requests().size();
    f.IEAddress1.Text = text;
    TControl* go = f.MenuItem(u"TBItem22");
    go->OnClick(go);
    EXPECT_EQ(page->wb1().Requests().size(), before + (*text ? 1 : 0)) << WideToUtf8(text);
    if (*text) {
      EXPECT_EQ(page->wb1().Requests().back(), text);
    }
  }
}

TEST_F(TabMenuTest, BackDropDownListsFifteenAndTravelsByItsTag) {
  TPluginTestForm& f = Form();
  Tfrmwb* page = f.CurrentPage();
  for (int i = 0; i < 40; ++i) {
    Page("site.test/p" + std::to_string(i) + ".html", "<html><head><title>P&" + std::to_string(i) + "</title></head></html>");
    page->wb1().Navigate(u"http://site.test/p" + AsciiToWide(std::to_string(i)) + u".html");
    Run(30);
  }
  f.TravelMenuPopup(false);
  TControl* back = f.MenuItem(u"TBSubmenuItem1");
  ASSERT_EQ(back->Controls().size(), 15u);
  EXPECT_EQ(back->Controls()[0]->Hint, u"http://site.test/p38.html") << "nearest first";
  back->Controls()[2]->OnClick(back->Controls()[2].get());
  Run(30);
  EXPECT_EQ(page->wb1().LocationURL, u"http://site.test/p36.html");
  f.TravelMenuPopup(true);
  EXPECT_EQ(f.MenuItem(u"TBSubmenuItem3")->Controls().size(), 3u);
}

TEST_F(TabMenuTest, AutoRefreshAndBookmarkDialogs) {
  TPluginTestForm& f = Form();
  Tfrmwb* page = f.CurrentPage();
  page->wb1().Navigate(u"http://site.test/a.html");
  Run(50);
  ExpectModalForm(u"Auto refresh", [](TForm& form) {
    auto& d = dynamic_cast<Tfrmautorefresh&>(form);
    EXPECT_EQ(d.Interval->Caption, u"30");
    d.Interval->Caption = u"1";
    form.ModalResult = IDOK;
  });
  f.MenuItem(u"TBXItem65")->OnClick(nullptr);
  EXPECT_EQ(f.Config().ReadInteger(u"c_lastinterval", 0), 5) << "the dialog's own minimum, above 3";
  ASSERT_TRUE(page->AutoRefreshOn());
  EXPECT_EQ(*page->AutoRefreshTimer, 5000u);
  f.MenuItem(u"TBXItem65")->OnClick(nullptr);
  EXPECT_FALSE(page->AutoRefreshOn()) << "a second click stops it";

  ExpectModalForm(u"", [](TForm& form) {
    auto& d = dynamic_cast<Tfrmbookmark&>(form);
    EXPECT_EQ(d.Title->Caption, u"A");
    d.Title->Caption = u"";
    form.ModalResult = IDOK;
  });
  sent_.clear();
  f.MenuItem(u"TBXItem21")->OnClick(nullptr);
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0], "bookmarks%3Ahttp%3A%2F%2Fsite.test%2Fa.html%0D%0A" + std::string("A"))
      << "an empty title takes the location name";
}

TEST_F(TabMenuTest, DeleteAllProgramDataAsksTwiceThenEndsWithoutSaving) {
  TPluginTestForm& f = Form();
  f.Config().WriteString(u"c_externalname", u"kept");
  std::u16string folder = GetSpecialFolderPath(CSIDL_APPDATA) + u"Kestrel\\Extension\\corvessa\\";
  ForceDirectoriesW(folder + u"shot");
  WriteFileBytes(folder + u"autologin.dat", "x");
  WriteFileBytes(folder + u"notes.txt", "y");
  WriteFileBytes(folder + u"shot\\capture.bmp", "z");
  ExpectMessageBox(u"This will delete all registry", IDYES);
  ExpectMessageBox(u"", IDNO);
  f.MenuItem(u"TBXItem45")->OnClick(nullptr);
  EXPECT_EQ(f.Config().ReadString(u"c_externalname", u""), u"kept");
  EXPECT_TRUE(FileExistsW(folder + u"autologin.dat"));
  EXPECT_EQ(terminated_, 0);
  ExpectMessageBox(u"This will delete all registry", IDYES);
  ExpectMessageBox(u"", IDYES);
  ExpectMessageBox(u"All deleted.", IDOK);
  f.MenuItem(u"TBXItem45")->OnClick(nullptr);
  EXPECT_FALSE(RegPathKeyExists(HKEY_CURRENT_USER, "Software\\KestrelExtension\\corvessa\\"));
  EXPECT_FALSE(FileExistsW(folder + u"autologin.dat"));
  EXPECT_TRUE(FileExistsW(folder + u"notes.txt"));
  EXPECT_FALSE(DirectoryExistsW(folder + u"shot"));
  EXPECT_TRUE(f.DataDeleted);
  EXPECT_EQ(messages_, (std::vector<UINT>{WM_DATA_DELETED}));
  EXPECT_EQ(terminated_, 1);
  f.SaveOpenTabs(u"c_lastopened");
  SaveOpenTabsSnapshot();
  EXPECT_FALSE(RegPathKeyExists(HKEY_CURRENT_USER, "Software\\KestrelExtension\\corvessa\\"))
      << "nothing saved afterwards";
  AllProgramDataDeleted = false;
}

TEST_F(TabMenuTest, TabListsProcessEntriesAndMenuStates) {
  TPluginTestForm& f = Form();
  f.TBSubmenuItem2Popup();
  EXPECT_FALSE(f.MenuItem(u"TBItem16")->Enabled) << "one page";
  EXPECT_FALSE(f.MenuItem(u"TBXItem3")->Enabled) << "nothing saved";
  for (int i = 0; i < 10; ++i) f.NewPage();
  Run(50);
  f.MenuItem(u"TBXItem4")->OnClick(nullptr);
  EXPECT_EQ(f.Config().ReadString(u"c_savedtabs", u""), u"") << "eleven tabs: refused";
  EXPECT_EQ(f.LastBalloon.title, u"Warning");
  f.TBSubmenuItem2Popup();
  EXPECT_TRUE(f.MenuItem(u"TBItem16")->Enabled);
  for (const char16_t* name : {u"TBXItem84", u"TBXItem84", u"TBXItem85"}) f.MenuItem(name)->OnClick(nullptr);
  EXPECT_EQ(f.Config().ReadInteger(u"c_runasadmin", 7), 0);
  EXPECT_EQ(f.Config().ReadInteger(u"c_enablesmpa", 7), 1);
  f.Config().WriteString(u"c_externalname", u"%s%s %d");
  f.TBSubmenuItem2Popup();
  EXPECT_FALSE(f.MenuItem(u"TBXItem84")->Checked);
  EXPECT_TRUE(f.MenuItem(u"TBXItem85")->Checked);
  EXPECT_TRUE(f.MenuItem(u"TBXItem85")->Enabled);
  EXPECT_EQ(f.MenuItem(u"TBXSubmenuItem16")->Caption, u"Process (SPA)");
  EXPECT_EQ(f.MenuItem(u"TBXItem26")->Caption, u"Open current URL in %s%s %d") << "a name is no format";
  EXPECT_EQ(f.MenuItem(u"TBXItem28")->Caption, u"Open current URL in Program 2");

  ExpectMessageBox(u"Do you want to restart now?", IDNO);
  f.MenuItem(u"TBXItem22")->OnClick(nullptr);
  EXPECT_EQ(terminated_, 0);
  ExpectMessageBox(u"Do you want to restart now?", IDYES);
  f.MenuItem(u"TBXItem22")->OnClick(nullptr);
  EXPECT_EQ(messages_, (std::vector<UINT>{WM_RELOAD_PAGE}));
  EXPECT_EQ(terminated_, 1);
  EXPECT_NE(f.Config().ReadString(u"c_lastopened", u""), u"");
  // Form timer 51 quits and reloads without asking.
  SetTimer(f.Handle(), 51, 500, nullptr);
  Run(510);
  EXPECT_EQ(messages_, (std::vector<UINT>{WM_RELOAD_PAGE, WM_RELOAD_PAGE}));
  EXPECT_EQ(terminated_, 2);
  EXPECT_EQ(ResetMessageBoxes(), 0u);
}

// The page's URL reaches the shortcut's command line as one quoted
// argument whatever it holds.
TEST_F(TabMenuTest, ApplicationShortcutKeepsThePagesUrlOneArgument) {
  TPluginTestForm& f = Form();
  ForceDirectoriesW(u"C:\\Root\\core");
  ForceDirectoriesW(u"C:\\Data");
  f.SetRootDir(u"C:\\Root\\core");
  f.SetHostExeName(u"C:\\Kestrel\\kestrel.exe");
  f.SetHostExeParams(u"\"C:\\Kestrel\\kestrel.exe\" --flag --user-data-dir=C:\\Data --other");
  f.CurrentPage()->wb1().Navigate(u"http://site.test/a.html?q=\"x\" --evil \"y\r\nz");
  Run(50);
  ExpectMessageBox(u"Can't find default icon.", IDOK);
  f.MenuItem(u"TBXItem64")->OnClick(nullptr);
  WriteFileBytes(u"C:\\Root\\core\\default.ico", "ICON");
  ExpectModalForm(u"Create Kestrel application shortcuts", [](TForm& form) {
    dynamic_cast<Tfrmbookmark&>(form).Title->Caption = u"My App";
    form.ModalResult = IDOK;
  });
  ExpectMessageBox(u"Kestrel application shortcut is created on your desktop.", IDOK);
  f.MenuItem(u"TBXItem64")->OnClick(nullptr);
  TShellLink link;
  ASSERT_TRUE(LoadShellLink(GetSpecialFolderPath(CSIDL_DESKTOPDIRECTORY) + u"My App.lnk", &link));
  EXPECT_EQ(link.target, u"\"C:\\Kestrel\\kestrel.exe\"");
  EXPECT_EQ(link.arguments,
            u"--user-data-dir=\"C:\\Data\" --app=\"kestrel-extension://kcorvessapbhdlehfoemgkdnfaicojlmn/"
            u"navigate.html?kestrelurl=http://site.test/a.html?q=%22x%22 --evil %22y%0D%0Az\"");
  std::string icon;
  EXPECT_TRUE(ReadFileBytes(GetSpecialFolderPath(CSIDL_APPDATA) + u"Kestrel\\Extension\\corvessa\\default_spa.ico",
                            &icon));
  EXPECT_EQ(icon, "ICON");
  f.SetHostExeParams(u"--user-data-dir=C:\\Gone");
  ExpectModalForm(u"Create Kestrel application shortcuts", [](TForm& form) { form.ModalResult = IDOK; });
  ExpectMessageBox(u"Can not find \"--user-data-dir\".", IDOK);
  f.MenuItem(u"TBXItem64")->OnClick(nullptr);
  EXPECT_EQ(ResetMessageBoxes(), 0u);
}

TEST_F(TabMenuTest, ShowCookiesCutsLongTextsAndCopiesOnYes) {
  TPluginTestForm& f = Form();
  f.CurrentPage()->wb1().Navigate(u"http://site.test/a.html");
  Run(50);
  ExpectMessageBox(u"Cookies does not find this URL.", IDOK);
  f.MenuItem(u"TBXItem52")->OnClick(nullptr);
  InternetSetCookieExW(u"http://site.test/a.html", u"", u"k=" + std::u16string(700, u'v'), 0, 0);
  SetClipboardTextW(u"before");
  ExpectMessageBox(u"...more\r\n\r\nDo you want to copy to clipboard?", IDNO);
  f.MenuItem(u"TBXItem52")->OnClick(nullptr);
  EXPECT_EQ(GetClipboardTextW(), u"before");
  ASSERT_FALSE(ShownMessageBoxes().empty());
  EXPECT_EQ(ShownMessageBoxes().back().type & 0xF0u, static_cast<UINT>(MB_ICONQUESTION)) << "a question";
  ExpectMessageBox(u"http://site.test/a.html\r\n\r\nk=vvv", IDYES);
  f.MenuItem(u"TBXItem52")->OnClick(nullptr);
  EXPECT_EQ(GetClipboardTextW(), u"k=" + std::u16string(598, u'v') + u"...more");
  EXPECT_EQ(ResetMessageBoxes(), 0u);
}

TEST_F(TabMenuTest, AddressIconsFollowTheKindOfAddress) {
  TPluginTestForm& f = Form();
  ForceDirectoriesW(u"C:\\Docs\\a b");
  struct Row {
    const char16_t* text;
    int index;
  } rows[] = {
      {u"http://site.test/", 0},           {u"HTTPS://site.test/x.url", 0}, {u"file:///C:/Docs/a%20b", 3},
      {u"file:///C:/Docs/link.url", 14},   {u"C:/Docs/a%20b", 3},           {u"c:\\Docs\\x.lnk", 29},
      {u"kestrel://settings", 0},          {u"", 0},
  };
  for (const Row& r : rows) EXPECT_EQ(f.AddressIconIndex(r.text), r.index) << WideToUtf8(r.text);
}

}  // namespace
}  // namespace cv
