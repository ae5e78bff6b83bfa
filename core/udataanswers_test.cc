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
#include "platform/win/dialogs.h"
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

TEST_F(DataAnswerTest, ImportRefusedOrCancelledSendsNothing) {
  TPluginTestForm& f = Form();
  ExpectModalForm(u"Import program data", [&](TForm& form) {
    form.Find(u"Memo1")->Caption = u"{\"registry\":1}";
    form.Find(u"BitBtn1")->Click();
  });
  ExpectMessageBox(u"All current data will be overwritten", IDYES);
  std::vector<std::u16string> errors;
  SetUnexpectedBoxHandler([&](const ShownBox& box) {
    errors.push_back(box.caption);
    return IDOK;
  });
  sent_.clear();
  f.MenuItem(u"TBXItem33")->OnClick(nullptr);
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

}  // namespace
}  // namespace cv
