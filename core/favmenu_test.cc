#include "core/favmenu.h"

#include <unistd.h>
#include <utime.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "core/tabformfixture.h"
#include "core/uhelper.h"
#include "platform/win/dialogs.h"
#include "platform/win/forms.h"
#include "platform/win/paths.h"
#include "platform/win/registry.h"
#include "platform/win/shell.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

namespace cv {
namespace {

using namespace win;

class FavMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseMemoryRegistry();
    root_ = std::filesystem::temp_directory_path() / ("cvfav" + std::to_string(getpid()));
    SetSandboxRoot(root_.string());
    ForceDirectoriesW(kFav);
    menu_.SetFavoritesPath(kFav);
    menu_.MainMenu2 = &popup_;
    menu_.sortordertype = sottimeasc;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  // A shortcut (or folder when url is null) written at day + seconds.
  static std::u16string Make(const std::u16string& relative, const char* url, int day) {
    std::u16string path = std::u16string(kFav) + u"\\" + relative;
    if (url)
      WriteFileBytes(path, std::string("[InternetShortcut]\r\nURL=") + url + "\r\n");
    else
      ForceDirectoriesW(path);
    struct utimbuf t;
    t.actime = t.modtime = 1700000000 + day * 86400;
    utime(MapPath(path).c_str(), &t);
    return path;
  }
  std::vector<std::u16string> Captions(TControl* menu) {
    std::vector<std::u16string> out;
    for (const auto& c : menu->Controls()) out.push_back(c->Caption);
    return out;
  }
  TControl* Item(TControl* menu, std::u16string_view caption) {
    for (const auto& c : menu->Controls())
      if (c->Caption == caption) return c.get();
    return nullptr;
  }
  static constexpr char16_t kFav[] = u"C:\\Fav";
  std::filesystem::path root_;
  TControl popup_{u"PopupMenu", u"TBXPopupMenu1", nullptr};
  TFavoritesMenu menu_;
};

TEST_F(FavMenuTest, EmptyFolderAndLongNames) {
  menu_.Prepare();
  EXPECT_EQ(Captions(&popup_),
            (std::vector<std::u16string>{u"Add Favorites", u"Organize Favorites", u"", u"(Empty)"}));
  EXPECT_EQ(popup_.Controls()[2]->Kind(), u"Separator");
  EXPECT_FALSE(popup_.Controls()[3]->Enabled);
  EXPECT_EQ(popup_.Controls()[3]->Tag, -1);

  // 41 characters: 40 and "..."; a pair of surrogates at the cut stays whole.
  std::u16string long_name(41, u'x');
  EXPECT_EQ(menu_.ShortName(long_name), std::u16string(40, u'x') + u"...");
  std::u16string pair_at_cut = std::u16string(39, u'y') + u"\U0001F600z";
  EXPECT_EQ(menu_.ShortName(pair_at_cut), std::u16string(39, u'y') + u"...");
  EXPECT_EQ(menu_.ShortName(std::u16string(40, u'w')), std::u16string(40, u'w'));
  menu_.MaxWidth = 0;
  EXPECT_EQ(menu_.ShortName(u"abc"), u"...");

  // A shortcut saved into the empty root replaces the placeholder in place.
  std::u16string first = Make(long_name + u".url", "http://long.test/", 1);
  SHChangeNotify(neFileCreate, first);
  EXPECT_EQ(Captions(&popup_).back(), u"...");
  EXPECT_EQ(popup_.Controls().size(), 4u);
}

// The order of two shortcuts by their files' DOS dates: a date from 2044 on
// sets the sign bit of the 32-bit time and still sorts as the newest; a
// file that cannot be found (-1) sorts first.
TEST_F(FavMenuTest, TimeOrderAcrossTheSignBitOfTheDosDate) {
  auto dos = [](int year) {
    return static_cast<int32_t>(static_cast<uint32_t>(((year - 1980) << 9) | (1 << 5) | 1) << 16);
  };
  struct Row {
    const char* name;
    int32_t a, b;
    Tsortordertype order;
    int expected;
  } rows[] = {
      {"2050 after 1999", dos(2050), dos(1999), sottimeasc, 1},
      {"2050 before 1999, newest first", dos(2050), dos(1999), sottimedec, -1},
      {"missing before 2050", -1, dos(2050), sottimeasc, -1},
      {"2107 after 2043", dos(2107), dos(2043), sottimeasc, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TFavoritesMenu::TEntry a, b;
    a.time = r.a;
    b.time = r.b;
    menu_.sortordertype = r.order;
    EXPECT_EQ(menu_.CompareFavorites(a, b), r.expected);
    EXPECT_EQ(menu_.CompareFavorites(b, a), -r.expected);
  }
}

TEST_F(FavMenuTest, ChangesInsertAndRemoveInPlace) {
  ForceDirectoriesW(std::u16string(kFav) + u"\\news");
  Make(u"news\\a.url", "http://a.test/", 3);
  Make(u"news\\c.url", "http://c.test/", 5);
  Make(u"news", nullptr, 0);  // after its files: they change its time
  Make(u"later", nullptr, 1);
  Make(u"old.url", "http://old.test/", 2);
  Make(u"new.url", "http://new.test/", 9);
  menu_.Prepare();
  EXPECT_EQ(Captions(&popup_), (std::vector<std::u16string>{u"Add Favorites", u"Organize Favorites", u"", u"news",
                                                            u"later", u"old", u"new"}));
  // An unopened subfolder picks a new item up when it fills.
  SHChangeNotify(neFileCreate, Make(u"later\\x.url", "http://x.test/", 4));
  TControl* later = Item(&popup_, u"later");
  EXPECT_TRUE(later->Controls().empty());
  later->Click();
  EXPECT_EQ(Captions(later), std::vector<std::u16string>{u"x"});
  // A filled subfolder with more than one entry takes it at its place.
  TControl* news = Item(&popup_, u"news");
  news->Click();
  EXPECT_EQ(Captions(news), (std::vector<std::u16string>{u"a", u"c"}));
  SHChangeNotify(neFileCreate, Make(u"news\\b.url", "http://b.test/", 4));
  EXPECT_EQ(Captions(news), (std::vector<std::u16string>{u"a", u"b", u"c"}));
  // Renaming removes the old entry and inserts the new one sorted.
  std::u16string from = std::u16string(kFav) + u"\\old.url", to = std::u16string(kFav) + u"\\newest.url";
  std::filesystem::rename(MapPath(from), MapPath(to));
  struct utimbuf t;
  t.actime = t.modtime = 1700000000 + 20 * 86400;
  utime(MapPath(to).c_str(), &t);
  SHChangeNotify(neFileRename, from, to);
  EXPECT_EQ(Captions(&popup_), (std::vector<std::u16string>{u"Add Favorites", u"Organize Favorites", u"", u"news",
                                                            u"later", u"new", u"newest"}));
  // A folder deleted takes its entries and records along.
  size_t records = menu_.Entries.size();
  std::filesystem::remove_all(MapPath(std::u16string(kFav) + u"\\news"));
  SHChangeNotify(neFolderDelete, std::u16string(kFav) + u"\\news");
  EXPECT_EQ(Item(&popup_, u"news"), nullptr);
  EXPECT_EQ(menu_.Entries.size(), records - 4);
  // An update of the Favorites folder itself rebuilds at the next popup.
  SHChangeNotify(neFolderUpdate, kFav);
  EXPECT_TRUE(menu_.Rebuild);
  SHChangeNotify(neFileCreate, Make(u"ignored.url", "http://i.test/", 30));
  EXPECT_EQ(Item(&popup_, u"ignored"), nullptr) << "ignored while a rebuild is pending";
  menu_.Prepare();
  EXPECT_FALSE(menu_.Rebuild);
  EXPECT_NE(Item(&popup_, u"ignored"), nullptr);
  // Outside the watched folder nothing arrives.
  SHChangeNotify(neFileCreate, u"C:\\Other\\x.url");
}

// A change named by an entry's own path (the record's text, freed when the
// change removes the entry before it adds it again): the menu comes out as
// it was. Each row in a child: the read after the free is a sanitizer report.
TEST_F(FavMenuTest, ChangesNamedByAnEntrysOwnPath) {
  Make(u"news", nullptr, 0);
  Make(u"news\a.url", "http://a.test/", 3);
  Make(u"old.url", "http://old.test/", 2);
  menu_.Prepare();
  const std::vector<std::u16string> before = Captions(&popup_);
  struct Row {
    const char* name;
    TShellEvent event;
    const char16_t* entry;
    bool second_too;  // item2 is the entry's path as well
  } rows[] = {
      {"a shortcut created again", neFileCreate, u"old", false},
      {"a folder updated", neFolderUpdate, u"news", false},
      {"a shortcut renamed to itself", neFileRename, u"old", true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EXIT(
        {
          TFavoritesMenu::TEntry* e = menu_.EntryOf(Item(&popup_, r.entry)->Tag);
          const std::u16string none;
          menu_.FolderChanged(r.event, e->absolute, r.second_too ? e->absolute : none);
          _exit(Captions(&popup_) == before ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
}

TEST_F(FavMenuTest, ChangesOnTheDiskArriveThroughTheWatch) {
  UseManualClock();
  Make(u"sub", nullptr, 0);
  Make(u"sub\\one.url", "http://1.test/", 1);
  Make(u"sub\\two.url", "http://2.test/", 2);
  Make(u"a.url", "http://a.test/", 1);
  menu_.Prepare();
  TControl* sub = Item(&popup_, u"sub");
  sub->Click();
  auto tick = [] {
    AdvanceClock(200);
    PumpPendingMessages();
  };
  Make(u"b.url", "http://b.test/", 2);
  Make(u"sub\\three.url", "http://3.test/", 3);
  std::filesystem::rename(MapPath(std::u16string(kFav) + u"\\a.url"), MapPath(std::u16string(kFav) + u"\\z.url"));
  std::filesystem::remove(MapPath(std::u16string(kFav) + u"\\sub\\one.url"));
  tick();
  EXPECT_EQ(Captions(&popup_), (std::vector<std::u16string>{u"Add Favorites", u"Organize Favorites", u"", u"sub",
                                                            u"z", u"b"}));
  EXPECT_EQ(Captions(sub), (std::vector<std::u16string>{u"two", u"three"}));
  UseRealClock();
}

TEST_F(FavMenuTest, ClicksOpenAddressesAndOrganizeAsks) {
  Make(u"site.url", "http://site.test/page", 1);
  TShellLink link;
  link.target = u"C:\\Tools\\prog.exe";
  SaveShellLink(std::u16string(kFav) + u"\\prog.lnk", link);
  Make(u"plain.txt", "", 2);
  menu_.Prepare();
  std::vector<std::u16string> opened;
  menu_.OnURLSelected = [&](TControl*, const std::u16string& url) { opened.push_back(url); };
  Item(&popup_, u"site")->Click();
  Item(&popup_, u"prog")->Click();
  Item(&popup_, u"plain.txt")->Click();
  EXPECT_EQ(opened, (std::vector<std::u16string>{u"http://site.test/page", u"C:\\Tools\\prog.exe",
                                                 std::u16string(kFav) + u"\\plain.txt"}));
  EXPECT_EQ(Item(&popup_, u"site")->Tag, menu_.EntryOf(Item(&popup_, u"site")->Tag)->tag);
  EXPECT_EQ(static_cast<TFavItem*>(Item(&popup_, u"site"))->ImageIndex, 14);

  bool asked = false;
  menu_.OnOrganizeFavorite = [&](TFavoritesMenu*, bool* handled) {
    asked = true;
    *handled = true;
  };
  size_t calls = OrganizeFavDlgCalls().size();
  Item(&popup_, u"Organize Favorites")->Click();
  EXPECT_TRUE(asked);
  EXPECT_EQ(OrganizeFavDlgCalls().size(), calls);
  menu_.OnOrganizeFavorite = nullptr;
  Item(&popup_, u"Organize Favorites")->Click();
  ASSERT_EQ(OrganizeFavDlgCalls().size(), calls + 1);
  EXPECT_EQ(OrganizeFavDlgCalls().back().folder, "C:\\Fav");
  EXPECT_EQ(OrganizeFavDlgCalls().back().library, GetBrowserMajorVersion() < 7 ? u"shdocvw.dll" : u"ieframe.dll");

  TFavoritesMenu::RebuildAll();
  EXPECT_TRUE(menu_.Rebuild) << "a favourite added through window.external";
}

}  // namespace
}  // namespace cv

namespace cv {
namespace {

class TabFavoritesTest : public TabFormFixture {};

TEST_F(TabFavoritesTest, FavoriteButtonAddsAndOpensFavorites) {
  Page("site.test/a.html", "<html><head><title>A page</title></head><body></body></html>");
  TPluginTestForm& f = Form();
  f.FormShow();
  Run(100);
  std::u16string fav;
  SHGetSpecialFolderPathW(CSIDL_FAVORITES, &fav);
  ForceDirectoriesW(fav);
  WriteFileBytes(fav + u"\\Home.url", "[InternetShortcut]\r\nURL=http://site.test/a.html\r\n");
  f.NewPage();
  Run(50);
  Tfrmwb* page = f.CurrentPage();
  ASSERT_NE(page, nullptr);
  // A blank page: the add entry is disabled; a chosen favourite opens.
  ExpectPopupMenu([](TControl& menu) {
    EXPECT_FALSE(menu.Controls()[0]->Enabled);
    EXPECT_EQ(menu.Controls()[3]->Caption, u"Home");
    menu.Controls()[3]->Click();
  });
  f.TBXItem13Click();
  Run(50);
  EXPECT_EQ(page->wb1().LocationURL, u"http://site.test/a.html");
  EXPECT_FALSE(TPluginTestForm::FavoritesPopupOpen);

  // A page that is not a web address goes through the bookmark dialog; the
  // name exists, so the user is asked first.
  page->wb1().LocationURL = u"file:///C:/docs/My%20Notes.txt";
  page->wb1().LocationName = u"Notes";
  WriteFileBytes(fav + u"\\My Notes.txt.lnk", "old");
  ExpectModalForm(u"Add Favorites", [](TForm& d) {
    EXPECT_EQ(d.Find(u"edttitle")->Caption, u"My Notes.txt");
    d.Find(u"btnok")->Click();
  });
  ExpectMessageBox(u"My Notes.txt\r\nBookmark already exists.\r\n\r\nDo you want to overwrite?", IDYES);
  ExpectMessageBox(u"Favorites added.", IDOK);
  ExpectPopupMenu([](TControl& menu) {
    EXPECT_TRUE(menu.Controls()[0]->Enabled);
    menu.Controls()[0]->Click();
  });
  f.TBXItem13Click();
  EXPECT_EQ(ResetModalForms(), 0u);
  EXPECT_EQ(ResetMessageBoxes(), 0u);
  TShellLink link;
  ASSERT_TRUE(LoadShellLink(fav + u"\\My Notes.txt.lnk", &link));
  EXPECT_EQ(link.target, u"C:\\docs\\My Notes.txt");
  EXPECT_TRUE(f.FavoritesMenu()->Rebuild);
  // A URL with a line break is never written.
  page->wb1().LocationURL = u"about:x\r\nIconFile=evil";
  ExpectPopupMenu([](TControl& menu) { menu.Controls()[0]->Click(); });
  f.TBXItem13Click();
  EXPECT_EQ(ResetModalForms(), 0u);
  ExpectPopupMenu([](TControl& menu) {
    EXPECT_EQ(menu.Controls().size(), 5u) << "rebuilt with the new link";
  });
  f.TBXItem13Click();
  // A favourite that cannot be written (a folder holds its name) is an error, not "Favorites added.".
  ForceDirectoriesW(fav + u"\\Blocked.url");
  page->wb1().LocationURL = u"about:blocked";
  page->wb1().LocationName = u"Blocked";
  ExpectPopupMenu([](TControl& menu) { menu.Controls()[0]->Click(); });
  ExpectModalForm(u"Add Favorites", [](TForm& d) { d.Find(u"btnok")->Click(); });
  ExpectMessageBox(u"Cannot create file \"" + fav + u"\\Blocked.url\"", IDOK);
  f.TBXItem13Click();
  EXPECT_EQ(ResetModalForms(), 0u);
  EXPECT_EQ(ResetMessageBoxes(), 0u);
  ResetPopupMenus();
}

// The bookmark dialog's name: the title cut to 60 characters (every
// character counts one), or a local path without a file name cut so.
TEST_F(TabFavoritesTest, AddedFavoriteNameIsTheTitleCutTo60Characters) {
  TPluginTestForm& f = Form();
  f.FormShow();
  Run(100);
  Tfrmwb* page = f.CurrentPage();
  const std::u16string wide(40, u'\u00e9');
  struct Row {
    std::u16string url, title, name;
  } rows[] = {
      {u"about:x", std::u16string(70, u'a'), std::u16string(60, u'a')},
      {u"about:x", wide, wide},
      {u"about:x", std::u16string(59, u'a') + u"\U0001F600", std::u16string(59, u'a')},
      {u"file:///C:/" + std::u16string(70, u'd') + u"/", u"Folder", u"C" + std::u16string(57, u'd')},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(WideToUtf8(r.title));
    page->wb1().LocationURL = r.url;
    page->wb1().LocationName = r.title;
    std::u16string shown;
    ExpectModalForm(u"Add Favorites", [&](TForm& d) {
      shown = d.Find(u"edttitle")->Caption;
      d.ModalResult = IDCANCEL;
    });
    f.AddFavorite();
    EXPECT_EQ(ResetModalForms(), 0u);
    EXPECT_EQ(shown, r.name);
  }
}

}  // namespace
}  // namespace cv
