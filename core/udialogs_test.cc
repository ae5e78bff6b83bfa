#include "core/udialogs.h"

#include <gtest/gtest.h>

#include "core/corvessaids.h"
#include "core/sessiontest.h"
#include "core/tabformfixture.h"
#include "core/testtexts.h"
#include "core/uchannel.h"
#include "core/ufrmgesture.h"
#include "core/uconfig.h"
#include "core/uoption.h"
#include "core/ufunction2.h"
#include "core/uhelper.h"
#include "core/ulogin.h"
#include "core/uregistry.h"
#include "platform/win/browser.h"
#include "platform/win/forms.h"
#include "platform/win/text.h"

namespace cv {
namespace {

using namespace win;

class DialogTest : public TabFormFixture {};

TEST_F(DialogTest, HostWindowsStayDisabledWhileOpenAndFocusComesBack) {
  TPluginTestForm& f = Form();
  f.FormShow();
  RegisterClassW(u"THostPopup", nullptr);
  HWND popup = CreateWindowExW(0, u"THostPopup", u"", WS_VISIBLE, 0, 0, 10, 10, 0);
  HWND gone = CreateWindowExW(0, u"THostPopup", u"", WS_VISIBLE, 0, 0, 10, 10, 0);
  HWND focus = f.IEAddress1.EditHandle();
  SetFocus(focus);
  Tfrmbookmark dialog(&f, f.Handle());
  dialog.Caption = u"Bookmark";
  bool disabled_during = false, redisabled = false;
  HWND dialog_window = 0;
  ExpectModalForm(u"Bookmark", [&](TForm& d) {
    dialog_window = d.Handle();
    disabled_during = !IsWindowEnabled(container_) && !IsWindowEnabled(popup);
    EXPECT_TRUE(IsWindowEnabled(d.Handle())) << "the dialog itself stays enabled";
    // The host enables one again, another window goes away.
    EnableWindow(popup, TRUE);
    DestroyWindow(gone);
    SetFocus(d.Find(u"edttitle")->Handle());
    Run(500);
    redisabled = !IsWindowEnabled(popup);
    dialog.KeyDown(VK_ESCAPE);
  });
  EXPECT_EQ(ShowModalDialog(&f, &dialog), IDCANCEL);
  EXPECT_EQ(ResetModalForms(), 0u);
  EXPECT_TRUE(disabled_during);
  EXPECT_TRUE(redisabled) << "re-disabled within 500 ms";
  EXPECT_EQ(GetWindow(dialog_window, GW_OWNER), f.Handle());
  EXPECT_TRUE(IsWindowEnabled(container_));
  EXPECT_TRUE(IsWindowEnabled(popup));
  EXPECT_EQ(GetFocus(), focus) << "the focus goes back after Esc";
  EXPECT_FALSE(dialog.Timers()[0].second.Enabled) << "the timer stops with the dialog";
  DestroyWindow(popup);
}

TEST_F(DialogTest, AUiStateChangeRepaintsTheControlsOfDialogsAndTheGestureEditor) {
  TPluginTestForm& f = Form();
  Tfrmbookmark bookmark(&f, f.Handle());
  Tfrmgesture editor(&f, f.Handle());
  for (TForm* form : {static_cast<TForm*>(&bookmark), static_cast<TForm*>(&editor)}) {
    SCOPED_TRACE(WideToUtf8(form->Name()));
    HWND h = form->Handle();
    int before = GetRepaintCount(h);
    SendMessageW(h, WM_UPDATEUISTATE, 0, 0);
    EXPECT_EQ(GetRepaintCount(h), before) << "the repaint is posted";
    PumpPendingMessages();
    EXPECT_EQ(GetRepaintCount(h), before + 1);
  }
}

TEST_F(DialogTest, ButtonPicturesGoOnlyToTheButtonsGivenAndTheTopWindowIsTheLastAncestor) {
  TPluginTestForm& f = Form();
  Tfrmbookmark one(&f, f.Handle());
  SetDialogButtonGlyphs(&one, one.Ok, nullptr);
  EXPECT_EQ(one.OkGlyph, 1);
  EXPECT_EQ(one.CancelGlyph, -1);
  SetDialogButtonGlyphs(&one, nullptr, one.Cancel);
  EXPECT_EQ(one.CancelGlyph, 0);
  SetDialogButtonGlyphs(nullptr, one.Ok, one.Cancel);  // no dialog: nothing
  // The install prompt's two buttons: pictures 1 and 2, one each.
  Tfrminstall prompt(&f, f.Handle());
  EXPECT_EQ(prompt.Install->ImageIndex, 1);
  EXPECT_EQ(prompt.Visit->ImageIndex, 2);
  EXPECT_EQ(TopLevelWindowOf(one.Ok), TopLevelAncestor(one.Handle()));
  EXPECT_EQ(TopLevelWindowOf(nullptr), 0u);
}

TEST_F(DialogTest, LoginAndBookmarkChecksKeepTheDialogOpen) {
  TPluginTestForm& f = Form();
  struct Row {
    const char* name;
    std::u16string site, id, password;
    const char16_t* message;  // null: closes with OK
  };
  const Row rows[] = {
      {"all three", u"bank.com", u"bob", u"pw", nullptr},
      {"bar in the site", u"bank.com|x", u"bob", u"pw", u"Contains an invalid character (\"|\")"},
      {"bar in the id", u"bank.com", u"b|ob", u"pw", u"Contains an invalid character (\"|\")"},
      {"bar in the password is data", u"bank.com", u"bob", u"p|w", nullptr},
      {"empty password", u"bank.com", u"bob", u"", u"No data entered."},
      {"blank site", u"  ", u"bob", u"pw", u"No data entered."},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Tfrmlogin dialog(&f, f.Handle());
    int closed_with = -1;
    ExpectModalForm(u"Add login data", [&](TForm&) {
      EXPECT_EQ(dialog.Ok->Top, dialog.Warning->Top + dialog.Warning->Height + 10);
      EXPECT_EQ(dialog.ClientHeight, dialog.Ok->Top + dialog.Ok->Height + 10);
      EXPECT_EQ(GetFocus(), dialog.Id->Handle());
      dialog.Site->SetText(r.site);
      dialog.Id->SetText(r.id);
      dialog.Password->SetText(r.password);
      if (r.message) ExpectMessageBox(r.message, IDOK);
      dialog.Ok->Click();
      closed_with = dialog.ModalResult;
      if (r.message) dialog.Cancel->Click();
    });
    int result = ShowModalDialog(&f, &dialog);
    EXPECT_EQ(closed_with, r.message ? 0 : IDOK);
    EXPECT_EQ(result, r.message ? IDCANCEL : IDOK);
    EXPECT_EQ(ResetMessageBoxes(), 0u);
    EXPECT_EQ(ResetModalForms(), 0u);
  }

  Tfrmbookmark bookmark(&f, f.Handle());
  bookmark.Caption = u"Bookmark";
  ExpectModalForm(u"Bookmark", [&](TForm&) {
    bookmark.Title->SetText(u"Title");
    bookmark.Url->SetText(u" ");
    ExpectMessageBox(u"No data entered.", IDOK);
    bookmark.Ok->Click();
    EXPECT_EQ(bookmark.ModalResult, 0);
    bookmark.Url->SetText(u"http://a.test/");
    bookmark.Ok->Click();
  });
  EXPECT_EQ(ShowModalDialog(&f, &bookmark), IDOK);
  EXPECT_EQ(ShownMessageBoxes()[0].caption, u"Error");
}

TEST_F(DialogTest, ChoosingALoginShowsItsPasswordAndOkSetsTheDefault) {
  TPluginTestForm& f = Form();
  Tloginrec a{u"bank.com", u"ann", u"pa", false, false}, b{u"bank.com", u"bob", u"pb", true, false};
  Tfrmlogin2 dialog(&f, f.Handle());
  dialog.Caption = u"Fill login data";
  dialog.AddRecord(&a);
  dialog.AddRecord(&b);
  dialog.Ids->Tag = 0;
  ExpectModalForm(u"Fill login data", [&](TForm&) {
    EXPECT_EQ(dialog.Password->Caption, u"pa") << "on show";
    dialog.Choose(1);
    EXPECT_EQ(dialog.Password->Caption, u"pb");
    dialog.Always->Checked = false;
    dialog.Ok->Click();
  });
  EXPECT_EQ(ShowModalDialog(&f, &dialog), IDOK);
  EXPECT_EQ(dialog.Chosen(), &b);
  EXPECT_FALSE(b.is_default) << "the box's state";
  EXPECT_FALSE(a.is_default);
}

TEST_F(DialogTest, CaptureSizeLabelIsSixtyFourBit) {
  TPluginTestForm& f = Form();
  struct Row {
    const char16_t *width, *height, *label;
  };
  const Row rows[] = {
      {u"100000", u"100000", u"Size: 10,000,000,000"},
      {u"10000000", u"10000000", u"Size: 100,000,000,000,000"},
      {u"99999999", u"1", u"Size: 10,000,000"},  // spins stop at ten million
      {u"x", u"7", u"Size: 7"},
  };
  for (const Row& r : rows) {
    Tfrmcapture dialog(&f, f.Handle());
    dialog.WidthSpin->Caption = r.width;
    dialog.HeightSpin->Caption = r.height;
    dialog.UpdateSizeLabel();
    EXPECT_EQ(dialog.SizeLabel->Caption, r.label);
  }
  Tfrmautorefresh refresh(&f, f.Handle());
  EXPECT_EQ(refresh.Value(), 30);
  refresh.Interval->Caption = u"2";
  EXPECT_EQ(refresh.Value(), 5);
}

TEST_F(DialogTest, LocalisedCaptionsReplaceTheBuiltInOnes) {
  // The messages object is the process's: later dialog tests expect the
  // built-in texts again.
  struct RestoreBuiltInTexts {
    ~RestoreBuiltInTexts() { SetProcessMessages(nullptr); }
  } restore;
  ForceDirectoriesW(u"C:\\ext\\_locales\\de");
  WriteFileBytes(u"C:\\ext\\_locales\\de\\messages.json",
                 "{\"msg_site\":{\"message\":\"Seite\"},\"msg_ok\":{\"message\":\"Gut\"},"
                 "\"msg_default\":{\"message\":\"Standard\"},\"msg_size\":{\"message\":\"Gr\\u00f6\\u00dfe\"}}");
  TPluginTestForm& f = Form();
  f.Config().WriteString(u"c_userlanguage", u"de");
  f.SetRootDir(u"C:\\ext\\core\\");
  f.LoadLocalization();
  Tfrmlogin login(&f, f.Handle());
  EXPECT_EQ(login.Find(u"lblsite")->Caption, u"Seite");
  EXPECT_EQ(login.Find(u"lblid")->Caption, u"ID") << "no key: the built-in text";
  EXPECT_EQ(login.Ok->Caption, u"Gut");
  Tfrmcookie cookie(&f, f.Handle(), u"http://a.test/");
  EXPECT_EQ(cookie.UserAgent->Controls()[0]->Caption, u"IE (Standard)");
  Tfrmcapture capture(&f, f.Handle());
  capture.WidthSpin->Caption = u"1000";
  capture.HeightSpin->Caption = u"2";
  capture.UpdateSizeLabel();
  EXPECT_EQ(capture.SizeLabel->Caption, u"Gr\u00f6\u00dfe: 2,000");
}

TEST_F(DialogTest, AddressDialogHandsTheChosenAddressToTheForm) {
  Page("site.test/b.html", "<html><body>b</body></html>");
  WriteWideValue(HKEY_CURRENT_USER, kTypedUrlsKey, u"Url1", u"http://site.test/b.html");
  TPluginTestForm& f = Form();
  f.FormShow();
  Run(100);
  {
    Tfrmaddress dialog(&f, f.Handle());
    ExpectModalForm(u"URL", [&](TForm&) {
      ASSERT_EQ(dialog.Address.Items.size(), 1u);
      EXPECT_EQ(dialog.Address.Width, 614);
      dialog.Address.SetDroppedDown(true);
      POINT origin{0, 0};
      ScreenToClient(dialog.Address.Handle(), &origin);
      SetCursorPos(10 - origin.x, dialog.Address.Height + 5 - origin.y);  // on the first row
      dialog.Address.ChooseListItem(0);
    });
    EXPECT_EQ(ShowModalDialog(&f, &dialog), IDOK);
  }
  Run(50);
  EXPECT_EQ(f.CurrentPage()->wb1().LocationURL, u"http://site.test/b.html");
  Tfrmaddress dialog(&f, f.Handle());
  ExpectModalForm(u"URL", [&](TForm&) { dialog.KeyDown(VK_ESCAPE); });
  EXPECT_EQ(ShowModalDialog(&f, &dialog), IDCANCEL);
}

TEST_F(DialogTest, FirstFormBringsTheEngineInThroughAHiddenBlankPage) {
  Form();
  Run(50);
  Tfrmblank* blank = CreateBlankPage();
  EXPECT_EQ(CreateBlankPage(), blank) << "once per process";
  EXPECT_EQ(blank->wb1().LocationURL, u"about:blank");
  blank->Show();
  EXPECT_FALSE(IsWindowVisible(blank->Handle()));
  RECT r{};
  GetWindowRect(blank->Handle(), &r);
  EXPECT_EQ(r.left, -1000);
  EXPECT_EQ(GetWindow(blank->Handle(), GW_OWNER), 0u);
}

// The dialogs' commands to the extension page.
TEST_F(DialogTest, InstallPromptAndOptionsSendTheirPageCommands) {
  RegisterClassW(kPartnerClass, nullptr);
  HWND plugin = CreateWindowExW(0, kPartnerClass, u"", WS_VISIBLE, 0, 0, 800, 600, 0);
  std::vector<std::string> sent;
  SetWindowProc(plugin, [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_TABFORM_PING) return 1;
    if (m == WM_COPYDATA) {
      std::string text = ReadCopyData(l);
      if (!text.starts_with("settitle")) sent.push_back(text);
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
    f.Config().BrowserLanguage = u"pt&x=1";
    Tfrminstall prompt(&f, f.Handle());
    prompt.Config = &f.Config();
    prompt.VisitClick();
    Tfrmoption options(&f, f.Handle(), &f.Config());
    options.OpenKestrelOptions();
    Run(100);
  }
  DestroyWindow(plugin);
  EXPECT_EQ(sent, (std::vector<std::string>{
                      "openurlwindowfix%3Ahttp%3A%2F%2Fwww.corvessa.test%2Fkestrel%2Fcorvessa%2Flintaro.php%3Flang%3Dpt%2526x%253D1",
                      "openurlnewwinextension%3Aoptions.html"}));
}

// The open-in-system-browser dialog with the system browser in a process
// of its own.
class CookieDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One session per process: the same one as the other system-browser tests.
    ASSERT_TRUE(JoinTestSession("cvie"));
    browser_.Register(CV_IEBROWSER);
    std::filesystem::remove(browser_.Log());  // the session's log: only this test's navigations
    config_.CookieSyncToIe = true;
  }
  void TearDown() override {
    TSystemBrowserStandIn::EndAll();
    std::filesystem::remove(browser_.Log());
    ResetMessageBoxes();
    LeaveTestSession();
  }
  static void InstallAddon(const char* version) {
    ForceDirectoriesW(u"C:\\Program Files\\Lintaro");
    std::string path = "C:\\Program Files\\Lintaro\\lintaro.dll";
    RegWriteString(HKEY_CURRENT_USER,
                   "Software\\Classes\\CLSID\\" + WideToAnsi(kCompanionAddonClassId) + "\\InprocServer32\\", path);
    WriteFileBytes(AnsiToWide(path), "MZ");
    WriteFileBytes(AnsiToWide(path + ".version"), std::string(version) + "\n");
  }
  std::u16string Exchange(const char* name) {
    std::u16string v;
    ReadWideValue(HKEY_CURRENT_USER, u"Software\\KestrelExtension\\corvessa\\ieplugin", AsciiToWide(name), &v);
    return v;
  }
  TSystemBrowserStandIn browser_;
  TSimpleConfig config_;
};

TEST_F(CookieDialogTest, WithoutTheAddonNothingIsWrittenOrOpened) {
  Tfrmcookie dialog(nullptr, 0, u"http://a.test/x y");
  dialog.Config = &config_;
  config_.WriteInteger(u"c_openiewithcookie", 1);
  config_.WriteInteger(u"c_openieautoclose", 0);
  dialog.Caption = u"Open current URL in IE";
  EXPECT_NE(dialog.WhatIsThis->FontColor, RGB(0, 0, 255));
  ExpectModalForm(u"Open current URL", [&](TForm&) {
    EXPECT_TRUE(dialog.WithCookies->Checked);
    EXPECT_FALSE(dialog.NoSyncNote->Visible);
    EXPECT_EQ(dialog.WhatIsThis->FontColor, RGB(0, 0, 255)) << "the link label is blue";
    ExpectMessageBox(u"Can't find IE plugin. First, You have to install Corvessa Lintaro.\r\nor Uncheck "
                     u"\"With Cookies and UserAgent\"",
                     IDOK);
    dialog.OpenNew->Click();
    EXPECT_FALSE(dialog.ButtonUsed);
    EXPECT_EQ(dialog.ModalResult, 0);
    dialog.WithCookies->Checked = false;
    dialog.OpenNew->Click();
    EXPECT_TRUE(dialog.ButtonUsed);
    EXPECT_EQ(dialog.ModalResult, 0) << "neither AlwaysClose nor auto close: stays open";
    dialog.Cancel->Click();
  });
  dialog.Execute();
  EXPECT_EQ(Exchange("c_url"), u"");
  EXPECT_EQ(browser_.Navigations(1), std::vector<std::string>{"http://a.test/x y"});
  EXPECT_EQ(config_.ReadInteger(u"c_openiewithcookie", 7), 0) << "stored on close";
  EXPECT_EQ(config_.ReadInteger(u"c_openielastbtn", 7), 1);
}

TEST_F(CookieDialogTest, WithTheAddonTheValuesAreEncipheredAndTheAddressWrapped) {
  InstallAddon("1.2.0.0");
  RegWriteString(HKEY_CURRENT_USER,
                 "Software\\Microsoft\\Windows\\CurrentVersion\\Ext\\Settings\\" +
                     WideToAnsi(kCompanionAddonClassId) + "\\Flags",
                 "off");
  config_.WriteString(u"kestrel_useragent", u"Kestrel/1");
  Tfrmcookie dialog(nullptr, 0, u"http://a.test/?q=1 2");
  dialog.Config = &config_;
  dialog.Cookies->Caption = u"sid=7\r\nuid=9";
  config_.c_useragent = 1;
  dialog.Caption = u"Open current URL in IE";
  ExpectModalForm(u"Open current URL", [&](TForm&) {
    dialog.WithCookies->Checked = true;
    dialog.AutoClose->Checked = true;
    dialog.OpenOpened->Click();  // no open window: a new one
  });
  EXPECT_EQ(dialog.Execute(), IDCANCEL);
  EXPECT_TRUE(dialog.ButtonUsed);
  EXPECT_EQ(DecryptExchangeValue(WideToAnsi(Exchange("c_cookie"))), u"sid=7\r\nuid=9");
  EXPECT_EQ(DecryptExchangeValue(WideToAnsi(Exchange("c_url"))), u"http://a.test/?q=1 2");
  EXPECT_EQ(DecryptExchangeValue(WideToAnsi(Exchange("kestrel_useragent"))), u"Kestrel/1");
  EXPECT_EQ(Exchange("c_useragent"), u"1");
  EXPECT_FALSE(RegPathKeyExists(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Ext\\Settings\\" +
                                                       WideToAnsi(kCompanionAddonClassId) + "\\"));
  EXPECT_EQ(browser_.Navigations(1),
            std::vector<std::string>{"Corvessa://http%3A%2F%2Fa.test%2F%3Fq%3D1%202"});
  EXPECT_EQ(config_.ReadInteger(u"c_openielastbtn", 7), 0);
}

}  // namespace
}  // namespace cv
