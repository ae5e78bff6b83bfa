#include "core/uoption.h"

#include <gtest/gtest.h>

#include "core/tabformfixture.h"
#include "core/uconfig.h"
#include "core/ucrypt.h"
#include "core/ufrmgesture.h"
#include "core/ufunction2.h"
#include "core/ugesture.h"
#include "core/uhelper.h"
#include "core/uie_nshandler.h"
#include "core/ulogin.h"
#include "core/uregistry.h"
#include "core/usitewarden.h"
#include "platform/win/forms.h"
#include "platform/win/paths.h"
#include "platform/win/text.h"
#include "platform/win/urlsession.h"
#include "platform/win/wininet.h"

namespace cv {
namespace {

using namespace win;

class OptionTest : public TabFormFixture {
 protected:
  void SetUp() override {
    TabFormFixture::SetUp();
    Form().FormShow();
    Run(100);
  }
  void TearDown() override {
    EXPECT_EQ(ResetModalForms(), 0u);
    ResetPopupMenus();
    TabFormFixture::TearDown();
  }
  std::unique_ptr<Tfrmoption> Dialog() { return std::make_unique<Tfrmoption>(&Form(), Form().Handle(), &Form().Config()); }
  // Shows the dialog; act plays the user, then OK (accept) or Cancel.
  int Show(Tfrmoption& d, const std::function<void(Tfrmoption&)>& act, bool accept) {
    ExpectModalForm(u"Options", [&](TForm&) {
      if (act) act(d);
      (accept ? d.Ok : d.Cancel)->Click();
    });
    return ShowModalDialog(&Form(), &d);
  }
  static std::string Feature(const char* name) {
    return std::string("Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\") + name + "\\" +
           WideToAnsi(GetExeFileName().substr(GetExeFileName().find_last_of(u"\\/") + 1));
  }
  static void Seed(std::vector<Tloginrec> records, const std::u16string& lock = u"") {
    Tautologin store;
    for (auto& r : records) store.records.push_back(std::make_unique<Tloginrec>(r));
    store.locked = !lock.empty();
    store.lock_password = lock;
    ForceDirectoriesW(ParentFolder(Tautologin::DefaultFileName()));
    ASSERT_TRUE(store.Save());
  }
};

TEST_F(OptionTest, PagesOpenAndAreStoredBack) {
  TSimpleConfig& c = Form().Config();
  struct Row {
    int stored, start, opened;
  };
  const Row rows[] = {{99, -1, 0}, {-3, -1, 0}, {5, -1, 5}, {7, -1, 0}, {2, 9, 9}};
  for (const Row& r : rows) {
    c.c_optionlastselectidx = r.stored;
    auto d = Dialog();
    d->StartPage = r.start;
    int opened = -1;
    Show(*d, [&](Tfrmoption& o) { opened = o.ActivePage(); }, false);
    EXPECT_EQ(opened, r.opened) << r.stored;
    EXPECT_FALSE(d->Sheet(7)->Visible);
    d.reset();
    EXPECT_EQ(c.c_optionlastselectidx, r.opened);
    EXPECT_EQ(c.ReadInteger(u"c_optionlastselectidx", -9), r.opened) << "written at once";
  }
}

TEST_F(OptionTest, AcceptWritesFeatureValuesAndCancelKeepsSettings) {
  TSimpleConfig& c = Form().Config();
  BrowserControlVersion("7.0.6000.0");
  c.c_useragent = 0;
  c.AllowClickRunning = true;
  c.c_enableimprove = false;
  {
    auto d = Dialog();
    Show(*d, [](Tfrmoption& o) {
      o.ConnectionMaximum->Caption = u"8";
      o.Find(u"c_enablepopupblocker")->Checked = true;
      o.Find(u"c_useragent")->Tag = 1;
      o.Find(u"c_keepimprove")->Checked = true;
      o.Find(u"c_maxtabsize")->Caption = u"5000";
      o.Find(u"c_externalname")->Caption = u"Browser X";
    }, true);
  }
  DWORD v = 0;
  EXPECT_TRUE(RegReadDword(HKEY_CURRENT_USER, Feature("FEATURE_MAXCONNECTIONSPER1_SERVER"), &v));
  EXPECT_EQ(v, 8u);
  EXPECT_TRUE(RegReadDword(HKEY_CURRENT_USER, Feature("FEATURE_MAXCONNECTIONSPERSERVER"), &v));
  EXPECT_EQ(v, 8u);
  std::string popup;
  EXPECT_TRUE(RegReadString(HKEY_CURRENT_USER, "Software\\Microsoft\\Internet Explorer\\New Windows\\PopupMgr", &popup));
  EXPECT_EQ(popup, "yes");
  EXPECT_TRUE(CoInternetIsFeatureEnabled(5, SET_FEATURE_ON_PROCESS));
  CoInternetSetFeatureEnabled(5, SET_FEATURE_ON_PROCESS, FALSE);  // process-wide: the next tests start clean
  EXPECT_EQ(c.c_useragent, 0) << "browser control 7: the host's agent";
  EXPECT_TRUE(c.c_enableimprove) << "the feature's run state";
  EXPECT_EQ(c.c_maxtabsize, 1000) << "the spin's range";
  EXPECT_EQ(c.ReadString(u"c_externalname", u""), u"Browser X") << "saved";

  // Reopening shows 8; back to 6 removes both values; a cancelled dialog
  // changes no setting.
  BrowserControlVersion("11.0.9600.0");
  {
    auto d = Dialog();
    std::u16string shown;
    Show(*d, [&](Tfrmoption& o) {
      shown = o.ConnectionMaximum->Caption;
      o.ConnectionMaximum->Caption = u"6";
      o.Find(u"c_useragent")->Tag = 1;
    }, true);
    EXPECT_EQ(shown, u"8");
  }
  EXPECT_FALSE(RegReadDword(HKEY_CURRENT_USER, Feature("FEATURE_MAXCONNECTIONSPER1_SERVER"), &v));
  EXPECT_FALSE(RegReadDword(HKEY_CURRENT_USER, Feature("FEATURE_MAXCONNECTIONSPERSERVER"), &v));
  EXPECT_EQ(c.c_useragent, 1);
  {
    auto d = Dialog();
    Show(*d, [](Tfrmoption& o) {
      o.Find(u"c_externalname")->Caption = u"Other";
      o.ConnectionMaximum->Caption = u"9";
    }, false);
  }
  EXPECT_EQ(c.c_externalname, u"Browser X");
  EXPECT_FALSE(RegReadDword(HKEY_CURRENT_USER, Feature("FEATURE_MAXCONNECTIONSPER1_SERVER"), &v));
}

TEST_F(OptionTest, FileChoosersFillPathAndName) {
  auto d = Dialog();
  ExpectFileDialog(true, u"C:\\Apps\\Fire Fox.v2.exe");
  d->SelectProgram(2);
  EXPECT_EQ(d->Find(u"c_externalbrowser2")->Caption, u"C:\\Apps\\Fire Fox.v2.exe");
  EXPECT_EQ(d->Find(u"c_externalname2")->Caption, u"Fire Fox.v2");
  std::u16string name = d->Find(u"c_externalname")->Caption;
  ExpectFileDialog(false, u"");
  d->SelectProgram(1);
  EXPECT_EQ(d->Find(u"c_externalname")->Caption, name) << "cancelled";
  ExpectFileDialog(true, u"C:\\Paint\\paint.exe");
  d->SelectProgram(3);
  EXPECT_EQ(d->Find(u"c_iecapture_program")->Caption, u"C:\\Paint\\paint.exe");
}

TEST_F(OptionTest, FlashFixRegistersTheHandlerOnlyOnAChange) {
  ASSERT_TRUE(RegisterNSHandlerFactory());
  SetNamespaceHandler(false);
  TSimpleConfig& c = Form().Config();
  c.c_flashfix_enable = false;
  {
    auto d = Dialog();
    Show(*d, [](Tfrmoption& o) { o.Find(u"c_flashfix_enable")->Checked = true; }, true);
  }
  EXPECT_TRUE(IsNameSpaceRegistered(u"http"));
  {
    ComPtr<IInternetSession> session;
    ASSERT_EQ(CoInternetGetSession(0, session.put(), 0), S_OK);
    session->UnregisterNameSpace(NSHandlerFactory(), u"http");
  }
  {
    auto d = Dialog();
    Show(*d, nullptr, true);
  }
  EXPECT_FALSE(IsNameSpaceRegistered(u"http")) << "no change: not registered again";
  RevokeNSHandlerFactory();
}

TEST_F(OptionTest, DefaultsForOnePageOrAll) {
  TSimpleConfig& c = Form().Config();
  c.c_showtoolbar = false;
  c.c_button_go = true;
  c.c_favsorttype = 3;
  c.c_displaytitle = false;
  c.c_allowclickpattern = u"*.a.test/*";
  c.c_gesture_data2 = u"L:msg_close";
  auto d = Dialog();
  Show(*d, [&](Tfrmoption& o) {
    EXPECT_FALSE(o.Find(u"c_hidetabbar")->Enabled) << "follows the toolbar box";
    o.ShowPage(6);
    ExpectPopupMenu([](TControl& menu) { ClickPopupEntry(menu, u"Setcurrenttabtodefault1"); });
    o.DefaultButton->Click();
    EXPECT_TRUE(o.Find(u"c_showtoolbar")->Checked);
    EXPECT_TRUE(o.Find(u"c_hidetabbar")->Enabled);
    EXPECT_FALSE(o.Find(u"c_button_go")->Checked);
    EXPECT_EQ(o.Find(u"c_favsorttype")->Tag, 0);
    EXPECT_FALSE(o.Find(u"c_displaytitle")->Checked) << "another page";
    ExpectPopupMenu([](TControl& menu) { ClickPopupEntry(menu, u"Setalloptionstodefault1"); });
    o.DefaultButton->Click();
    EXPECT_TRUE(o.Find(u"c_displaytitle")->Checked);
    EXPECT_EQ(o.Find(u"c_allowclickpattern")->Caption, u"*.a.test/*") << "memos keep their text";
    EXPECT_EQ(o.GestureRows.size(), 7u) << "the default gesture table";
  }, false);
  EXPECT_EQ(c.c_gesture_data2, u"L:msg_close") << "cancelled: the settings keep their table";
}

TEST_F(OptionTest, LoginListEditsLockUnlockAndReset) {
  Seed({{u"bank.com", u"bob", u"pw", false, false}, {u"BANK.com", u"ann", u"pa", true, false}});
  auto d = Dialog();
  ASSERT_EQ(d->LoginRows.size(), 2u);
  EXPECT_FALSE(d->Find(u"Button13")->Enabled);
  EXPECT_TRUE(d->Find(u"Button14")->Enabled);
  // Set default on one of two records of the same site (other case).
  d->LoginRows[0].selected = true;
  d->LoginMenuPopup();
  EXPECT_TRUE(d->Find(u"Setdefault1")->Enabled);
  EXPECT_FALSE(d->Find(u"Unsetdefault1")->Enabled);
  d->LoginSetDefault(true);
  EXPECT_TRUE(d->LoginRows[0].record.is_default);
  EXPECT_FALSE(d->LoginRows[1].record.is_default);
  // Add: a bar in the site is refused and asked again; a cancelled prompt
  // changes nothing.
  ExpectInputQuery(u"domain name", true, u"shop|x");
  ExpectMessageBox(u"Contains an invalid character (\"|\")", IDOK);
  ExpectInputQuery(u"domain name", true, u"shop.test");
  ExpectInputQuery(u"Enter your ID.", false, u"");
  d->LoginAdd();
  EXPECT_EQ(d->LoginRows.size(), 2u);
  ExpectInputQuery(u"domain name", true, u"shop.test");
  ExpectInputQuery(u"Enter your ID.", true, u"c|d");
  ExpectMessageBox(u"Contains an invalid character", IDOK);
  ExpectInputQuery(u"Enter your ID.", true, u"carl");
  ExpectInputQuery(u"Enter your password.", true, u"p\tw");
  ExpectMessageBox(u"Contains an invalid character (TAB)", IDOK);
  ExpectInputQuery(u"Enter your password.", true, u"p|w");
  d->LoginAdd();
  ASSERT_EQ(d->LoginRows.size(), 3u);
  // A line break (pasted) in any field ended its line of the login data
  // export, which imported back as a cut record or another site's: refused
  // and asked again.
  {
    Tloginrec before = d->LoginRows[2].record;
    for (auto& row : d->LoginRows) row.selected = false;
    d->LoginRows[2].selected = true;
    ExpectInputQuery(u"domain name", true, u"shop.test\nevil.test");
    ExpectMessageBox(u"Contains an invalid character (line break)", IDOK);
    ExpectInputQuery(u"domain name", true, u"shop.test");
    ExpectInputQuery(u"Enter your ID.", true, u"carl\r");
    ExpectMessageBox(u"Contains an invalid character (line break)", IDOK);
    ExpectInputQuery(u"Enter your ID.", true, u"carl");
    ExpectInputQuery(u"Enter your password.", true, u"p\r\nw");
    ExpectMessageBox(u"Contains an invalid character (line break)", IDOK);
    ExpectInputQuery(u"Enter your password.", true, u"p|w");
    d->LoginEdit();
    EXPECT_EQ(ResetMessageBoxes(), 0u);
    EXPECT_EQ(d->LoginRows[2].record.site, before.site);
    EXPECT_EQ(d->LoginRows[2].record.id, before.id);
    EXPECT_EQ(d->LoginRows[2].record.password, before.password);
  }
  EXPECT_EQ(d->LoginRows[2].record.password, u"p|w");
  EXPECT_TRUE(d->LoginRows[2].selected);
  for (const ShownBox& b : ShownMessageBoxes())
    if (b.text.starts_with(u"Contains")) {
      EXPECT_EQ(b.caption, u"Information");
    }

  // Lock: seven characters refused, a different second entry refused, then
  // locked after the save question.
  ExpectMessageBox(u"Do you want to save now?", IDYES);
  ExpectInputQuery(u"8 characters over", true, u"1234567");
  ExpectMessageBox(u"The password is shorter than required.", IDOK);
  d->LockClick();
  ExpectInputQuery(u"8 characters over", true, u"12345678");
  ExpectInputQuery(u"Re enter", true, u"12345679");
  ExpectMessageBox(u"The password does not match.", IDOK);
  d->LockClick();
  ExpectInputQuery(u"8 characters over", true, u" 12345678 ");
  ExpectInputQuery(u"Re enter", true, u"12345678");
  ExpectMessageBox(u"Locked auto login.", IDOK);
  d->LockClick();
  EXPECT_TRUE(d->LoginRows.empty()) << "a locked store shows no rows";
  EXPECT_TRUE(d->Find(u"Button13")->Enabled);
  d->LoginMenuPopup();
  EXPECT_FALSE(d->Find(u"Addlogindata1")->Enabled);
  Tautologin stored;
  stored.Load();
  EXPECT_TRUE(stored.locked);
  EXPECT_EQ(stored.records.size(), 3u) << "the edits were saved first";

  ExpectInputQuery(u"Enter password.", true, u"wrong");
  ExpectMessageBox(u"Password does not match.", IDOK);
  d->UnlockClick();
  ExpectInputQuery(u"Enter password.", true, u"12345678");
  ExpectMessageBox(u"Unlocked auto login.", IDOK);
  d->UnlockClick();
  EXPECT_EQ(d->LoginRows.size(), 3u);

  ExpectMessageBox(u"reset to the initial state", IDYES);
  ExpectMessageBox(u"Do you want to reset really?", IDNO);
  d->ResetClick();
  EXPECT_EQ(d->LoginRows.size(), 3u);
  ExpectMessageBox(u"reset to the initial state", IDYES);
  ExpectMessageBox(u"Do you want to reset really?", IDYES);
  d->ResetClick();
  EXPECT_TRUE(d->LoginRows.empty());
  EXPECT_EQ(ResetMessageBoxes(), 0u);
}

// A file the store cannot read is never saved over: locking and unlocking
// say so, and only a reset (after both confirmations) replaces it.
TEST_F(OptionTest, AnUnreadableLoginFileIsReportedAndOnlyAResetReplacesIt) {
  ForceDirectoriesW(ParentFolder(Tautologin::DefaultFileName()));
  const std::string foreign = EncodeTextFile(AnsiToWide(EncryptString("a\tb\tc\t0\t0", "other")) + u"\r\n");
  auto file = [] {
    std::string bytes;
    ReadFileBytes(Tautologin::DefaultFileName(), &bytes);
    return bytes;
  };
  const std::string locked_foreign =
      EncodeTextFile(u"\x02" + AnsiToWide(EncryptString("12345678", Tautologin::PassA())) + u"\r\n" +
                     AnsiToWide(EncryptString("a\tb\tc\t0\t0", "other")) + u"\r\n");
  enum Act { kLock, kUnlock, kResetRefused, kReset, kSaveList };
  struct Row {
    Act act;
    const std::string* before;
  } rows[] = {{kLock, &foreign},         {kUnlock, &locked_foreign}, {kResetRefused, &foreign},
              {kReset, &locked_foreign}, {kSaveList, &foreign}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.act);
    ASSERT_TRUE(WriteFileBytes(Tautologin::DefaultFileName(), *r.before));
    auto d = Dialog();
    switch (r.act) {
      case kLock:
        ExpectInputQuery(u"8 characters over", true, u"12345678");
        ExpectInputQuery(u"Re enter", true, u"12345678");
        ExpectMessageBox(kLoginStoreNotSaved, IDOK);
        d->LockClick();
        break;
      case kUnlock:
        ExpectInputQuery(u"Enter password.", true, u"12345678");
        ExpectMessageBox(kLoginStoreNotSaved, IDOK);
        d->UnlockClick();
        break;
      case kResetRefused:
      case kReset:
        ExpectMessageBox(u"reset to the initial state", IDYES);
        ExpectMessageBox(u"Do you want to reset really?", r.act == kReset ? IDYES : IDNO);
        d->ResetClick();
        break;
      case kSaveList:
        // The list's edits (saved on OK) are not lost without a word, and
        // stay changed.
        d->LoginRows.push_back(TLoginRow{Tloginrec{u"n.test", u"nan", u"pw", false, false}, false});
        d->LoginDataChanged = true;
        ExpectMessageBox(kLoginStoreNotSaved, IDOK);
        d->SaveLoginList();
        EXPECT_TRUE(d->LoginDataChanged);
        break;
    }
    EXPECT_EQ(ResetMessageBoxes(), 0u);
    if (r.act == kReset) {
      EXPECT_EQ(DecodeTextFile(file()), u"") << "replaced by an empty, unlocked store";
      EXPECT_TRUE(d->Find(u"Button14")->Enabled);
    } else {
      EXPECT_EQ(file(), *r.before) << "left as it was";
    }
  }
}

TEST_F(OptionTest, LoginSortEditAndDelete) {
  Seed({{u"b.test", u"Zed", u"1", false, false}, {u"A.test", u"amy", u"2", false, false},
        {u"c.test", u"bob", u"3", false, false}});
  auto d = Dialog();
  auto sites = [&] {
    std::vector<std::u16string> out;
    for (auto& r : d->LoginRows) out.push_back(r.record.site + u"/" + r.record.id);
    return out;
  };
  d->LoginColumnClick(0);
  EXPECT_EQ(sites(), (std::vector<std::u16string>{u"A.test/amy", u"b.test/Zed", u"c.test/bob"}));
  d->LoginColumnClick(0);
  EXPECT_EQ(sites(), (std::vector<std::u16string>{u"c.test/bob", u"b.test/Zed", u"A.test/amy"}));
  d->LoginColumnClick(1);
  EXPECT_EQ(sites(), (std::vector<std::u16string>{u"A.test/amy", u"c.test/bob", u"b.test/Zed"}));
  // Edit keeps what the prompts were filled with unless changed.
  d->LoginRows[1].selected = true;
  ExpectInputQuery(u"domain name", true, u"c.test");
  ExpectInputQuery(u"Enter your ID.", true, u"bobby");
  ExpectInputQuery(u"Enter your password.", true, u"new");
  d->LoginEdit();
  EXPECT_EQ(d->LoginRows[1].record.id, u"bobby");
  EXPECT_EQ(d->LoginRows[1].record.password, u"new");
  // Deleting several rows asks first.
  d->LoginSelectAll();
  d->FocusedLogin = 0;
  ExpectMessageBox(u"", IDNO);
  d->LoginDelete();
  EXPECT_EQ(d->LoginRows.size(), 3u);
  d->LoginRows[2].selected = false;
  ExpectMessageBox(u"", IDYES);
  d->LoginDelete();
  ASSERT_EQ(d->LoginRows.size(), 1u);
  EXPECT_EQ(d->LoginRows[0].record.id, u"Zed");
  EXPECT_TRUE(d->LoginDataChanged);
  EXPECT_EQ(ShownMessageBoxes().back().caption, u"Confirm");
  EXPECT_EQ(ResetMessageBoxes(), 0u);
}

TEST_F(OptionTest, LoginImportUpdatesKnownRowsAndCountsNewOnes) {
  Seed({{u"bank.com", u"bob", u"old", false, false}});
  auto d = Dialog();
  ExpectMessageBox(u"add after remove all", IDNO);
  ExpectMessageBox(u"There are 1 newly added.", IDOK);
  d->HandleLoginDataAnswer(u"import_login_data",
                           u"BANK.COM\tbob\tnew\t0\nshop.test\tann\tpa\t1\nbad line\none\ttwo\tthree\nx\ty\tz\t1\textra");
  ASSERT_EQ(d->LoginRows.size(), 2u);
  EXPECT_EQ(d->LoginRows[0].record.password, u"new");
  EXPECT_EQ(d->LoginRows[0].record.site, u"bank.com");
  EXPECT_TRUE(d->LoginRows[1].record.is_default);
  EXPECT_TRUE(d->LoginDataChanged);
  ExpectMessageBox(u"add after remove all", IDYES);
  ExpectMessageBox(u"There are 1 newly added.", IDOK);
  d->HandleLoginDataAnswer(u"import_login_data", u"bank.com\tbob\tnew\t0");
  EXPECT_EQ(d->LoginRows.size(), 1u);
  EXPECT_EQ(ResetMessageBoxes(), 0u);
}

// The imported columns as the page gave them: all but the last went through
// the ANSI code page.
TEST_F(OptionTest, LoginImportKeepsTheColumnsText) {
  Seed({});
  auto d = Dialog();
  ExpectMessageBox(u"add after remove all", IDNO);
  ExpectMessageBox(u"There are 1 newly added.", IDOK);
  d->HandleLoginDataAnswer(u"import_login_data", u"\u4f8b.test\t\u4e2d\tp\u4e2d\t1");
  ASSERT_EQ(d->LoginRows.size(), 1u);
  EXPECT_EQ(d->LoginRows[0].record.site, u"\u4f8b.test");
  EXPECT_EQ(d->LoginRows[0].record.id, u"\u4e2d");
  EXPECT_EQ(d->LoginRows[0].record.password, u"p\u4e2d");
  EXPECT_EQ(ResetMessageBoxes(), 0u);
}

TEST_F(OptionTest, GestureAndShortcutListsMoveStoreAndKeepTheirMenus) {
  TSimpleConfig& c = Form().Config();
  c.c_hotkeydata = u"msg_back\u0001Ctrl+B\u0001\nmsg_newtabopen\u0001Alt+N\u0001http://x.test/\nmsg_close\u0001F9\u0001";
  Form().ApplySettings();
  auto d = Dialog();
  d->GestureDefinitions = u"L:msg_back\r\nLR:msg_newtabopen\r\nU:";
  d->GestureValues = u"lr:http://n.test/\r\nLR:http://later.test/";  // as the gesture object reads them
  d->LoadGestureList();
  d->LoadShortcutList();
  ASSERT_EQ(d->ShortcutRows.size(), 3u);
  ASSERT_EQ(d->GestureRows.size(), 3u);
  EXPECT_EQ(d->GestureCommand->Controls().size(), 64u);
  // Gesture rows: the argument edit follows the command.
  d->SelectGestureRow(1);
  EXPECT_TRUE(d->GestureArgument->Enabled);
  EXPECT_EQ(d->GestureArgument->Caption, u"http://n.test/");
  d->SelectGestureRow(0);
  EXPECT_FALSE(d->GestureArgument->Enabled);
  d->GestureCommand->Tag = 4;  // msg_open_current
  d->CommandChange(true);
  EXPECT_EQ(d->GestureArgument->Caption.find(u"{word}"), std::u16string::npos);
  EXPECT_TRUE(d->GestureArgument->Caption.ends_with(u"&fr=gtab"));
  d->GestureArgument->Caption = u"http://o.test/";
  d->GestureApply();
  d->StoreGestureList();
  EXPECT_EQ(c.c_gesture_data2, u"L:msg_open_current\r\nLR:msg_newtabopen");
  EXPECT_EQ(c.c_gesture_data_value2, u"L:http://o.test/\r\nLR:http://n.test/");
  // Delete with no row selected does nothing; the gesture menu stays enabled.
  for (auto& r : d->GestureRows) r.selected = false;
  d->GestureDelete();
  EXPECT_EQ(d->GestureRows.size(), 3u);
  EXPECT_TRUE(d->Find(u"Delete3")->Enabled);

  // Shortcut moves stay within the list.
  d->ShortcutMenuPopup();
  EXPECT_FALSE(d->Find(u"Delete2")->Enabled);
  d->SelectShortcutRow(2);
  d->ShortcutMenuPopup();
  EXPECT_TRUE(d->Find(u"MoveDown1")->Enabled);
  EXPECT_TRUE(d->ShortcutApplyButton->Enabled);
  EXPECT_EQ(d->HotKey->Caption, u"F9");
  d->ShortcutMove(1);
  EXPECT_EQ(d->ShortcutRows[2].record.command, u"msg_close");
  EXPECT_TRUE(d->ShortcutRows[2].selected);
  d->SelectShortcutRow(0);
  d->ShortcutMove(-1);
  EXPECT_EQ(d->ShortcutRows[0].record.command, u"msg_back");
  d->ShortcutMove(1);
  EXPECT_EQ(d->ShortcutRows[1].record.command, u"msg_back");
  EXPECT_TRUE(d->ShortcutRows[1].selected);
  // Add with the drop-down's command and the hot key.
  d->ShortcutCommand->Tag = 7;  // msg_refresh
  d->CommandChange(false);
  d->HotKey->Caption = u"Ctrl+Alt+K";
  d->ShortcutAdd();
  EXPECT_EQ(d->ShortcutRows.back().record.shortcut, TextToShortCut(u"Ctrl+Alt+K"));
  // The list's keys: Alt+Up and Alt+Down move the row, Del deletes it.
  for (auto& r : d->ShortcutRows) r.selected = false;
  d->ListKeyDown(2, VK_DELETE, false, false);
  EXPECT_EQ(d->ShortcutRows.size(), 4u) << "nothing selected: nothing happens";
  d->SelectShortcutRow(3);
  d->ListKeyDown(2, VK_UP, false, true);
  EXPECT_TRUE(d->ShortcutRows[2].selected);
  d->ListKeyDown(2, VK_DOWN, false, true);
  d->ListKeyDown(2, VK_DELETE, false, false);
  d->StoreShortcutList();
  EXPECT_EQ(c.c_hotkeydata,
            u"msg_newtabopen\u0001Alt+N\u0001http://x.test/\nmsg_back\u0001Ctrl+B\u0001\nmsg_close\u0001F9\u0001");
}

// An argument typed or pasted into the argument edit may hold the stored
// forms' separators (U+0001 and LF between shortcut fields and records, CR
// or LF between gesture lines) or a zero, which ends a stored text: each row
// reads back, through the settings' save and load, as one row with its own
// argument, without those characters (the others are kept).
TEST_F(OptionTest, ArgumentsWithTheStoredFormsSeparatorsReadBackAsTheirOwnRows) {
  using namespace std::string_literals;
  struct Case {
    const char* name;
    std::u16string typed;  // into the first row's argument
    std::u16string gesture, shortcut;  // what reads back
  } cases[] = {
      {"field separator", u"http://a.test/\x01" u"b", u"http://a.test/\x01" u"b", u"http://a.test/b"},
      {"line feed", u"http://a.test/\nb", u"http://a.test/b", u"http://a.test/b"},
      {"carriage return", u"http://a.test/\rb", u"http://a.test/b", u"http://a.test/\rb"},
      {"a line naming another row", u"http://a.test/\r\nR:http://evil.test/\nmsg_close\x01" u"F9\x01",
       u"http://a.test/R:http://evil.test/msg_close\x01" u"F9\x01", u"http://a.test/\rR:http://evil.test/msg_closeF9"},
      {"zero", u"http://a.test/\0b"s, u"http://a.test/b", u"http://a.test/b"},
  };
  // Each case in its own call, so that a failed ASSERT ends only its case.
  auto check = [&](const Case& k) {
    TSimpleConfig& c = Form().Config();
    c.c_hotkeydata.clear();
    Form().ApplySettings();
    auto d = Dialog();
    d->GestureDefinitions = u"L:msg_newtabopen\r\nR:msg_newtabopen";
    d->GestureValues = u"R:http://r.test/";
    d->LoadGestureList();
    d->LoadShortcutList();
    ASSERT_EQ(d->GestureRows.size(), 2u);
    d->SelectGestureRow(0);
    d->GestureArgument->Caption = k.typed;
    d->GestureApply();
    for (const char16_t* key : {u"Ctrl+K", u"Ctrl+L"}) {
      d->ShortcutCommand->Tag = 3;  // msg_newtabopen
      d->CommandChange(false);
      d->ShortcutArgument->Caption = key == std::u16string(u"Ctrl+K") ? k.typed : u"http://l.test/";
      d->HotKey->Caption = key;
      d->ShortcutAdd();
    }
    d->StoreGestureList();
    d->StoreShortcutList();
    c.Save();
    TSimpleConfig read;
    read.Load();

    std::vector<Tgesturerec> gestures = ParseGestureDefinitions(read.c_gesture_data2, read.c_gesture_data_value2);
    ASSERT_EQ(gestures.size(), 2u);
    EXPECT_EQ(gestures[0].value, k.gesture);
    EXPECT_EQ(gestures[1].value, u"http://r.test/");
    Tsitewarden shortcuts(&read);
    shortcuts.LoadShortcuts();
    ASSERT_EQ(shortcuts.Shortcuts.size(), 2u);
    EXPECT_EQ(shortcuts.Shortcuts[0].argument, k.shortcut);
    EXPECT_EQ(shortcuts.Shortcuts[0].shortcut, TextToShortCut(u"Ctrl+K"));
    EXPECT_EQ(shortcuts.Shortcuts[1].argument, u"http://l.test/");
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    check(k);
  }

  // A shortcut text holding them (set by a caller: the hot-key field makes
  // menu forms) names no key and keeps its record and the next one.
  auto d = Dialog();
  d->ShortcutRows.clear();
  for (std::u16string key : {u"Ctrl+\x01K"s, u"Ctrl+\nK"s, u"Ctrl+\0K"s, u"Ctrl+L"s}) {
    d->HotKey->Caption = key;
    d->ShortcutAdd();
  }
  d->StoreShortcutList();
  Form().Config().Save();
  TSimpleConfig read;
  read.Load();
  Tsitewarden shortcuts(&read);
  shortcuts.LoadShortcuts();
  ASSERT_EQ(shortcuts.Shortcuts.size(), 4u);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(shortcuts.Shortcuts[i].shortcut_text, u"Ctrl+ K");
    EXPECT_EQ(shortcuts.Shortcuts[i].shortcut, 0);
  }
  EXPECT_EQ(shortcuts.Shortcuts[3].shortcut, TextToShortCut(u"Ctrl+L"));
}

// The list calls at the ends of an int: a move step and a command index
// beyond the drop-down's entries stay within the list and the command table.
// Run in a child, where an overflow or a read past the table ends only its
// case.
TEST_F(OptionTest, ListCallsAtTheEndsOfAnIntStayWithinTheirLists) {
  struct Case {
    const char* name;
    std::function<void(Tfrmoption&)> act;
    std::function<bool(Tfrmoption&)> kept;
  } cases[] = {
      {"gesture moved down by INT32_MAX",
       [](Tfrmoption& d) {
         d.SelectGestureRow(1);
         d.GestureMove(INT32_MAX);
       },
       [](Tfrmoption& d) { return d.GestureRows.back().stroke == u"LR" && d.GestureRows.back().selected; }},
      {"shortcut moved up by INT32_MIN",
       [](Tfrmoption& d) {
         d.SelectShortcutRow(1);
         d.ShortcutMove(INT32_MIN);
       },
       [](Tfrmoption& d) { return d.ShortcutRows[0].record.command == u"msg_close" && d.ShortcutRows[0].selected; }},
      {"shortcut moved down by INT32_MAX",
       [](Tfrmoption& d) {
         d.SelectShortcutRow(1);
         d.ShortcutMove(INT32_MAX);
       },
       [](Tfrmoption& d) { return d.ShortcutRows[2].record.command == u"msg_close"; }},
      {"gesture command past the table",
       [](Tfrmoption& d) {
         d.SelectGestureRow(0);
         d.GestureCommand->Tag = 64;
         d.GestureApply();
       },
       [](Tfrmoption& d) { return d.GestureRows[0].command == u"msg_back"; }},
      {"gesture command at INT32_MAX",
       [](Tfrmoption& d) {
         d.SelectGestureRow(0);
         d.GestureCommand->Tag = INT32_MAX;
         d.GestureApply();
       },
       [](Tfrmoption& d) { return d.GestureRows[0].command == u"msg_back"; }},
  };
  Form().Config().c_hotkeydata = u"msg_back\u0001Ctrl+B\u0001\nmsg_close\u0001F9\u0001\nmsg_stop\u0001F8\u0001";
  Form().ApplySettings();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EXIT(
        {
          auto d = Dialog();
          d->GestureDefinitions = u"L:msg_back\r\nLR:msg_newtabopen\r\nU:msg_stop";
          d->LoadGestureList();
          d->LoadShortcutList();
          k.act(*d);
          std::_Exit(k.kept(*d) ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
}

TEST_F(OptionTest, OptionEntryShowsTheDialogAndLoginAnswersReachIt) {
  TPluginTestForm& f = Form();
  Seed({});
  f.Config().c_showstatusbar = true;
  size_t rows = 0;
  ExpectModalForm(u"Options", [&](TForm& form) {
    auto& d = dynamic_cast<Tfrmoption&>(form);
    EXPECT_EQ(f.OptionsDialog, &d);
    EXPECT_TRUE(d.Sheet(5)->Visible);
    EXPECT_EQ(d.Caption, f.ProductTitle + u" " + f.OptionsWord);
    ExpectMessageBox(u"add after remove all", IDNO);
    ExpectMessageBox(u"There are 2 newly added.", IDOK);
    f.Channel().HandleExtensionAnswer(u"import_login_data:a.test\tann\tpa\t1\nb.test\tbob\tpb\t0");
    Run(20);
    rows = d.LoginRows.size();
    d.Find(u"c_showstatusbar")->Checked = false;
    d.Ok->Click();
  });
  f.MenuItem(u"TBItem20")->Click();
  EXPECT_EQ(rows, 2u);
  EXPECT_EQ(f.OptionsDialog, nullptr);
  EXPECT_FALSE(f.Config().c_showstatusbar);
  Tautologin stored;
  stored.Load();
  EXPECT_EQ(stored.records.size(), 2u) << "the changed list is saved on OK";
  // Without an open dialog the answer is dropped.
  f.Channel().HandleExtensionAnswer(u"import_login_data:c.test\tcy\tpc\t0");
  Run(20);
  EXPECT_EQ(ResetMessageBoxes(), 0u);
}

TEST_F(OptionTest, GestureEditorAddsOnlyNewStrokes) {
  TPluginTestForm& f = Form();
  auto d = Dialog();
  d->LoadGestureList();
  ASSERT_EQ(d->GestureRows.size(), 7u);
  std::u16string label;
  ExpectModalForm(u"Mouse gesture, Add", [&](TForm& form) {
    auto& e = dynamic_cast<Tfrmgesture&>(form);
    EXPECT_TRUE(e.Ok->Visible);
    // Down then right: the close-tab stroke of the table.
    e.RightButtonDown(POINT{100, 100});
    e.MouseMove(POINT{100, 160});
    e.MouseMove(POINT{160, 160});
    EXPECT_EQ(e.Caption, u"DR (Down,Right) => " + f.CommandCaption(u"msg_closecurrenttab"));
    e.ButtonUp();
    label = e.Label->Caption;
    EXPECT_EQ(e.Caption, u"Mouse gesture, Add") << "the title comes back";
    ExpectMessageBox(u"Already exists.", IDOK);
    e.Ok->Click();
    EXPECT_EQ(e.ModalResult, 0);
    e.RightButtonDown(POINT{200, 200});
    e.MouseMove(POINT{200, 140});
    e.MouseMove(POINT{140, 140});
    e.ButtonUp();
    EXPECT_EQ(e.Label->Caption, u"\u2191\u2190 (UL)\r\nUp,Left");
    e.Ok->Click();
  });
  d->GestureAddClick();
  EXPECT_EQ(label, u"\u2193\u2192 (DR) => " + f.CommandCaption(u"msg_closecurrenttab") + u"\r\nDown,Right");
  ASSERT_EQ(d->GestureRows.size(), 8u);
  EXPECT_EQ(d->GestureRows.back().stroke, u"UL");
  EXPECT_EQ(d->GestureRows.back().command, u"conf_none");
  EXPECT_TRUE(d->GestureRows.back().selected);
  // The preview has no OK; with nothing drawn Esc closes it.
  ExpectModalForm(u"Preview", [&](TForm& form) {
    auto& e = dynamic_cast<Tfrmgesture&>(form);
    EXPECT_FALSE(e.Ok->Visible);
    e.KeyDown(VK_ESCAPE);
  });
  d->GesturePreviewClick();
  EXPECT_EQ(ResetMessageBoxes(), 0u);
}

TEST_F(OptionTest, ClosingPutsTheGestureObjectBackToTheSettings) {
  TPluginTestForm& f = Form();
  f.Config().c_gesture_data2 = u"L:msg_back";
  f.Config().c_gesture_strokewidth = 7;
  f.Gesture().Definitions = u"L:msg_back";
  f.Gesture().LoadDefinitions();
  ExpectModalForm(u"Options", [&](TForm& form) {
    auto& d = dynamic_cast<Tfrmoption&>(form);
    EXPECT_EQ(d.GestureRows.size(), 1u);
    d.ShowPage(8);
    ExpectPopupMenu([](TControl& menu) { ClickPopupEntry(menu, u"Setcurrenttabtodefault1"); });
    d.DefaultButton->Click();
    EXPECT_EQ(d.GestureRows.size(), 7u);
    EXPECT_EQ(f.Gesture().Records.size(), 7u) << "the object takes the defaults at once";
    EXPECT_EQ(f.Gesture().StrokeWidth, 2);
    d.Cancel->Click();
  });
  f.ShowOptions(-1);
  EXPECT_EQ(f.Gesture().Records.size(), 1u) << "cancelled: back to the settings";
  EXPECT_EQ(f.Gesture().StrokeWidth, 7);
  EXPECT_EQ(f.Config().c_gesture_data2, u"L:msg_back");
}

}  // namespace
}  // namespace cv
