/*
 * Drives a tab form through its settings, menus and status bar and checks what the user then sees.
 * The fixture fakes a browser control version and serves one page, and a helper builds a form,
 * shows it and opens that page. A test then changes a setting or clicks an entry and compares the
 * controls with the values in memory, often also with the value stored for the next start. Dialogs
 * and message boxes are announced before the action that opens them, and submenus are opened again
 * before their check marks are read, since opening is what refreshes them.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/favmenu.h"
#include "core/internetdocserver.h"
#include "core/tabformfixture.h"
#include "core/uconfig.h"
#include "core/umyctrls.h"
#include "core/uregistry.h"
#include "platform/win/forms.h"
#include "platform/win/text.h"
#include "platform/win/wininet.h"
#include "platform/win/window.h"

namespace cv {
namespace {

using namespace win;

class FormLookTest : public TabFormFixture {
 protected:
  void SetUp() override {
    // The base goes first here and last in TearDown, so the lines in between work on a fixture
    // that is set up.
    TabFormFixture::SetUp();
    // The version is set for every test before a form exists. Tests that lower it to try an older
    // control set it back before they go on.
    BrowserControlVersion("11.0.9600.0");
    // The page's zoom range is wider than the 20 to 400 that the zoom test ends at, so those
    // limits are the form's and not the page's.
    Page("site.test/index.html", "<html><head><title>Site</title></head><body data-zoomrange=\"10,1000\"></body></html>");
  }
  void TearDown() override {
    ResetModalForms();
    TabFormFixture::TearDown();
  }
  // A shown form with the site open in front.
  TPluginTestForm& Shown() {
    // Tests whose settings must already count while the form is being shown can't use this helper.
    // They call Form(), change the settings and then do FormShow() and Run() themselves.
    TPluginTestForm& f = Form();
    f.FormShow();
    Run(100);
    Open(u"http://site.test/");
    return f;
  }
};

TEST_F(FormLookTest, ModePanelHintAndScriptErrorIcon) {
  TPluginTestForm alone(0, true);
  MoveWindow(alone.Handle(), 0, 0, 900, 600, TRUE);
  alone.FormResize();
  // The last panel takes what the others leave: they end at 605, so a width of 900 leaves 295.
  EXPECT_EQ(alone.StatusPanelWidth[4], 900 - 605);
  // x = 100 lies outside panel 3, so the cursor stays unset; only that panel gives the hand.
  alone.StatusBarMouseMove(100, 5);
  EXPECT_EQ(GetCursor(), 0u);
  alone.StatusBarMouseMove(550, 5);  // panel 3: 545 to 605
  EXPECT_EQ(GetCursor(), kSystemHandCursor);
  // The hint window is static, one for all forms. The same reference therefore serves for the icon
  // of the second form further down.
  Tmyhintwindow& hint = TPluginTestForm::HintWindow();
  ASSERT_EQ(hint.Lines.size(), 3u);
  EXPECT_EQ(hint.Lines[1], u"* SSPA mode (ProcessID:" + AsciiToWide(std::to_string(GetCurrentProcessId())) + u")");
  EXPECT_EQ(hint.Lines[2], RegisterPerMachine ? u"* Privilege: Run by administrator" : u"* Privilege: Run by user");
  // A marker text: if the next move within the panel filled the hint again, the marker would be
  // gone.
  hint.Lines = {u"kept"};
  alone.StatusBarMouseMove(560, 5);  // already showing for the status bar
  EXPECT_EQ(hint.Lines, std::vector<std::u16string>{u"kept"});
  // Ends the status bar's hint, so that the icon's hint below starts with none showing.
  hint.Hide(true);

  TPluginTestForm& f = Shown();
  // The icon is made by the first script error and not with the form, hence the check before any
  // error is raised.
  EXPECT_FALSE(f.ScriptErrorIconCreated());
  // Of the three numbers the memo below shows 3 as the line and 5 as the code; the 1 does not
  // appear in it.
  f.CurrentPage()->wb1().RaiseScriptError(3, 1, 5, u"x is undefined", u"http://site.test/");
  ASSERT_TRUE(f.ScriptErrorIconCreated());
  EXPECT_TRUE(f.ScriptErrorIconShown());
  EXPECT_EQ(f.ScriptErrorIcon()->Picture, 3);
  std::u16string memo;
  // The lambda writes to memo by reference, so the dialog has to open while memo is in scope,
  // which the Click below sees to.
  ExpectModalForm(u"Script Error", [&](TForm& dialog) { memo = dialog.Find(u"Memo1")->Caption; });
  f.ScriptErrorIcon()->Click();
  EXPECT_EQ(memo, u"Error Line: 3\r\nError Code: 5\r\nError Message: x is undefined\r\nError Url: http://site.test/");
  f.ScriptErrorIcon()->MouseMove(2, 2);
  EXPECT_EQ(hint.Lines, std::vector<std::u16string>{u"Script Error"});
  EXPECT_EQ(hint.Anchor, f.ScriptErrorIcon());
}

TEST_F(FormLookTest, ShownTimerAndNewVersionNotice) {
  int ended = 0;
  // Counts the call in place of ending the process, which would take the test run with it.
  TerminateOwnProcess = [&](unsigned) { ++ended; };
  TPluginTestForm& f = Form();
  // Set before FormShow(), because the balloon about the user agent comes up as part of showing
  // the form.
  f.Config().c_useragent = 1;
  f.FormShow();
  Run(100);
  EXPECT_TRUE(f.ShownFlag);
  EXPECT_EQ(f.LastBalloon.text, u"Browser UserAgent is currently set to Kestrel mode.");
  EXPECT_EQ(f.LastBalloon.title, u"Information");
  ExpectMessageBox(u"New version came out. Please update now.", IDOK);
  // Sets timer 101 to 500. After 400 it has not fired, after 600 in total it has fired once, and a
  // second round at 1000 is not reached.
  SetTimer(f.Handle(), 101, 500, nullptr);
  Run(400);
  EXPECT_EQ(ended, 0);
  Run(200);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(ShownMessageBoxes().back().caption, u"information");
}

TEST_F(FormLookTest, AppearanceFollowsTheSettings) {
  TPluginTestForm& f = Form();
  TSimpleConfig& c = f.Config();
  // Both numbers are replaced while the form is shown: 95 becomes 100 and 20 becomes 155. They
  // must be in place before FormShow().
  c.c_zoomvalue = 95;
  c.c_maxtabsize = 20;
  c.c_button_stop = false;
  c.c_button_go = true;
  c.c_hidemenubutton = true;
  f.FormShow();
  Run(100);
  EXPECT_EQ(f.StatusPanel[4], u"100 %");
  EXPECT_EQ(f.Tabs().TabWidth, 155);
  EXPECT_EQ(c.c_zoomvalue, 100);
  EXPECT_EQ(c.c_maxtabsize, 155) << "the setting itself becomes 155";
  // A control without page zoom: activating a page shows no zoom.
  BrowserControlVersion("6.0.2900.0");
  // Emptied first, so that text left over from showing the form can't pass for text written by
  // PageActivated().
  f.StatusPanel[4].clear();
  f.CurrentPage()->PageActivated();
  EXPECT_EQ(f.StatusPanel[4], u"");
  BrowserControlVersion("11.0.9600.0");
  f.CurrentPage()->PageActivated();
  EXPECT_EQ(f.StatusPanel[4], u"100 %");
  EXPECT_FALSE(f.MenuItem(u"TBXItem53")->Visible);
  EXPECT_TRUE(f.MenuItem(u"TBItem22")->Visible);
  EXPECT_FALSE(f.MenuItem(u"TBSubmenuItem2")->Visible);
  // A width of 300 is kept as it is, unlike the 20 above that was raised to 155.
  c.c_maxtabsize = 300;
  c.c_tabtextbold = true;
  f.ApplySettings();
  EXPECT_EQ(f.Tabs().TabWidth, 300);
  EXPECT_TRUE(f.Tabs().Bold);
  // A built favourites menu takes a new sort order.
  ExpectPopupMenu([](TControl&) {});
  f.TBXItem13Click();
  ResetPopupMenus();
  c.c_favsorttype = 1;
  f.ApplySettings();
  EXPECT_EQ(f.FavoritesMenu()->sortordertype, sotnamedec);
  // The new order only marks the menu for rebuilding; the sort order itself is taken over at once.
  EXPECT_TRUE(f.FavoritesMenu()->Rebuild);

  // One tab with the bar hidden for a single tab: the strip goes.
  c.c_hidetabbar = true;
  f.UpdateTabBarVisibility();
  // Reads the style of the real window, so the strip must actually be hidden and not just be noted
  // as hidden.
  EXPECT_FALSE(GetWindowLongW(f.Tabs().Handle(), GWL_STYLE) & WS_VISIBLE);
  // c_hidetabbar is still on and there is still one tab, so it is the missing toolbar alone that
  // brings the strip back.
  f.ToggleToolbar();  // no toolbar: the strip stays
  EXPECT_TRUE(GetWindowLongW(f.Tabs().Handle(), GWL_STYLE) & WS_VISIBLE);
  EXPECT_EQ(Form().Config().ReadInteger(u"c_showtoolbar", -1), 0);

  // Changed in memory only. The click on the scripts switch stores this one as well, as the last
  // check shows.
  c.c_norunactivex = true;
  f.SiteWardenSwitchClick(3);  // scripts off
  // Comparing with the mask itself demands both bits; a plain test for non-zero would pass with
  // one of them.
  EXPECT_EQ(f.CurrentPage()->wb1().DownloadOptions & 0x28u, 0x28u);
  EXPECT_EQ(Form().Config().ReadInteger(u"c_nojavascript", -1), 1);
  EXPECT_EQ(Form().Config().ReadInteger(u"c_norunactivex", -1), 1);
}

TEST_F(FormLookTest, ZoomStepsLevelsAndStoresTheValue) {
  TPluginTestForm& f = Shown();
  // A step is 10, so 75 goes to 85, but near 100 it lands on 100: 95 gives 100 and not 105, 85
  // gives 100 and not 95. At 400 and 20 a further step changes nothing. The limits must also hold
  // for INT32_MAX and INT32_MIN, where simply adding or subtracting 10 would overflow.
  struct Row {
    int from;
    int tag;  // 0 in, 1 out, else a level
    int to;
  } rows[] = {{100, 0, 110}, {100, 1, 90}, {400, 0, 400}, {95, 0, 100}, {85, 0, 100}, {75, 0, 85}, {20, 1, 20}, {100, 260, 260},
              // a stored zoom at an int's end steps within the range
              {INT32_MAX, 0, 400}, {INT32_MIN, 1, 20}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.from) + " " + std::to_string(r.tag));
    // Each row sets its own start, so no row depends on where the one before it ended.
    f.CurrentPage()->ZoomPercent = r.from;
    if (r.tag > 1) f.SetZoomLevel(r.tag);
    else f.ZoomClick(r.tag);
    EXPECT_EQ(f.CurrentPage()->ZoomPercent, r.to);
    // The new zoom has to reach four places: the page, the setting in memory, the stored setting
    // and the balloon.
    EXPECT_EQ(f.Config().c_zoomvalue, r.to);
    EXPECT_EQ(Form().Config().ReadInteger(u"c_zoomvalue", -1), r.to);
    EXPECT_EQ(f.LastBalloon.text, u"Zoom " + AsciiToWide(std::to_string(r.to)) + u" %");
  }
  EXPECT_EQ(TPluginTestForm::ZoomLevels().size(), 13u);
  // The Page Zoom submenu lists the levels after its own three entries, the
  // page's level checked; an entry sets its level exactly.
  f.CurrentPage()->ZoomPercent = 120;
  for (int round = 0; round < 2; ++round) {  // opened twice: rebuilt, not added to
    f.TBXSubmenuItem15Click();
    TControl* zoom = f.MenuItem(u"TBXSubmenuItem15");
    // Three entries of its own plus 13 levels make 16, so the levels sit at indexes 3 to 15. A
    // second opening that added instead of rebuilding would give 29.
    ASSERT_EQ(zoom->Controls().size(), 16u);
    EXPECT_EQ(zoom->Controls()[0]->Name(), u"TBXItem63");
    EXPECT_EQ(zoom->Controls()[3]->Caption, u"20 %");
    EXPECT_EQ(zoom->Controls()[15]->Caption, u"400 %");
    for (size_t i = 3; i < 16; ++i) {
      EXPECT_EQ(zoom->Controls()[i]->Checked, zoom->Controls()[i]->Tag == 120);
      EXPECT_EQ(zoom->Controls()[i]->GroupIndex, 1);
      EXPECT_EQ(zoom->Controls()[i]->ShortCut, zoom->Controls()[i]->Tag == 100 ? u"Ctrl+0" : u"");
    }
  }
  // Fetched after the last opening, because the submenu owns its entries and opening it rebuilds
  // them. An older pointer could refer to an entry that is gone.
  TControl* level = f.MenuItem(u"TBXSubmenuItem15")->Controls()[13].get();
  ASSERT_EQ(level->Tag, 260);
  level->OnClick(level);
  EXPECT_EQ(f.CurrentPage()->ZoomPercent, 260);
}

// A Text Size entry sets the page's text size by its Tag, within the sizes
// the control offers; the submenu checks the entry of the current size.
TEST_F(FormLookTest, TextSizeEntriesSetThePagesSizeWithinItsRange) {
  TPluginTestForm& f = Shown();
  WebBrowser& b = f.CurrentPage()->wb1();
  ASSERT_NE(b.Document(), nullptr);
  // The size is the entry's Tag, brought into lo to hi. With 0 to 4 the entry TBItem11 gives 4,
  // with 1 to 2 it gives 2, and TBItem15 gives 0 and then 1.
  struct Row {
    const char16_t* entry;
    int lo, hi, size;
  } rows[] = {{u"TBItem11", 0, 4, 4}, {u"TBItem15", 0, 4, 0}, {u"TBItem13", 0, 4, 2},
              {u"TBItem12", 0, 4, 3}, {u"TBItem14", 0, 4, 1}, {u"TBItem11", 1, 2, 2},
              {u"TBItem15", 1, 2, 1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(WideToUtf8(r.entry) + " " + std::to_string(r.lo) + ".." + std::to_string(r.hi));
    b.Document()->text_size_min = r.lo;
    b.Document()->text_size_max = r.hi;
    TControl* entry = f.MenuItem(r.entry);
    ASSERT_NE(entry, nullptr);
    entry->OnClick(entry);
    EXPECT_EQ(b.TextSize, r.size);
    // The check follows the size the page really has, not the entry clicked: after TBItem11 with a
    // range of 1 to 2, the entry with Tag 2 is checked.
    f.TBSubmenuItem4Popup();
    for (const auto& item : f.MenuItem(u"TBSubmenuItem4")->Controls())
      EXPECT_EQ(item->Checked, item->Tag == r.size) << WideToUtf8(item->Name());
  }
}

// "Other features" checks its switches (and those of its submenus) from the
// settings as it opens and names Auto Refresh by the page's own state.
TEST_F(FormLookTest, OtherFeaturesChecksItsSwitchesAndNamesAutoRefresh) {
  TPluginTestForm& f = Shown();
  TSimpleConfig& c = f.Config();
  const std::string main = "Software\\Microsoft\\Internet Explorer\\Main\\";
  // Both states are tried, so an entry that is stuck on or off fails in one of the rounds.
  for (bool on : {true, false}) {
    SCOPED_TRACE(on);
    RegWriteString(HKEY_CURRENT_USER, main + "Disable Script Debugger", on ? "yes" : "no");
    // Stored the other way round from most switches here: 0 checks TBItem25 and 1 clears it. The
    // connected state below is reversed too, so that one value of on fits the whole list of names.
    RegWriteDword(HKEY_CURRENT_USER, main + "SmoothScroll", on ? 0 : 1);
    SetConnectedState(!on);
    c.c_usemiddlemouse2 = on;
    c.c_disablenavsound = on;
    c.c_norunactivex = c.c_nodownactvex = c.c_nojava = c.c_nojavascript = c.c_enableimage = on;
    c.AllowClickRunning = on;
    c.c_useragent = on ? 1 : 0;
    f.CurrentPage()->SetAutoRefresh(on, 5000);
    f.TBXSubmenuItem9Popup();
    for (const char16_t* name : {u"TBXItem42", u"TBItem25", u"TBXItem38", u"TBXItem43", u"TBXItem11", u"TBXItem30",
                                 u"TBXItem29", u"TBXItem32", u"TBXItem31", u"TBXItem41", u"TBXItem9", u"TBXItem59"})
      EXPECT_EQ(f.MenuItem(name)->Checked, on) << WideToUtf8(name);
    // The one entry that runs against the others: checked with c_useragent at 0, cleared with it
    // at 1.
    EXPECT_EQ(f.MenuItem(u"TBXItem60")->Checked, !on);
    EXPECT_EQ(f.MenuItem(u"TBXItem65")->Caption, on ? u"Auto refresh Stop" : u"Auto refresh");
    EXPECT_EQ(f.MenuItem(u"TBXItem65")->ImageIndex, on ? 14 : 3);
  }
  RegDeleteValuePath(HKEY_CURRENT_USER, main + "SmoothScroll");
  f.TBXSubmenuItem9Popup();
  EXPECT_FALSE(f.MenuItem(u"TBItem25")->Checked) << "a missing value counts as 1";
}

// "Interface" checks the bar switches from the settings; the dependent
// switches are offered only with the switch they depend on.
TEST_F(FormLookTest, InterfaceChecksTheBarSwitchesAndOffersTheDependentOnes) {
  TPluginTestForm& f = Shown();
  TSimpleConfig& c = f.Config();
  // Checked and Enabled are separate. In the second row the toolbar is off and hidetab is on, so
  // TBXItem75 is checked yet disabled. In the third, hidemenu is on and replace is off, so
  // TBXItem69 is enabled but not checked.
  struct Row {
    bool toolbar, status, hidetab, hidemenu, replace;
  } rows[] = {{true, true, false, false, false}, {false, false, true, true, true}, {true, false, true, true, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.toolbar) + std::to_string(r.hidemenu));
    c.c_showtoolbar = r.toolbar;
    c.c_showstatusbar = r.status;
    c.c_hidetabbar = r.hidetab;
    c.c_hidemenubutton = r.hidemenu;
    c.c_replaceiecontextmenu = r.replace;
    f.TBXSubmenuItem17Click();
    EXPECT_EQ(f.MenuItem(u"TBXItem72")->Checked, r.toolbar);
    EXPECT_EQ(f.MenuItem(u"TBXItem20")->Checked, r.status);
    EXPECT_EQ(f.MenuItem(u"TBXItem75")->Checked, r.hidetab);
    EXPECT_EQ(f.MenuItem(u"TBXItem70")->Checked, r.hidemenu);
    EXPECT_EQ(f.MenuItem(u"TBXItem69")->Checked, r.replace);
    EXPECT_EQ(f.MenuItem(u"TBXItem69")->Enabled, r.hidemenu);
    EXPECT_EQ(f.MenuItem(u"TBXItem75")->Enabled, r.toolbar);
  }
  // An entry flips its setting and stores it.
  c.c_showstatusbar = true;
  TControl* status = f.MenuItem(u"TBXItem20");
  status->OnClick(status);
  EXPECT_FALSE(c.c_showstatusbar);
  EXPECT_EQ(c.ReadInteger(u"c_showstatusbar", -1), 0);
  EXPECT_FALSE(f.StatusBarVisible);
}

TEST_F(FormLookTest, ThemesColourTheStripAndTheMenuChecksAnEntry) {
  TPluginTestForm& f = Shown();
  // The checked entry depends on both stored names. Tags 1, 0 and 5 all store "gray", and only the
  // theme name tells Gray, Normal and Stripes apart. The strip takes the colour of the sub name
  // under "Aluminum" only; the other two use clBtnFace.
  struct Row {
    int tag;
    const char* sub;
    const char* theme;
    std::u16string checked;
    COLORREF strip;
  } rows[] = {{3, "blue", "Aluminum", u"Blue", RGB(210, 222, 242)},
              {6, "white", "Aluminum", u"White", RGB(247, 247, 247)},
              {1, "gray", "Aluminum", u"Gray", RGB(223, 223, 223)},
              {0, "gray", "Default", u"Normal", clBtnFace},
              {5, "gray", "Stripes", u"Stripes", clBtnFace}};
  // The entries of the Theme submenu, by their designed captions.
  auto entry = [&](std::u16string_view caption) -> TControl* {
    for (const auto& c : f.MenuItem(u"TBXSubmenuItem1")->Controls())
      if (c->Caption == caption) return c.get();
    return nullptr;
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.tag);
    // Chosen from the menu: the entry of that Tag.
    TControl* chosen = nullptr;
    // A Tag alone does not identify a theme entry here, so entries without a handler and
    // TBXSubmenuItem4 are left out.
    for (const auto& c : f.MenuItem(u"TBXSubmenuItem1")->Controls())
      if (c->OnClick && c->Tag == r.tag && c->Name() != u"TBXSubmenuItem4") chosen = c.get();
    ASSERT_NE(chosen, nullptr);
    chosen->Click();
    EXPECT_EQ(f.Config().ReadString(u"c_theme_sub", u""), AsciiToWide(r.sub));
    EXPECT_EQ(f.Config().ReadString(u"c_theme2", u""), AsciiToWide(r.theme));
    EXPECT_EQ(f.CheckedThemeEntry(), r.checked);
    EXPECT_EQ(f.Tabs().Color, r.strip);
    f.TBXSubmenuItem1Popup();
    ASSERT_NE(entry(r.checked), nullptr);
    EXPECT_TRUE(entry(r.checked)->Checked);
    // Also looks at an entry that was not chosen, since a menu that checked everything would pass
    // the line above.
    EXPECT_FALSE(entry(r.checked == u"Stripes" ? u"Blue" : u"Stripes")->Checked);
  }
  // Red, Green and Yellow only with the full set.
  f.Config().ShowFullTheme = false;
  f.TBXSubmenuItem1Popup();
  EXPECT_FALSE(entry(u"Red")->Visible);
  EXPECT_FALSE(entry(u"Yellow")->Visible);
  EXPECT_TRUE(entry(u"White")->Visible);
  f.Config().ShowFullTheme = true;
  f.TBXSubmenuItem1Popup();
  EXPECT_TRUE(entry(u"Green")->Visible);
  // An unknown colour name: gray drawing, "Silver" checked.
  f.Config().WriteString(u"c_theme_sub", u"purple");
  f.Config().c_theme_sub = "purple";
  f.ThemeEntryClick(2);
  // Choosing an entry stores that entry's own colour name, as the rows above show. The unknown
  // name is therefore put back, in the store and in memory, before the form draws itself again.
  f.Config().WriteString(u"c_theme_sub", u"purple");
  f.Config().c_theme_sub = "purple";
  f.SwitcherThemeChange();
  EXPECT_EQ(f.Tabs().Color, RGB(233, 233, 233));
  EXPECT_EQ(f.CheckedThemeEntry(), u"Silver");
  EXPECT_EQ(f.ProgressBarColor, RGB(170, 170, 170));  // silver's frame shaded by -25
  EXPECT_EQ(f.ProgressBarFrameColor, RGB(195, 195, 195));  // the bar's frame: silver's frame
  EXPECT_EQ(f.ProgressBarBackColor, RGB(233, 233, 233));  // behind it: silver's base
}

// The icon entries of the Theme submenu set the style of every tab form and
// store it; the submenu checks the stored one.
TEST_F(FormLookTest, IconEntriesSetTheStyleOfEveryForm) {
  TPluginTestForm& f = Shown();
  // This form is never shown, yet it must get the new images as well.
  TPluginTestForm other(0, true);
  // Style 1 comes first, so the second row is a real change back to 0 on both forms.
  struct Row {
    const char16_t* entry;
    int style;
    const char16_t* images;
  } rows[] = {{u"TBXItemIconMac", 1, u"TBXImageList12"}, {u"TBXItem19", 0, u"TBXImageList11"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(WideToUtf8(r.entry));
    f.MenuItem(r.entry)->Click();
    EXPECT_EQ(f.ToolbarImages, r.images);
    EXPECT_EQ(other.ToolbarImages, r.images);
    EXPECT_EQ(f.Config().ReadInteger(u"c_icontheme", -1), r.style);
    f.TBXSubmenuItem1Popup();
    EXPECT_EQ(f.MenuItem(u"TBXItemIconMac")->Checked, r.style == 1);
    EXPECT_EQ(f.MenuItem(u"TBXItem19")->Checked, r.style != 1);
    EXPECT_EQ(f.MenuItem(u"TBItem5")->MinHeight, 23) << "the address bar's height + 1";
  }
}

// The switcher is the main form's: a theme chosen on one tab form recolours
// every tab form; a form without a main form has its own switcher.
TEST_F(FormLookTest, AThemeChosenOnOneFormRecoloursEveryFormOfTheMainForm) {
  TPluginTestForm& f = Shown();
  TPluginTestForm other(0, true);
  other.FormShow();
  Run(100);
  // The colour checks on the second form mean something only once it takes part in theme changes,
  // so the test stops here if it does not.
  ASSERT_TRUE(other.ReadyForThemes);
  RegisterClassW(u"TForm1", nullptr);
  // Stands in for the main form: a 1 by 1 window off the screen. While ApplicationHandle names it,
  // both tab forms follow one switcher.
  HWND main = CreateWindowExW(0, u"TForm1", u"Corvessa", 0, -1000, 0, 1, 1, 0);
  ApplicationHandle = main;
  f.ThemeEntryClick(3);
  EXPECT_EQ(f.Tabs().Color, RGB(210, 222, 242));
  EXPECT_EQ(other.Tabs().Color, RGB(210, 222, 242));
  f.ThemeEntryClick(0);
  EXPECT_EQ(other.Tabs().Color, clBtnFace);
  // Cleared before the window is destroyed, so the handle never names a dead window. From here
  // each form has its own switcher, and theme 8 leaves the other form at the clBtnFace that theme
  // 0 gave it.
  ApplicationHandle = 0;
  DestroyWindow(main);
  f.ThemeEntryClick(8);
  EXPECT_EQ(f.Tabs().Color, RGB(218, 234, 219));
  EXPECT_EQ(other.Tabs().Color, clBtnFace) << "its own switcher";
}

TEST_F(FormLookTest, UserAgentAndBrowsingSwitches) {
  TPluginTestForm& f = Shown();
  f.Config().WriteString(u"kestrel_useragent", u"Kestrel/9");
  ExpectMessageBox(u"It enables you", IDOK);
  f.UserAgentClick(1);
  EXPECT_EQ(SessionUserAgent(), u"Kestrel/9");
  EXPECT_EQ(Form().Config().ReadInteger(u"c_useragent", -1), 1);
  // A stored agent with a line break is never applied.
  f.Config().WriteString(u"kestrel_useragent", u"Kestrel/9\r\nX-Evil: 1");
  f.ApplyUserAgent();
  EXPECT_EQ(SessionUserAgent(), u"");
  // With this control version the same click is refused, and the stored choice falls from 1 back
  // to 0.
  BrowserControlVersion("7.0.5730.0");
  ExpectMessageBox(u"IE8 or later", IDOK);
  f.UserAgentClick(1);
  EXPECT_EQ(Form().Config().ReadInteger(u"c_useragent", -1), 0);
  BrowserControlVersion("11.0.9600.0");

  // Smooth scrolling: turning it off asks, turning it back on does not.
  const char* smooth = "Software\\Microsoft\\Internet Explorer\\Main\\SmoothScroll";
  // Answering No must leave the registry alone, so the read below finds no value at all.
  ExpectMessageBox(u"Is IE scrolling so slow?", IDNO);
  f.SmoothScrollClick();
  DWORD value = 7;
  EXPECT_FALSE(RegReadDword(HKEY_CURRENT_USER, smooth, &value));
  ExpectMessageBox(u"Is IE scrolling so slow?", IDYES);
  f.SmoothScrollClick();
  ASSERT_TRUE(RegReadDword(HKEY_CURRENT_USER, smooth, &value));
  EXPECT_EQ(value, 0u);
  f.SmoothScrollClick();
  // value still holds 0 from the read before, so the 1 expected next can only come from a read
  // that succeeded.
  RegReadDword(HKEY_CURRENT_USER, smooth, &value);
  EXPECT_EQ(value, 1u);
  EXPECT_EQ(ResetMessageBoxes(), 0u);

  std::string debugger;
  f.ScriptErrorsClick();
  RegReadString(HKEY_CURRENT_USER, "Software\\Microsoft\\Internet Explorer\\Main\\Disable Script Debugger", &debugger);
  // Compared with the setting the click left behind, so the test holds whichever state the switch
  // started in.
  EXPECT_EQ(debugger, f.Config().c_disablescripterror ? "yes" : "no");

  f.AllowRightClickClick();
  EXPECT_EQ(f.LastBalloon.text, u"Right click on a page to allow click (general method) was attempted.");
  // Set before the start, which must then be stored in c_enableimprove and not just run in this
  // form.
  f.Config().c_keepimprove = true;
  ExpectMessageBox(u"Work has begun. Refresh current page.\r\nThis feature", IDOK);
  f.ImprovedAllowClickClick();
  EXPECT_TRUE(f.Config().AllowClickRunning);
  EXPECT_EQ(Form().Config().ReadInteger(u"c_enableimprove", -1), 1);
  // The same handler works as a toggle: the second click stops what the first began.
  f.ImprovedAllowClickClick();
  EXPECT_EQ(f.LastBalloon.text, u"Allow right click (improved) Stopped.");
}

}  // namespace
}  // namespace cv
