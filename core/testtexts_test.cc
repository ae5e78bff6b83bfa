#include "core/testtexts.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/tabformfixture.h"
#include "core/uconfig.h"
#include "core/uoption.h"
#include "platform/win/forms.h"
#include "platform/win/paths.h"
#include "platform/win/text.h"

namespace cv {
namespace {

using namespace win;

TEST(LanguageTest, OptionMembersAreReadAsMessageTexts) {
  std::unique_ptr<Json::Value> options =
      ParseMessages(R"({"a":"x\\ny \\\"q\\\"","n":5,"t":true,"z":null,"l":[1],"o":{"message":"m"}})");
  ASSERT_TRUE(options);
  EXPECT_EQ(ReadOptionMember("a", *options), u"x\r\ny \"q\"");
  EXPECT_EQ(ReadOptionMember("n", *options), u"5") << "a number read as text";
  EXPECT_EQ(ReadOptionMember("t", *options), u"true") << "a truth value read as text";
  EXPECT_EQ(ReadOptionMember("z", *options), u"");
  EXPECT_EQ(ReadOptionMember("l", *options), u"");
  EXPECT_EQ(ReadOptionMember("o", *options), u"") << "read directly, not through its message";
  EXPECT_EQ(ReadOptionMember("absent", *options), u"");
  EXPECT_EQ(ReadOptionMember("a", Json::Value("text")), u"") << "no object";
}

TEST(LanguageTest, FolderAndDisplayNames) {
  struct Row {
    std::u16string code, folder, shown;
  } rows[] = {
      {u"de", u"de", u"German (de)"},
      {u"zh-TW", u"zh_TW", u"zh-TW"},
      {u"zh_TW", u"zh_TW", u"Chinese Traditional (zh_TW)"},
      {u"DE", u"DE", u"German (DE)"},
      {u"xx", u"xx", u"xx"},
      {u"", u"en", u""},
      {u"..\\..\\evil", u"en", u"..\\..\\evil"},
      {u"de/../x", u"en", u"de/../x"},
      {u"d e", u"d e", u"d e"},
      {u"es-419", u"es_419", u"es-419"},
      {u"..", u"en", u".."},
      {u". .", u"en", u". ."},
      {u"a..b", u"a..b", u"a..b"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(WideToUtf8(r.code));
    EXPECT_EQ(LanguageFolder(r.code), r.folder);
    EXPECT_EQ(LanguageDisplayName(r.code), r.shown);
  }
}

// An extension folder C:\ext\ with the core in C:\ext\core\ and message
// files written per case.
class LocalisationTest : public TabFormFixture {
 protected:
  void SetUp() override {
    TabFormFixture::SetUp();
    SetProcessMessages(nullptr);
  }
  void TearDown() override {
    SetProcessMessages(nullptr);
    TabFormFixture::TearDown();
  }
  void Messages(const std::u16string& folder, const std::string& json) {
    std::u16string dir = u"C:\\ext\\_locales\\" + folder;
    ForceDirectoriesW(dir);
    WriteFileBytes(dir + u"\\messages.json", json);
  }
  static std::string Entry(const std::string& key, const std::string& text) {
    return "\"" + key + "\": {\"message\": \"" + text + "\"}";
  }
  void Load(TPluginTestForm& form) { form.SetRootDir(u"C:\\ext\\core"); }
  // Opens the options dialog once; look sees it, then it is cancelled.
  void LookAtOptions(TPluginTestForm& form, const std::function<void(TForm&)>& look) {
    int shown = 0;
    ExpectModalForm(u"Options", [&](TForm& dialog) {
      ++shown;
      look(dialog);
      dialog.ModalResult = IDCANCEL;
    });
    form.ShowOptions(-1);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(ResetModalForms(), 0u);
  }
  std::u16string Caption(TPluginTestForm& form, const char16_t* name) { return form.MenuItem(name)->Caption; }
};

TEST_F(LocalisationTest, TheLanguagesFileIsFoundReadAndAppliedOrLeftAlone) {
  Messages(u"en", "{" + Entry("ext_name", "Corvessa EN") + "," + Entry("msg_newtabopen", "New tab") + "}");
  Messages(u"de", "{" + Entry("ext_name", "Corvessa DE") + "," + Entry("msg_newtabopen", "Neuer Tab") + "," +
                      Entry("msg_option", "Optionen") + "," + Entry("msg_back", "") + "," +
                      Entry("msg_areyousure", "Sicher?\\\\nWirklich \\\\\\\"ja\\\\\\\"") + "}");
  Messages(u"zh_TW", "{" + Entry("ext_name", "Corvessa TW") + "}");
  ForceDirectoriesW(u"C:\\evil");
  WriteFileBytes(u"C:\\evil\\messages.json", "{" + Entry("ext_name", "EVIL") + "}");
  struct Row {
    std::u16string user, browser;
    std::u16string ui, title;
  } rows[] = {
      {u"", u"zh-TW", u"zh_TW", u"Corvessa TW"},
      {u"", u"pt-BR", u"en", u"Corvessa EN"},
      {u"xx", u"", u"en", u"Corvessa EN"},
      {u"..\\..\\evil", u"", u"en", u"Corvessa EN"},
      {u"de", u"zh-TW", u"de", u"Corvessa DE"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(WideToUtf8(r.user + u"/" + r.browser));
    SetProcessMessages(nullptr);
    form_.reset();
    TPluginTestForm& f = Form();
    f.Config().WriteString(u"c_userlanguage", r.user);
    f.Config().BrowserLanguage = r.browser;
    Load(f);
    EXPECT_EQ(f.Config().UiLanguage, r.ui);
    EXPECT_EQ(f.ProductTitle, r.title);
  }
  TPluginTestForm& f = Form();  // German
  EXPECT_EQ(Caption(f, u"TBItem6"), u"Neuer Tab");
  EXPECT_EQ(Caption(f, u"TBXItem27"), u"Neuer Tab");
  EXPECT_EQ(Caption(f, u"TBItem20"), u"Corvessa DE Optionen");
  EXPECT_EQ(Caption(f, u"TBSubmenuItem1"), u"Back");  // an empty message keeps the designed caption
  EXPECT_EQ(f.ConfirmText, u"Sicher?\r\nWirklich \"ja\"");
  EXPECT_EQ(f.LocalizedOr(u"msg_toomanytabs"), u"There are too many tabs. The maximum allowed count is %s.");
  EXPECT_EQ(f.LocalizedOr(u"msg_smoothscroll").find(u"faster. \r\nBut"), 73u);  // defaults unescape too
}

// The extension folder is the root's parent; a root at a drive's top is its
// own extension folder and keeps the backslash.
TEST_F(LocalisationTest, TheExtensionFolderIsTheRootsParent) {
  struct Row {
    const char16_t* root;
    const char16_t* root_dir;
    const char16_t* extension;
  } rows[] = {
      {u"C:\\ext\\core", u"C:\\ext\\core\\", u"C:\\ext\\"},
      {u"C:\\ext\\core\\", u"C:\\ext\\core\\", u"C:\\ext\\"},
      {u"C:\\core", u"C:\\core\\", u"C:\\"},
      {u"C:\\", u"C:\\", u"C:\\"},
  };
  TPluginTestForm& f = Form();
  EXPECT_EQ(f.GetExtensionDir(), u"");  // no root yet: no language files looked for
  for (const Row& r : rows) {
    SCOPED_TRACE(WideToUtf8(r.root));
    f.SetRootDir(r.root);
    EXPECT_EQ(f.GetRootDir(), r.root_dir);
    EXPECT_EQ(f.GetExtensionDir(), r.extension);
  }
}

TEST_F(LocalisationTest, BrokenHugeOrMissingFilesLeaveTheBuiltInTexts) {
  TPluginTestForm& f = Form();
  Load(f);  // no _locales at all
  EXPECT_EQ(ProcessMessages(), nullptr);
  EXPECT_EQ(f.Config().UiLanguage, u"");
  EXPECT_EQ(Caption(f, u"TBItem20"), u"Option");  // nothing applied

  for (const std::string& bytes :
       {std::string("{\"ext_name\": {\"message\": \"X\""), std::string("[1,2]"), std::string(100, '['),
        "{" + Entry("ext_name", "Big") + ",\"pad\":\"" + std::string(kMaxMessagesFileSize, 'p') + "\"}"}) {
    SCOPED_TRACE(bytes.substr(0, 20));
    SetProcessMessages(nullptr);
    Messages(u"en", bytes);
    Load(f);
    EXPECT_EQ(ProcessMessages(), nullptr);
    EXPECT_EQ(f.Config().UiLanguage, u"en");
    EXPECT_FALSE(f.Localize(u"ext_name"));
    EXPECT_EQ(f.ProductTitle, u"Corvessa");
    EXPECT_EQ(Caption(f, u"TBItem20"), u"Corvessa Options");
  }
}

// The Menu popup captions its entries in the extension's language as it
// opens; "Close" only while it is shown there.
TEST_F(LocalisationTest, TheMenuPopupLocalisesItsEntries) {
  Messages(u"en", "{" + Entry("msg_textsize", "Schrift") + "," + Entry("msg_largest", "Riesig") + "," +
                      Entry("msg_printsetup", "Drucken") + "," + Entry("msg_default", "Standard") + "," +
                      Entry("msg_close", "Zu") + "," + Entry("msg_help", "Hilfe") + "}");
  TPluginTestForm& f = Form();
  Load(f);
  f.TBSubmenuItem2Popup();
  struct Row {
    const char16_t* name;
    const char16_t* caption;
  } rows[] = {{u"TBSubmenuItem4", u"Schrift"}, {u"TBItem11", u"Riesig"},    {u"TBXItem35", u"Drucken"},
              {u"TBXSubmenuItem10", u"Drucken"}, {u"TBXItem60", u"IE (Standard)"}, {u"TBXItem47", u"Hilfe"},
              {u"TBXItem71", u"Close"},           {u"TBItem12", u"Larger"}};
  for (const Row& r : rows) EXPECT_EQ(Caption(f, r.name), r.caption) << WideToUtf8(r.name);
  f.MenuItem(u"TBXItem71")->Visible = true;
  f.TBSubmenuItem2Popup();
  EXPECT_EQ(Caption(f, u"TBXItem71"), u"Zu");
}

TEST_F(LocalisationTest, ChoosingALanguageRecaptionsEveryOpenForm) {
  Messages(u"en", "{" + Entry("msg_newtabopen", "New tab") + "}");
  Messages(u"de", "{" + Entry("msg_newtabopen", "Neuer Tab") + "," + Entry("msg_addfavorite", "Favorit") + "}");
  Messages(u"xx", "{" + Entry("msg_newtabopen", "XX tab") + "}");
  TPluginTestForm& f = Form();
  Load(f);
  auto favorites_add_caption = [&] {
    std::u16string shown;
    ExpectPopupMenu([&](TControl& menu) { shown = menu.Controls()[0]->Caption; });
    f.TBXItem13Click();
    ResetPopupMenus();
    return shown;
  };
  EXPECT_EQ(favorites_add_caption(), u"Add Favorites");
  TPluginTestForm other(panel_, false);
  Load(other);
  EXPECT_EQ(Caption(other, u"TBItem6"), u"New tab");
  f.LanguageMenuPopup();
  TControl* menu = f.MenuItem(u"TBXSubmenuItem13");
  ASSERT_EQ(menu->Controls().size(), 6u);
  std::vector<std::u16string> shown;
  for (size_t i = 3; i < 6; ++i) shown.push_back(menu->Controls()[i]->Caption);
  EXPECT_EQ(shown, (std::vector<std::u16string>{u"German (de)", u"English (en)", u"xx"}));
  EXPECT_TRUE(menu->Controls()[4]->Checked);
  EXPECT_TRUE(f.MenuItem(u"TBXItem61")->Checked);
  menu->Controls()[3]->Click();
  EXPECT_EQ(f.Config().ReadString(u"c_userlanguage", u"?"), u"de");
  EXPECT_EQ(Caption(f, u"TBItem6"), u"Neuer Tab");
  EXPECT_EQ(Caption(other, u"TBItem6"), u"Neuer Tab");
  EXPECT_EQ(favorites_add_caption(), u"Favorit");  // the built menu is rebuilt in the new language
  f.LanguageMenuPopup();  // rebuilt, not added to
  ASSERT_EQ(menu->Controls().size(), 6u);
  EXPECT_TRUE(menu->Controls()[3]->Checked);
  EXPECT_FALSE(f.MenuItem(u"TBXItem61")->Checked);
  menu->Controls()[5]->Click();
  EXPECT_EQ(Caption(other, u"TBItem6"), u"XX tab");
  f.MenuItem(u"TBXItem61")->OnClick = [&](TControl* c) { f.LanguageItemClick(c); };
  f.MenuItem(u"TBXItem61")->Click();
  EXPECT_EQ(f.Config().ReadString(u"c_userlanguage", u"?"), u"");
  EXPECT_EQ(Caption(other, u"TBItem6"), u"New tab");  // the browser's language, else English
}

// A folder that is no code of the table is chosen by its whole name: the
// code in parentheses is taken only from a caption the table made.
TEST_F(LocalisationTest, ALanguageFolderIsChosenByItsOwnName) {
  Messages(u"en", "{" + Entry("msg_newtabopen", "New tab") + "}");
  Messages(u"pt(br)", "{" + Entry("msg_newtabopen", "Nova aba") + "}");
  Messages(u"ko", "{" + Entry("msg_newtabopen", "KO") + "}");
  TPluginTestForm& f = Form();
  Load(f);
  f.LanguageMenuPopup();
  TControl* menu = f.MenuItem(u"TBXSubmenuItem13");
  ASSERT_EQ(menu->Controls().size(), 6u);
  struct Row {
    size_t entry;
    const char16_t* caption;
    const char16_t* code;
    const char16_t* shown;
  } rows[] = {
      {4, u"Korean (ko)", u"ko", u"KO"},
      {5, u"pt(br)", u"pt(br)", u"Nova aba"},
      {3, u"English (en)", u"en", u"New tab"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(WideToUtf8(r.caption));
    TControl* item = menu->Controls()[r.entry].get();
    ASSERT_EQ(item->Caption, r.caption);
    item->Click();
    EXPECT_EQ(f.Config().ReadString(u"c_userlanguage", u"?"), r.code);
    EXPECT_EQ(Caption(f, u"TBItem6"), r.shown);
  }
}

// The options dialog takes the texts of its groups, list columns and the
// site-safety switches too.
TEST_F(LocalisationTest, OptionsDialogGroupsAndLoginColumnsTakeTheirTexts) {
  Messages(u"en", "{" + Entry("msg_tabbar", "Tabs") + "," + Entry("msg_screenshot", "Shot") + "," +
                      Entry("msg_site", "Seite") + "," + Entry("msg_id", "Kennung") + "," +
                      Entry("msg_disablerunactivex", "ActiveX aus") + "," + Entry("msg_disablejava", "Java aus") +
                      "," + Entry("msg_enableimage", "Bilder laden") + "," + Entry("msg_disablescript", "") + "}");
  TPluginTestForm& f = Form();
  f.FormShow();
  Load(f);
  LookAtOptions(f, [&](TForm& form) {
    for (auto [name, text] : {std::pair{u"TntGroupBox2", u"Tabs"}, {u"TntGroupBox1", u"Shot"}}) {
      TControl* group = form.Find(name);
      ASSERT_NE(group, nullptr) << WideToUtf8(name);
      EXPECT_EQ(group->Caption, text);
    }
    TControl* list = form.Find(u"ListView3");
    ASSERT_EQ(list->Controls().size(), 2u);
    EXPECT_EQ(list->Controls()[0]->Caption, u"Seite");
    EXPECT_EQ(list->Controls()[1]->Caption, u"Kennung");
    EXPECT_EQ(list->Controls()[1]->Width, 200);
    TControl* switches = form.Find(u"TntCheckListBox2");
    ASSERT_EQ(switches->Controls().size(), 5u);
    std::vector<std::u16string> rows;
    for (const auto& row : switches->Controls()) rows.push_back(row->Caption);
    EXPECT_EQ(rows, (std::vector<std::u16string>{u"ActiveX aus", u"Disable ActiveX download", u"Java aus",
                                                 u"Disable script", u"Bilder laden"}));
  });
}

// The options dialog's own captions: the companion auto-login switch, the
// command lists by the tab form's captions, the green rendering-mode label
// and the explanations of the "Enhance!!" sub-pages.
TEST_F(LocalisationTest, OptionsDialogExplainsItsEnhancePagesAndNamesCommandsLikeTheTabForm) {
  Messages(u"en", "{" + Entry("msg_autologin_quillmoss", "Quillmoss-Anmeldung") + "," + Entry("msg_back", "Zurück") +
                      "," + Entry("msg_openstandalone", "Allein") + "}");
  TPluginTestForm& f = Form();
  f.FormShow();
  Load(f);
  LookAtOptions(f, [&](TForm& form) {
    auto& d = static_cast<Tfrmoption&>(form);
    EXPECT_EQ(d.Find(u"c_autologin_quillmoss")->Caption, u"Quillmoss-Anmeldung");
    EXPECT_EQ(d.CommandCaption(u"msg_back"), u"Zurück");
    EXPECT_EQ(d.CommandCaption(u"msg_openstandalone_1"), u"Allein (Cookies Sync)");
    EXPECT_EQ(d.GestureCommand->Controls()[1]->Caption, u"Zurück");
    EXPECT_EQ(d.Find(u"lblrendering")->FontColor, RGB(0, 128, 0));
    struct Row {
      const char16_t* sheet;
      size_t labels;  // explanation labels besides those naming a control
    } rows[] = {{u"TntTabSheet15", 1}, {u"TntTabSheet16", 2}, {u"TntTabSheet17", 2}};
    for (const Row& r : rows) {
      SCOPED_TRACE(WideToUtf8(r.sheet));
      size_t labels = 0;
      for (const auto& c : d.Find(r.sheet)->Controls())
        if (c->Kind() == u"Label" && c->Name() != u"lblconnections" && !c->Caption.empty()) ++labels;
      EXPECT_EQ(labels, r.labels);
    }
  });
}

TEST_F(LocalisationTest, CommandCaptionsNeverTakeNamesAsFormats) {
  TPluginTestForm& f = Form();
  f.Config().WriteString(u"c_externalname", u"My %s %d prog");
  EXPECT_EQ(f.CommandCaption(u"msg_openexternal_1"), u"msg_openexternal_1");
  EXPECT_EQ(f.CommandCaption(u"msg_openstandalone_1"), u"msg_openstandalone_1");
  EXPECT_EQ(f.CommandCaption(u""), u"conf_none");
  Messages(u"en", "{" + Entry("msg_openexternal", "Open in %s") + "," + Entry("msg_openstandalone", "Alone") +
                      "," + Entry("conf_none", "(none)") + "," + Entry("msg_back", "Zurueck") + "}");
  Load(f);
  EXPECT_EQ(f.CommandCaption(u"msg_openexternal_1"), u"Open in My %s %d prog");
  EXPECT_EQ(f.CommandCaption(u"msg_openexternal_2"), u"Open in Program 2");
  EXPECT_EQ(f.CommandCaption(u"msg_openstandalone_1"), u"Alone (Cookies Sync)");
  EXPECT_EQ(f.CommandCaption(u"msg_openstandalone_2"), u"Alone");
  EXPECT_EQ(f.CommandCaption(u""), u"(none)");
  EXPECT_EQ(f.CommandCaption(u"msg_back"), u"Zurueck");
  EXPECT_EQ(f.CommandCaption(u"msg_unknown"), u"msg_unknown");
}

}  // namespace
}  // namespace cv
