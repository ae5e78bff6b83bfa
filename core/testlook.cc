// The tab form's look and periphery: balloons, the status bar with its mode
// panel and script-error icon, toolbar hints, the timers that repaint or
// re-lay out, and the appearance and browsing settings with their menu
// entries (themes, icons, bars, zoom, user agent, script errors, smooth
// scrolling, navigation sound, middle click, offline, allow right click).
#include <algorithm>

#include "core/favmenu.h"
#include "core/internetdocserver.h"
#include "core/test.h"
#include "core/uconfig.h"
#include "core/udialogs.h"
#include "core/ufrmwb.h"
#include "core/ufunction2.h"
#include "core/uhelper.h"
#include "core/unit1.h"
#include "core/umyctrls.h"
#include "core/uregistry.h"
#include "core/usitewarden.h"
#include "core/uwbhelper.h"
#include "platform/win/browser.h"
#include "platform/win/dialogs.h"
#include "platform/win/forms.h"
#include "platform/win/kernel.h"
#include "platform/win/text.h"
#include "platform/win/window.h"
#include "platform/win/wininet.h"

using namespace win;

namespace cv {

namespace {

// The two values of Internet Explorer's Main key that the form reads and
// sets, each written whole: joined at every use by operator+ of a temporary,
// they were taken by g++ 12 for writes past the string's own buffer
// (-Warray-bounds).
constexpr char kScriptDebugger[] = "Software\\Microsoft\\Internet Explorer\\Main\\Disable Script Debugger";
// In both constants the last segment is the value's name and the rest is the key. The registry
// helpers are given the whole path in one string.
constexpr char kSmoothScroll[] = "Software\\Microsoft\\Internet Explorer\\Main\\SmoothScroll";

// The six colours the "Aluminum" theme draws with, process-wide.
struct TThemeColours {
  // SwitcherThemeChange takes the progress bar's background from base and its frame and shaded bar
  // from frame1.
  COLORREF base, text, frame1, frame2, frame3, base2;
};
// The starting values repeat kGray, which SetThemeColours falls back on, so the two have to be
// changed together. The colours are shared by all forms of the process: a theme chosen in one form
// replaces them for the others too.
TThemeColours g_colours{RGB(223, 223, 223), 0, RGB(159, 159, 159), RGB(199, 199, 199), RGB(223, 223, 223),
                        RGB(216, 216, 216)};
// Set at start: while set, the theme switcher raises no theme change.
bool g_theme_gate = true;
// The name of the theme last given to the switcher. It is empty until the first ApplyTheme, so the
// first comparison finds a change for any named theme, and only the gate above then holds back the
// notification.
std::u16string g_switcher_theme;

// The strip colour is stored apart from base because the two can differ: white has 247 for the
// strip and 242 for base.
struct ThemeRow {
  const char* name;
  TThemeColours colours;
  COLORREF strip;
};
const ThemeRow kThemes[] = {
    {"silver", {RGB(233, 233, 233), 0, RGB(195, 195, 195), RGB(195, 195, 195), RGB(195, 195, 195), RGB(216, 216, 216)},
     RGB(233, 233, 233)},
    {"blue", {RGB(210, 222, 242), 0, RGB(163, 187, 227), RGB(163, 187, 227), RGB(163, 187, 227), RGB(210, 222, 242)},
     RGB(210, 222, 242)},
    {"white",
     {RGB(242, 242, 242), RGB(38, 38, 38), RGB(195, 195, 195), RGB(195, 195, 195), RGB(195, 195, 195),
      RGB(219, 219, 219)},
     RGB(247, 247, 247)},
    {"red", {RGB(251, 221, 221), 0, RGB(245, 179, 179), RGB(245, 179, 179), RGB(245, 179, 179), RGB(251, 221, 221)},
     RGB(251, 221, 221)},
    {"green", {RGB(218, 234, 219), 0, RGB(179, 218, 176), RGB(179, 218, 176), RGB(179, 218, 176), RGB(218, 234, 219)},
     RGB(218, 234, 219)},
    {"yellow",
     {RGB(238, 239, 203), 0, RGB(206, 209, 133), RGB(206, 209, 133), RGB(206, 209, 133), RGB(238, 239, 203)},
     RGB(238, 239, 203)},
};
const TThemeColours kGray{RGB(223, 223, 223), 0, RGB(159, 159, 159), RGB(199, 199, 199), RGB(223, 223, 223),
                          RGB(216, 216, 216)};

// The comparison ignores case. Null is returned for an unknown name and also for "gray", which has
// no row because its colours are kGray. The pointer leads into the static table and stays valid.
const ThemeRow* ThemeOf(std::string_view name) {
  for (const ThemeRow& r : kThemes)
    if (SameTextA(name, r.name)) return &r;
  return nullptr;
}

void SetThemeColours(std::string_view name) {
  const ThemeRow* row = ThemeOf(name);
  g_colours = row ? row->colours : kGray;
}

// The system colours a negative colour may name (0x80000000 | index).
COLORREF SystemColour(COLORREF colour) {
  // Only the low byte, the index, is looked at: 0x8000000D has index 13 and gives the highlight
  // colour. An index not listed here becomes white.
  switch (colour & 0xFF) {
    case 15: return RGB(240, 240, 240);  // button face
    case 13: return RGB(0, 120, 215);    // highlight
    default: return RGB(255, 255, 255);
  }
}

std::u16string Percent(int value) { return FormatText(u"%d %%", {AsciiToWide(std::to_string(value))}); }

void BroadcastIeSettingChange() {
  static const char16_t kSection[] = u"Software\\Microsoft\\Internet Explorer";
  uintptr_t result = 0;
  // The broadcast waits for other programs' windows, so hung ones are passed over and the others
  // get at most three seconds each. The answer is not used.
  SendMessageTimeoutW(HWND_BROADCAST, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>(kSection), SMTO_ABORTIFHUNG,
                      3000, &result);
}

}  // namespace

COLORREF ShadeColour(COLORREF colour, int delta) {
  // A system colour has to be resolved before the arithmetic, or its index would be shaded as if
  // it were the red part. Each part is then limited on its own: with a delta of -25, 159 becomes
  // 134 and 10 becomes 0.
  if (colour & 0x80000000u) colour = SystemColour(colour);
  auto part = [&](int shift) { return std::clamp(static_cast<int>((colour >> shift) & 0xFF) + delta, 0, 255); };
  return RGB(part(0), part(8), part(16));
}

// ---- balloons, status bar, icon, hints ----------------------------------------------------

void TPluginTestForm::ShowBalloon(const void* anchor, std::u16string_view title, int icon, std::u16string_view text) {
  // The balloon is kept as data, and a new one replaces the last. The title and text are copied,
  // so a caller may pass temporaries, but the anchor is kept only as a pointer.
  LastBalloon = TBalloon{anchor, std::u16string(title), std::u16string(text), icon};
  LastWarning = std::u16string(text);
}

TControl& TPluginTestForm::StatusBar() {
  // The bar is made on first use. Its address also serves as the hint's anchor and as the parent
  // of the script error icon, so callers must come through here to get the same object.
  if (!status_bar_) status_bar_ = std::make_unique<TControl>(u"TBXStatusBar", u"TBXStatusBar1", nullptr);
  return *status_bar_;
}

void TPluginTestForm::FormResize() {
  RECT r{};
  GetClientRect(handle_, &r);
  int others = 0;
  for (int i = 0; i < 4; ++i) others += StatusPanelWidth[i];
  // The last panel takes what the four others leave: with a client width of 800 and 300 used, it
  // gets 500. In a window narrower than the others it is 0 and not negative.
  StatusPanelWidth[4] = std::max<int>(0, r.right - others);
}

void TPluginTestForm::StatusBarMouseMove(int x, int) {
  int left = 0;
  for (int i = 0; i < 3; ++i) left += StatusPanelWidth[i];
  // Only the fourth panel reacts. With widths of 100, 50, 20 and 80 it covers x from 170 up to and
  // including 249.
  if (x < left || x >= left + StatusPanelWidth[3]) {
    SetCursor(0);
    return;
  }
  SetCursor(kSystemHandCursor);
  Tmyhintwindow& hint = HintWindow();
  // This runs on each mouse move. Without the check every move would start the 800 ms delay again,
  // and the hint would not appear until the mouse stood still. The anchor is compared because the
  // toolbar and the error icon use the same hint window.
  if (hint.Anchor == &StatusBar() && (hint.ShowTimerEnabled() || IsWindowVisible(hint.Handle()))) return;
  TControl* change = MenuItem(u"TBXItem17");
  hint.Lines = {change ? change->Caption : u"Change Corvessa Mode",
                FormatText(u"* %s mode (ProcessID:%d)",
                           {ModeText(), AsciiToWide(std::to_string(GetCurrentProcessId()))}),
                RegisterPerMachine ? u"* Privilege: Run by administrator" : u"* Privilege: Run by user"};
  hint.HotRect = RECT{left, 0, left + StatusPanelWidth[3], 22};
  hint.Show(&StatusBar(), true, 800);
}

void TPluginTestForm::StatusBarPanelClick(int panel) {
  if (panel != 3) return;
  // The panel clicks the menu entry instead of acting itself, so that both ways run the same
  // handler.
  if (TControl* change = MenuItem(u"TBXItem17")) change->Click();
}

void TPluginTestForm::CreateScriptErrorIcon() {
  // Later calls change nothing, so there is at most one icon. It starts hidden, and
  // ShowScriptErrorIcon has no effect until it has been created.
  if (script_error_icon_) return;
  StatusPanelWidth[2] = 20;
  script_error_icon_ = AddControl<TmyImage>(&StatusBar(), u"ScriptErrorIcon");
  script_error_icon_->Cursor = kSystemHandCursor;
  script_error_icon_->Picture = 3;
  script_error_icon_->Visible = false;
  script_error_icon_->OnClick = [this](TControl*) { ScriptErrorIconClick(); };
  script_error_icon_->OnMouseMove = [this](TControl*, int, int) { ScriptErrorIconMouseMove(); };
}

void TPluginTestForm::ShowScriptErrorIcon(bool show) {
  if (script_error_icon_) script_error_icon_->Visible = show;
}

bool TPluginTestForm::ScriptErrorIconShown() const { return script_error_icon_ && script_error_icon_->Visible; }

void TPluginTestForm::ScriptErrorIconClick() {
  // The dialog lives on the stack and is gone when the modal loop ends. An exception while it is
  // filled or shown is dropped here, so the click then simply does nothing.
  try {
    Tfrmscripterror dialog(this, handle_);
    dialog.Caption = u"Script Error";
    dialog.Memo->Caption = AnsiToWide(CurrentPage()->ScriptErrorText);
    static_cast<TmyImage*>(dialog.Picture)->Picture = 3;
    ShowModalDialog(this, &dialog);
  } catch (...) {
  }
}

void TPluginTestForm::ScriptErrorIconMouseMove() {
  Tmyhintwindow& hint = HintWindow();
  if (hint.Anchor == script_error_icon_ && (hint.ShowTimerEnabled() || IsWindowVisible(hint.Handle()))) return;
  hint.Lines = {u"Script Error"};
  hint.Show(script_error_icon_, true, 800);
}

void TPluginTestForm::ToolbarItemSelect(TControl* item, bool selected) {
  Tmyhintwindow& hint = HintWindow();
  if (!selected || !item) {
    hint.Hide(true);
    return;
  }
  hint.Lines.clear();
  // The caption stands in for a missing hint, and an item with neither gets no hint window. The
  // shortcut comes from the menu table by the control's name, so a hint "Refresh" with the
  // shortcut F5 reads "Refresh (F5)".
  std::u16string text = item->Hint.empty() ? item->Caption : item->Hint;
  if (text.empty()) return;
  size_t count = 0;
  const TMenuEntry* entries = MenuEntries(&count);
  for (size_t i = 0; i < count; ++i)
    if (item->Name() == entries[i].name && entries[i].shortcut[0]) text += u" (" + std::u16string(entries[i].shortcut) + u")";
  hint.Lines = {text};
  hint.Show(item, true, 800);
}

void TPluginTestForm::HandleLookTimer(uintptr_t id) {
  // Timers 41 and 42 are started in this part of the form, by ThemeEntryClick and
  // SwitcherThemeChange. An id without a case, such as the 201 from TabsChanged, is ignored here.
  switch (id) {
    case 3:
      // Back in front: a self-refreshing page takes input again and the
      // bars are painted anew.
      if (IsShownChain(handle_)) {
        if (Tfrmwb* page = CurrentPage(); page->AutoRefreshOn()) page->wb1().Enabled = true;
        RedrawWindow(tabs_.Handle(), nullptr, nullptr, RDW_INVALIDATE);
        RedrawWindow(IEAddress1.Handle(), nullptr, nullptr, RDW_INVALIDATE);
        RedrawWindow(CurrentPage()->wb1().Window(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
      }
      break;
    case 8: RedrawWindow(IEAddress1.Handle(), nullptr, nullptr, RDW_INVALIDATE); break;
    // The form can sit inside another program's window, so its topmost ancestor is compared with
    // the foreground window, not the form itself.
    case 12: InBackground = TopLevelAncestor(handle_) != GetForegroundWindow(); break;
    // This ends the second during which ThemeEntryClick lets theme changes through.
    case 41: g_theme_gate = true; break;
    case 42: break;  // the toolbar is laid out by the forms layer
    case 51: TBXItem22Click(false); break;  // quit and reload, without asking
    case 101:
      MessageBoxW(handle_, LocalizedOr(u"msg_newversion"), u"information", MB_OK | MB_ICONWARNING);
      TerminateCore(true);
      break;
    default: break;
  }
}

// ---- appearance ----------------------------------------------------------------------------

void TPluginTestForm::ApplySettings() {
  // The full pass rereads shortcuts and patterns as well. The download switches and the title are
  // not part of ApplyAppearance and are brought up to date separately.
  ApplyAppearance(true);
  ApplyDownloadOptions();
  UpdateTitle();
  // A built favourites menu follows a new sort order on its next opening.
  if (TFavoritesMenu* m = FavoritesMenu()) {
    // The stored number may be anything, so it is brought into 0 to 3 before it is turned into the
    // enumeration.
    auto order = static_cast<Tsortordertype>(std::clamp(config_->c_favsorttype, 0, 3));
    if (order != m->sortordertype) {
      m->sortordertype = order;
      m->Rebuild = true;
    }
  }
}

// With full set, shortcuts and patterns are loaded again, the script setting goes to the registry,
// and the tab strip is updated. Without it, the zoom value and its status panel are prepared
// instead. The rest is done in both cases. An exception ends the pass quietly and leaves the
// remaining settings as they were.
void TPluginTestForm::ApplyAppearance(bool full) {
  try {
    TSimpleConfig& c = *config_;
    if (full) {
      if (Tsitewarden* warden = SiteWarden()) {
        warden->LoadShortcuts();
        warden->LoadPatterns();
      }
      // Only "yes" is written here. Clearing the setting does not put "no" into the registry;
      // ScriptErrorsClick does that when the user switches it.
      if (c.c_disablescripterror)
        RegWriteString(HKEY_CURRENT_USER, kScriptDebugger, "yes");
    } else {
      // Values from 91 to 109 become 100, while 90 and 110 stay. ZoomClick rounds the same way.
      if (c.c_zoomvalue > 90 && c.c_zoomvalue < 110) c.c_zoomvalue = 100;
      StatusPanel[4] = GetBrowserMajorVersion() < 7 ? u"" : Percent(c.c_zoomvalue);
    }
    IEAddress1.DeleteWithCtrlDel = c.c_enableaddressdel;
    ApplyTheme();
    SetIconStyle(c.c_icontheme);
    auto show = [&](const char16_t* name, bool visible) {
      if (TControl* item = MenuItem(name)) item->Visible = visible;
    };
    show(u"TBXSubmenuItem7", c.c_button_sitewarden);
    StatusBarVisible = c.c_showstatusbar;
    // A standalone form keeps its toolbar whatever the setting says. The value has to be set
    // before UpdateTabBarVisibility, which reads it to decide whether the strip may be hidden.
    ToolbarVisible = standalone_ || c.c_showtoolbar;
    if (full) UpdateTabBarVisibility();
    show(u"TBSubmenuItem1", c.c_button_back);
    show(u"TBSubmenuItem3", c.c_button_forward);
    show(u"TBItem5", c.c_button_refresh);
    show(u"TBXItem53", c.c_button_stop);
    show(u"TBItem4", c.c_button_blankpage);
    show(u"TBXItem27", c.c_button_newtab);
    show(u"TBItem22", c.c_button_go);
    show(u"TBXItem13", c.c_button_favorites);
    show(u"TBSubmenuItem2", !c.c_hidemenubutton);
    // A width outside 50 to 1000 is replaced by 155, not moved to the nearer limit: 49 gives 155,
    // while 50 and 1000 are kept. Only the value in memory is corrected here.
    if (c.c_maxtabsize < 50 || c.c_maxtabsize > 1000) c.c_maxtabsize = 155;
    int width = c.c_maxtabsize;
    // The comparison must come before the three assignments below, which would make old and new
    // equal. It spares a redraw of all tabs when nothing about them has changed.
    bool changed = width != tabs_.TabWidth || c.c_tabtextbold != tabs_.Bold ||
                   static_cast<COLORREF>(c.c_tabhighlightcolor) != tabs_.HighlightColor;
    tabs_.TabWidth = width;
    tabs_.Bold = c.c_tabtextbold;
    tabs_.HighlightColor = static_cast<COLORREF>(c.c_tabhighlightcolor);
    if (full && changed) tabs_.RefreshAllTabs();
  } catch (...) {
  }
}

void TPluginTestForm::ApplyDownloadOptions() {
  const TSimpleConfig& c = *config_;
  for (Tfrmwb* page : Pages()) {
    DWORD dl = page->wb1().DownloadOptions;
    // Only the five listed bits are set or cleared, and any others in the page's options are kept.
    // Starting from 0x41 with just c_nojava on, the 0x40 and 0x01 are cleared and 0x10 is set,
    // which gives 0x10.
    auto bit = [&](bool on, DWORD flag) { dl = on ? (dl | flag) : (dl & ~flag); };
    bit(c.c_norunactivex, 0x20);
    bit(c.c_nodownactvex, 0x40);
    bit(c.c_nojava, 0x10);
    bit(c.c_nojavascript, 0x08);
    bit(c.c_enableimage, 0x01);
    page->wb1().DownloadOptions = dl;
  }
}

void TPluginTestForm::SiteWardenSwitchClick(int tag) {
  TSimpleConfig& c = *config_;
  // A tag is an index into this array, and kNames gives the setting's name at the same index, so
  // both lists have to keep the same order.
  bool* flags[] = {&c.c_norunactivex, &c.c_nodownactvex, &c.c_nojava, &c.c_nojavascript, &c.c_enableimage};
  static const char16_t* const kNames[] = {u"c_norunactivex", u"c_nodownactvex", u"c_nojava", u"c_nojavascript",
                                           u"c_enableimage"};
  // The tag has to be checked before it is used as an index. An entry with any other tag changes
  // and stores nothing.
  if (tag < 0 || tag > 4) return;
  *flags[tag] = !*flags[tag];
  // All five switches are stored, not just the one that was flipped, and the open pages get the
  // new options right after.
  for (int i = 0; i < 5; ++i) c.WriteInteger(kNames[i], *flags[i] ? 1 : 0);
  ApplyDownloadOptions();
}

void TPluginTestForm::ApplyTheme() {
  SetThemeColours(config_->c_theme_sub);
  // The old name is compared before it is overwritten. While the gate is set, the new name is
  // still recorded without a notification, so a later call with the same theme finds no change and
  // stays quiet.
  bool changed = g_switcher_theme != AsciiToWide(config_->c_theme2);
  g_switcher_theme = AsciiToWide(config_->c_theme2);
  if (changed && !g_theme_gate) RaiseSwitcherThemeChange();
}

void TPluginTestForm::RaiseSwitcherThemeChange() {
  // The switcher is the main form's, whose handler reaches every tab form;
  // a form without a main form has a switcher of its own.
  if (ApplicationHandle && IsWindow(ApplicationHandle))
    TBXSwitcherThemeChange();
  else
    SwitcherThemeChange();
}

void TPluginTestForm::ThemeEntryClick(int tag) {
  // The index is the entry's tag. A null leaves the stored colour alone: tag 0 selects "Default"
  // and tag 5 "Stripes" without forgetting a colour chosen earlier. Tag 6 selects "Aluminum" with
  // "white".
  static const char* const kByTag[] = {nullptr, "gray", "silver", "blue", nullptr, nullptr,
                                       "white", "red",  "green",  "yellow"};
  if (tag < 0 || tag > 9) return;
  TSimpleConfig& c = *config_;
  if (kByTag[tag]) c.c_theme_sub = kByTag[tag];
  SetThemeColours(c.c_theme_sub);
  c.c_theme2 = tag == 0 ? "Default" : tag == 5 ? "Stripes" : "Aluminum";
  // Both values have to be stored before the change is raised, because SwitcherThemeChange reads
  // c_theme_sub back from the stored configuration and not from the field.
  c.WriteString(u"c_theme_sub", AsciiToWide(c.c_theme_sub));
  c.WriteString(u"c_theme2", AsciiToWide(c.c_theme2));
  // The gate is opened for this change, and timer 41 closes it again after a second.
  g_theme_gate = false;
  g_switcher_theme = AsciiToWide(c.c_theme2);
  RaiseSwitcherThemeChange();
  SetTimer(handle_, 41, 1000, nullptr);
}

namespace {
struct ThemeEntry {
  const char16_t* name;
  int tag;
  const char16_t* caption;  // as designed: what CheckedThemeEntry names
  const char16_t* key;      // localised when the menu opens (null: never)
  bool full_only;           // shown only with the full theme set
};
// The tags are indexes into the table in ThemeEntryClick, and the captions have to match what
// CheckedThemeEntry returns. A new theme needs an entry in all three places.
const ThemeEntry kThemeEntries[] = {
    {u"TBXItem6", 0, u"Normal", nullptr, false},
    {u"TBXItemThemeStripes", 5, u"Stripes", u"msg_themestripes", false},
    {u"TBXItemThemeGray", 1, u"Gray", u"msg_themegray", false},
    {u"TBXItemThemeSilver", 2, u"Silver", u"msg_themesilver", false},
    {u"TBXItemThemeBlue", 3, u"Blue", u"msg_themeblue", false},
    {u"TBXItemThemeWhite", 6, u"White", nullptr, false},
    {u"TBXItemThemeRed", 7, u"Red", nullptr, true},
    {u"TBXItemThemeGreen", 8, u"Green", nullptr, true},
    {u"TBXItemThemeYellow", 9, u"Yellow", nullptr, true},
};
}  // namespace

void TPluginTestForm::BindThemeEntries() {
  for (const ThemeEntry& e : kThemeEntries) {
    if (TControl* item = toolbar_->Find(e.name)) {
      item->Tag = e.tag;
      // The handler takes the tag from the control that was clicked, so one lambda serves all
      // entries.
      item->OnClick = [this](TControl* sender) { ThemeEntryClick(sender->Tag); };
    }
  }
  int style = 0;
  for (const char16_t* name : {u"TBXItem19", u"TBXItemIconMac"}) {
    if (TControl* item = toolbar_->Find(name)) {
      item->Tag = style;
      item->OnClick = [this](TControl* sender) { IconStyleClick(sender->Tag); };
    }
    // The number goes up even when the control was not found, so TBXItemIconMac means style 1
    // whether or not TBXItem19 exists.
    ++style;
  }
}

void TPluginTestForm::TBXSubmenuItem1Popup() {
  try {
    std::u16string checked = CheckedThemeEntry();
    for (const ThemeEntry& e : kThemeEntries) {
      TControl* item = MenuItem(e.name);
      if (!item) continue;
      // The comparison uses the caption in the table and not the one on the control, which is
      // translated just below. The check mark therefore does not depend on the language.
      item->Checked = checked == e.caption;
      if (e.full_only) item->Visible = config_->ShowFullTheme;
      if (e.key) LocalizeEntry(e.name, e.key);
    }
    LocalizeEntry(u"TBXSubmenuItem4", u"msg_icon");
  } catch (...) {
  }
  // This stands outside the try block, so the icon entries get their check marks even when the
  // theme part has failed.
  TBXSubmenuItem4Popup();
}

void TPluginTestForm::TBXSubmenuItem4Popup() {
  try {
    TControl* gnome = MenuItem(u"TBXItem19");
    TControl* mac = MenuItem(u"TBXItemIconMac");
    // Any stored value other than 1 counts as the first style, just as SetIconStyle picks its
    // images.
    if (gnome) gnome->Checked = config_->c_icontheme != 1;
    if (mac) mac->Checked = config_->c_icontheme == 1;
  } catch (...) {
  }
}

std::u16string TPluginTestForm::CheckedThemeEntry() const {
  const std::string& theme = config_->c_theme2;
  // These two themes have no colour variants, so they are tested before the sub-theme, which may
  // still hold an earlier choice. With another theme the sub-theme decides, and a name not in the
  // list is shown as Silver.
  if (theme == "Default") return u"Normal";
  if (theme == "Stripes") return u"Stripes";
  static const char16_t* const kEntries[][2] = {{u"gray", u"Gray"},   {u"blue", u"Blue"},   {u"white", u"White"},
                                                {u"red", u"Red"},     {u"green", u"Green"}, {u"yellow", u"Yellow"}};
  for (auto& e : kEntries)
    if (SameTextW(AsciiToWide(config_->c_theme_sub), e[0])) return e[1];
  return u"Silver";
}

void TPluginTestForm::SwitcherThemeChange() {
  // Nothing is coloured until the form declares itself ready, and timer 42 is not started either.
  if (!ReadyForThemes) return;
  if (g_switcher_theme != u"Aluminum") {
    tabs_.SetColors(clBtnFace, clNone);
    ProgressBarColor = 0x8000000D;  // highlight
    ProgressBarBackColor = clBtnFace;
  } else {
    std::u16string sub = config_->ReadString(u"c_theme_sub", u"silver");
    const ThemeRow* row = ThemeOf(WideToAnsi(sub));
    // "gray" has no row in the table and gets 223 here. Another name without a row gets 233, which
    // is also silver's strip colour.
    tabs_.SetColors(row ? row->strip : (SameTextW(sub, u"gray") ? RGB(223, 223, 223) : RGB(233, 233, 233)), 0);
    // The bar is drawn a little darker than its frame: with the gray colours 159 becomes 134.
    ProgressBarColor = ShadeColour(g_colours.frame1, -25);
    ProgressBarFrameColor = g_colours.frame1;
    ProgressBarBackColor = g_colours.base;
  }
  SetTimer(handle_, 42, 100, nullptr);
}

void TPluginTestForm::SetIconStyle(int style) {
  ToolbarImages = style == 1 ? u"TBXImageList12" : u"TBXImageList11";
  // Each toolbar item is made at least one pixel taller than the address box.
  for (const std::unique_ptr<TControl>& item : Toolbar().Controls()) item->MinHeight = IEAddress1.Height + 1;
}

void TPluginTestForm::IconStyleClick(int style) {
  SetIconStyle(style);
  config_->c_icontheme = style;
  config_->WriteInteger(u"c_icontheme", style);
  // The choice is stored once, by the form that was clicked. The other open forms only change
  // their images.
  for (TPluginTestForm* form : Forms())
    if (form != this) form->SetIconStyle(style);
}

void TPluginTestForm::UpdateTabBarVisibility() {
  // All three conditions are needed: a second tab brings the strip back, and so does hiding the
  // toolbar. The pages are laid out afterwards because the strip's space has been freed or taken.
  bool hide = config_->c_hidetabbar && tabs_.PageTabCount() == 1 && ToolbarVisible;
  ShowWindow(tabs_.Handle(), hide ? SW_HIDE : SW_SHOW);
  LayoutPages();
}

void TPluginTestForm::TabsChanged(bool restart) {
  UpdateTabBarVisibility();
  // Setting a timer that is already running starts its delay again, so several tab changes within
  // half a second lead to one event after the last.
  if (restart) SetTimer(handle_, 201, 500, nullptr);
}

void TPluginTestForm::TBXSubmenuItem17Click() {
  try {
    const TSimpleConfig& c = *config_;
    const struct {
      const char16_t* name;
      const char16_t* key;
      bool on;
    } kBars[] = {{u"TBXItem72", u"msg_showtoolbar", c.c_showtoolbar},
                 {u"TBXItem20", u"msg_showstatusbar", c.c_showstatusbar},
                 {u"TBXItem75", u"msg_hidetabbar", c.c_hidetabbar},
                 {u"TBXItem70", u"msg_hidemenubutton", c.c_hidemenubutton},
                 {u"TBXItem69", u"msg_replaceiecontext", c.c_replaceiecontextmenu}};
    for (const auto& bar : kBars) {
      if (TControl* item = MenuItem(bar.name)) item->Checked = bar.on;
      LocalizeEntry(bar.name, bar.key);
    }
    // The context menu entry can be used only while the menu button is hidden, and the tab bar
    // entry only while the toolbar is shown. The second matches UpdateTabBarVisibility, where
    // hiding the strip has no effect without the toolbar.
    if (TControl* item = MenuItem(u"TBXItem69")) item->Enabled = c.c_hidemenubutton;
    if (TControl* item = MenuItem(u"TBXItem75")) item->Enabled = c.c_showtoolbar;
  } catch (...) {
  }
}

void TPluginTestForm::ToggleToolbar() {
  // A standalone form always shows its toolbar, so the request is answered with a notice and the
  // stored setting is left as it is.
  if (standalone_) {
    StandaloneCommand(u"notsupport", {});
    return;
  }
  config_->c_showtoolbar = !config_->c_showtoolbar;
  config_->WriteInteger(u"c_showtoolbar", config_->c_showtoolbar);
  if (config_->c_showtoolbar) IEAddress1.LoadHistory();
  // This has to be current before the strip is updated, since the strip may be hidden only while
  // the toolbar is visible.
  ToolbarVisible = config_->c_showtoolbar;
  UpdateTabBarVisibility();
}

void TPluginTestForm::ToggleStatusBar() {
  config_->c_showstatusbar = !config_->c_showstatusbar;
  config_->WriteInteger(u"c_showstatusbar", config_->c_showstatusbar);
  StatusBarVisible = config_->c_showstatusbar;
  LayoutPages();
}

void TPluginTestForm::ToggleHideTabBar() {
  config_->c_hidetabbar = !config_->c_hidetabbar;
  config_->WriteInteger(u"c_hidetabbar", config_->c_hidetabbar);
  UpdateTabBarVisibility();
}

void TPluginTestForm::ToggleHideMenuButton() {
  config_->c_hidemenubutton = !config_->c_hidemenubutton;
  config_->WriteInteger(u"c_hidemenubutton", config_->c_hidemenubutton);
  if (TControl* menu = MenuItem(u"TBSubmenuItem2")) menu->Visible = !config_->c_hidemenubutton;
}

void TPluginTestForm::ToggleReplaceContextMenu() {
  config_->c_replaceiecontextmenu = !config_->c_replaceiecontextmenu;
  config_->WriteInteger(u"c_replaceiecontextmenu", config_->c_replaceiecontextmenu);
}

// ---- zoom, user agent, browsing switches -----------------------------------------------------

void TPluginTestForm::ZoomClick(int tag) {
  Tfrmwb* page = CurrentPage();
  // Without a document there is nothing to zoom, and the stored value is not changed.
  if (!page->wb1().Document()) return;
  // A page starts at the stored c_zoomvalue, which may hold any 32-bit
  // value: the step at the end of the type overflowed, so it is taken wide.
  int value = static_cast<int>(std::clamp<int64_t>(int64_t{page->ZoomPercent} + (tag == 0 ? 10 : -10), 20, 400));
  // Values next to 100 snap to it: a page at 85 goes to 95 and so to 100. The limits 90 and 110
  // are not caught, so a step away from 100 still works.
  if (value > 90 && value < 110) value = 100;
  SetZoomLevel(value);
}

void TPluginTestForm::SetZoomLevel(int level) {
  Tfrmwb* page = CurrentPage();
  // An older control cannot zoom pages. The status text is cleared, the user is told, and the
  // method returns before the setting is touched.
  if (GetBrowserMajorVersion() < 7) {
    StatusPanel[4].clear();
    MessageBoxW(handle_, u"Page Zoom works only with IE7 or later version.", u"information", MB_OK);
    return;
  }
  page->SetPageZoom(level);
  // The value is read back from the page instead of taken from the parameter, so what is stored
  // and shown is what the page really uses.
  config_->c_zoomvalue = page->ZoomPercent;
  config_->WriteInteger(u"c_zoomvalue", config_->c_zoomvalue);
  ShowBalloon(&tabs_, u"Information", 1, u"Zoom " + Percent(page->ZoomPercent));
}

void TPluginTestForm::TBXSubmenuItem15Click() {
  try {
    TControl* menu = MenuItem(u"TBXSubmenuItem15");
    // The loop below keeps the first three entries and removes the rest from the end, so the
    // levels do not pile up each time the menu is opened.
    if (!menu) return;
    while (menu->Controls().size() > 3) menu->Remove(menu->Controls().back().get());
    int zoom = CurrentPage()->ZoomPercent;
    for (int level : ZoomLevels()) {
      TControl* item = AddControl(menu, u"TBItem", u"");
      item->Caption = Percent(level);
      item->Tag = level;
      item->ImageIndex = -1;
      // Only an exact match is checked. At 110, which ZoomClick can reach, no level is marked.
      item->Checked = level == zoom;
      item->GroupIndex = 1;
      if (level == 100) item->ShortCut = u"Ctrl+0";
      item->OnClick = [this](TControl* sender) { SetZoomLevel(sender->Tag); };
    }
  } catch (...) {
  }
}

// The list ends at 20 and 400, the limits that ZoomClick steps within.
std::vector<int> TPluginTestForm::ZoomLevels() { return {20, 40, 60, 80, 100, 120, 140, 160, 180, 200, 260, 300, 400}; }

// The page's text size (0 smallest to 4 largest), within the sizes its
// control offers; it is not stored.
void TPluginTestForm::TBItem14Click(int tag) {
  try {
    WebBrowser& b = CurrentPage()->wb1();
    int size = tag;
    int32_t range = 0;
    if (SUCCEEDED(b.ExecWB(OLECMDID_GETZOOMRANGE, OLECMDEXECOPT_DONTPROMPTUSER, 0, &range))) {
      // The answer holds the smallest size in the low word and the largest in the high word, both
      // signed. 0x00040000 means 0 to 4, so a tag of 6 would become 4. If the query fails, the tag
      // is used unchanged.
      int lo = static_cast<int16_t>(range & 0xFFFF), hi = static_cast<int16_t>((range >> 16) & 0xFFFF);
      if (size < lo) size = lo;
      if (size > hi) size = hi;
    }
    b.ExecWB(OLECMDID_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, size, nullptr);
  } catch (...) {
  }
}

void TPluginTestForm::TBSubmenuItem4Popup() {
  try {
    int32_t size = -1;
    // When the control gives no size, -1 is compared instead. It equals none of the sizes 0 to 4,
    // so no size is marked.
    if (FAILED(CurrentPage()->wb1().ExecWB(OLECMDID_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, 0, &size))) size = -1;
    if (TControl* menu = MenuItem(u"TBSubmenuItem4"))
      for (const auto& item : menu->Controls()) item->Checked = item->Tag == size;
  } catch (...) {
  }
}

void TPluginTestForm::TBXSubmenuItem9Popup() {
  try {
    TSimpleConfig& c = *config_;
    auto check = [this](const char16_t* name, bool on) {
      if (TControl* item = MenuItem(name)) item->Checked = on;
    };
    std::string debugger;
    RegReadString(HKEY_CURRENT_USER, kScriptDebugger, &debugger);
    check(u"TBXItem42", debugger == "yes");
    DWORD smooth = 1;
    // A value that is missing or cannot be read counts as 1, smooth scrolling on. The entry is
    // worded as a switch to disable it, so it is checked for any other value.
    if (!RegReadDword(HKEY_CURRENT_USER, kSmoothScroll, &smooth)) smooth = 1;
    check(u"TBItem25", smooth != 1);
    DWORD flags = 0;
    // The entry stands for working offline, hence the negation.
    check(u"TBXItem38", !InternetGetConnectedState(&flags, 0));
    check(u"TBXItem43", c.c_usemiddlemouse2);
    check(u"TBXItem11", c.c_disablenavsound);
    // The submenus' own checks.
    const bool sitewarden[] = {c.c_norunactivex, c.c_nodownactvex, c.c_nojava, c.c_nojavascript, c.c_enableimage};
    // The names follow the order of the values in the array above. A switch added to one needs a
    // partner at the same place in the other.
    const char16_t* const kSiteWarden[] = {u"TBXItem30", u"TBXItem29", u"TBXItem32", u"TBXItem31", u"TBXItem41"};
    for (int i = 0; i < 5; ++i) check(kSiteWarden[i], sitewarden[i]);
    check(u"TBXItem9", c.AllowClickRunning);
    check(u"TBXItem59", c.c_useragent == 1);
    check(u"TBXItem60", c.c_useragent != 1);
    if (TControl* refresh = MenuItem(u"TBXItem65")) {
      bool running = CurrentPage()->AutoRefreshOn();
      refresh->Caption = LocalizedOr(u"msg_autorefresh") + (running ? u" " + LocalizedOr(u"msg_stop") : u"");
      refresh->ImageIndex = running ? 14 : 3;
    }
    static const std::pair<const char16_t*, const char16_t*> kCaptions[] = {
        {u"TBItem25", u"msg_disablesmoothscroll"}, {u"TBXSubmenuItem12", u"msg_screenshot"},
        {u"TBXItem56", u"msg_grabvisiblepart"},    {u"TBXItem55", u"msg_grabentirepage"},
        {u"TBXItem42", u"msg_disablescripterror"}, {u"TBXItem11", u"msg_disablenavsound"},
        {u"TBXItem43", u"msg_enablemiddleclick"},  {u"TBXItem44", u"msg_addtoautourl"},
        {u"TBXItem45", u"msg_deleteprogramdata"},  {u"TBXSubmenuItem15", u"msg_zoom"},
        {u"TBXItem63", u"msg_zoomin"},             {u"TBXItem62", u"msg_zoomout"},
        {u"TBXItem64", u"msg_createappshortcut"},  {u"TBXItem21", u"msg_bookmarkinkestrel"},
        {u"TBXItem68", u"msg_hightlightaddress"},  {u"TBXItem76", u"msg_noshortcuts"},
        {u"TBXItem82", u"msg_open"},               {u"TBXItem36", u"msg_saveas"},
        {u"TBXItem37", u"msg_viewsource"},         {u"TBXItem38", u"msg_workoffline"},
        {u"TBXItem39", u"msg_properties"}};
    for (auto [name, key] : kCaptions) LocalizeEntry(name, key);
  } catch (...) {
  }
}

void TPluginTestForm::UserAgentClick(int tag) {
  bool old_control = GetBrowserMajorVersion() < 8;
  // With a control older than version 8 the choice is forced to 0, which also keeps the second
  // message below from appearing. The field has to be set before ApplyUserAgent, which reads it.
  config_->c_useragent = old_control ? 0 : tag;
  config_->WriteInteger(u"c_useragent", config_->c_useragent);
  ApplyUserAgent();
  if (old_control) MessageBoxW(handle_, u"It works only with IE8 or later version.", u"information", MB_OK);
  if (config_->c_useragent != 0)
    MessageBoxW(handle_, UserAgentNotice, u"Information", MB_OK);
}

void TPluginTestForm::ApplyUserAgent() {
  try {
    std::u16string agent = config_->ReadString(u"kestrel_useragent", u"");
    // A stored agent that would split the request's header is never sent.
    bool clean = std::none_of(agent.begin(), agent.end(), [](char16_t ch) { return ch < 0x20 || ch == 0x7F; });
    // All four conditions must hold before the stored agent is used. In any other case the
    // session's agent is refreshed, so switching the option off also undoes an agent set earlier.
    // The round trip through the ANSI code page can replace characters that it does not contain.
    if (GetBrowserMajorVersion() >= 8 && config_->c_useragent == 1 && !agent.empty() && clean)
      UrlMkSetSessionOption(URLMON_OPTION_USERAGENT, AnsiToWide(WideToAnsi(agent)));
    else
      UrlMkSetSessionOption(URLMON_OPTION_USERAGENT_REFRESH, u"");
  } catch (...) {
  }
}

void TPluginTestForm::ScriptErrorsClick() {
  std::string value;
  RegReadString(HKEY_CURRENT_USER, kScriptDebugger, &value);
  // The new state is derived from the registry and not from the setting, so a change made by
  // another program is respected. A missing value leaves the string empty and is therefore
  // switched to "yes".
  bool turn_on = !SameTextA(value, "yes");
  RegWriteString(HKEY_CURRENT_USER, kScriptDebugger, turn_on ? "yes" : "no");
  // The setting has to follow the registry, because a full ApplyAppearance writes "yes" again
  // whenever it is on.
  config_->c_disablescripterror = turn_on;
  config_->WriteInteger(u"c_disablescripterror", turn_on ? 1 : 0);
  BroadcastIeSettingChange();
}

void TPluginTestForm::SmoothScrollClick() {
  DWORD value = 1;
  if (!RegReadDword(HKEY_CURRENT_USER, kSmoothScroll, &value)) value = 1;
  // Only switching off asks first. Any answer but yes leaves both the registry and the other
  // windows untouched. A value other than 1 is turned back to 1 without a question.
  if (value == 1 && MessageBoxW(handle_, LocalizedOr(u"msg_smoothscroll"), u"Confirm",
                                MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  RegWriteDword(HKEY_CURRENT_USER, kSmoothScroll, value == 1 ? 0 : 1);
  BroadcastIeSettingChange();
}

void TPluginTestForm::NavigationSoundClick() {
  config_->c_disablenavsound = !config_->c_disablenavsound;
  config_->WriteInteger(u"c_disablenavsound", config_->c_disablenavsound);
  // The sound setting is stored and applied with every version. The message below only tells users
  // of an older control that it has no effect there.
  SetNavigationSoundsOff(config_->c_disablenavsound);
  if (GetBrowserMajorVersion() < 7)
    MessageBoxW(handle_, u"It works only with IE7 or later version.", u"information", MB_OK);
}

void TPluginTestForm::MiddleClickClick() {
  config_->c_usemiddlemouse2 = !config_->c_usemiddlemouse2;
  config_->WriteInteger(u"c_usemiddlemouse2", config_->c_usemiddlemouse2);
}

void TPluginTestForm::WorkOfflineClick() {
  // The session's connected state: offline by the user, or connected.
  DWORD flags = 0;
  bool connected = InternetGetConnectedState(&flags, 0);
  SetConnectedState(!connected);
}

void TPluginTestForm::AllowRightClickClick() {
  Tfrmwb* page = CurrentPage();
  if (!page->wb1().Document()) return;
  AllowRightClickGeneral(page);
  ShowBalloon(&tabs_, u"Information", 1, LocalizedOr(u"menu_allowclick_msg"));
}

void TPluginTestForm::ImprovedAllowClickClick() {
  TSimpleConfig& c = *config_;
  c.AllowClickRunning = !c.AllowClickRunning;
  // The running state is kept for the next start only if the user asked for that. Otherwise the
  // switch lasts no longer than this configuration object.
  if (c.c_keepimprove) {
    c.c_enableimprove = c.AllowClickRunning;
    c.WriteInteger(u"c_enableimprove", c.c_enableimprove);
  }
  if (c.AllowClickRunning)
    MessageBoxW(handle_, LocalizedOr(u"menu_allowclick_b_msg"), u"information", MB_OK);
  else
    ShowBalloon(&tabs_, u"Information", 1, u"Allow right click (improved) Stopped.");
}

void TPluginTestForm::ApplyTopWindowMaximized() {
  // This flag is what allows SaveTopWindowMaximized to store anything, so it is set even when the
  // window is not maximized here.
  IsPopupWindow = true;
  HWND top = TopLevelAncestor(handle_);
  if (config_->ReadInteger(u"c_topwindowmax", 0) == 1 && !(GetWindowLongW(top, GWL_STYLE) & WS_MAXIMIZE))
    ShowWindow(top, SW_SHOWMAXIMIZED);
}

void TPluginTestForm::SaveTopWindowMaximized() {
  if (!IsPopupWindow) return;
  HWND top = TopLevelAncestor(handle_);
  DWORD style = static_cast<DWORD>(GetWindowLongW(top, GWL_STYLE));
  // While the window is minimized, the stored state is left alone, so that minimizing a maximized
  // window does not lose its saved 1.
  if (style & WS_MINIMIZE) return;
  config_->WriteInteger(u"c_topwindowmax", (style & WS_MAXIMIZE) ? 1 : 0);
}

}  // namespace cv
