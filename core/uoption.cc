/*
 * Builds the modal options dialog, carries settings between the config and its controls, and opens
 * it for a tab form. The Bindings table joins a control to a config field through one shared name;
 * SetBound copies field to control and StoreBound copies back. The constructor creates the
 * controls, ShowOptions and FormShow give them localised captions, and FormShow fills them, so a
 * change stays in the dialog until OkClick stores, saves and applies it. Gestures are also edited
 * in a live object, which FormClose sets back to the config. The tab form can be freed while the
 * dialog runs, so ShowOptions checks a life token afterwards.
 */
#include "core/uoption.h"

#include <algorithm>
#include <map>

#include "core/test.h"
#include "core/uchannel.h"
#include "core/uconfig.h"
#include "core/ufrmgesture.h"
#include "core/ugesture.h"
#include "core/ufunction2.h"
#include "core/uhelper.h"
#include "core/uie_nshandler.h"
#include "core/uregistry.h"
#include "core/uwbhelper.h"
#include "platform/win/dialogs.h"
#include "platform/win/text.h"
#include "platform/win/wininet.h"
#include "platform/win/window.h"

using namespace win;

namespace cv {

namespace {

// Feature numbers for SetUrlFeature. OkClick passes each with the per-process flag, and just when
// its setting has changed.
constexpr int kPopupManagement = 5, kRestrictActiveXInstall = 10, kAddonManagement = 13;
// Ends with a backslash because a feature name and the program's file name are appended directly;
// that file name is the name of the registry value.
constexpr char kFeatureControl[] = "Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\";

// A setting of the table by name: its kind (N, F, T, A) and its field.
struct TSettingRef {
  // The first letter of the kind given in CV_SETTINGS. It tells which type the field pointer may
  // be cast to: N is int32_t, F is bool and T is std::u16string.
  char kind;
  // Gives the field's address inside the config passed in, so the pointer is good no longer than
  // that object. The type is lost in void*, and a cast that does not match kind would read the
  // wrong bytes.
  void* (*field)(TSimpleConfig& c);
};

// Expands CV_SETTINGS into a map from a field's name to its kind and an accessor, built on the
// first call. A setting added to CV_SETTINGS can be found by name without a change here. The empty
// u"" before #name makes the joined literal a UTF-16 one.
const std::map<std::u16string, TSettingRef>& SettingRefs() {
  static const std::map<std::u16string, TSettingRef> refs = {
#define CV_OPTION_REF(kind, name, dflt) {u"" #name, {#kind[0], [](TSimpleConfig& c) -> void* { return &c.name; }}},
      CV_SETTINGS(CV_OPTION_REF)
#undef CV_OPTION_REF
  };
  return refs;
}

// A bound control: the setting it edits, its page, its kind (C check box
// or check-list row, S spin with its range, E edit, M pattern memo, D
// drop-down index, K colour box).
struct TBinding {
  // Has to match both the control's name in BuildPages and the field's name in CV_SETTINGS. A
  // mismatch gives no error: SetBound and StoreBound return when the control is missing, and
  // FieldNumber gives 0 for an unknown field.
  const char16_t* name;
  int page;
  char kind;
  // Used for kind S, both when the value is shown and when it is stored; other kinds leave them at
  // 0.
  int64_t low = 0, high = 0;
};

// A new plain setting needs a control of that name in BuildPages and a row here; FillControls and
// OkClick then cover it. It also needs an entry in PageResetList if the page's own reset should
// reach it. Controls whose value is not a config field, such as the connection maximum, are
// handled apart.
const std::vector<TBinding>& Bindings() {
  static const std::vector<TBinding> b = {
      {u"c_openienewpopup", 0, 'C'},
      {u"c_enableaddressdel", 0, 'C'},
      {u"c_displaytitle", 0, 'C'},
      {u"c_enablepopupblocker", 0, 'C'},
      {u"c_enableactivexband", 0, 'C'},
      {u"c_enablewheelswitchtab2", 0, 'C'},
      {u"c_closemethod", 0, 'D'},
      {u"c_maxtabsize", 1, 'S', 50, 1000},
      {u"c_tabhighlightcolor", 1, 'K'},
      {u"c_tabtextbold", 1, 'C'},
      {u"c_externalbrowser", 1, 'E'},
      {u"c_externalname", 1, 'E'},
      {u"c_externalbrowser2", 1, 'E'},
      {u"c_externalname2", 1, 'E'},
      {u"c_iecapture_removescroll", 1, 'C'},
      {u"c_iecapture_program", 1, 'E'},
      {u"c_enablecookiesync", 2, 'C'},
      {u"c_enablecookiepattern", 2, 'C'},
      {u"c_cookiepattern", 2, 'M'},
      {u"c_cookiepatternexclude", 2, 'M'},
      {u"c_useragent", 2, 'D'},
      {u"c_norunactivex", 3, 'C'},
      {u"c_nodownactvex", 3, 'C'},
      {u"c_nojava", 3, 'C'},
      {u"c_nojavascript", 3, 'C'},
      {u"c_enableimage", 3, 'C'},
      {u"c_autologin_quillmoss", 4, 'C'},
      {u"c_enabletimer", 5, 'C'},
      {u"c_timerinterval", 5, 'S', 10, 1000000},
      {u"c_keepimprove", 5, 'C'},
      {u"c_enableallowclickpattern", 5, 'C'},
      {u"c_allowclickpattern", 5, 'M'},
      {u"c_allowclickpatternexclude", 5, 'M'},
      {u"c_button_back", 6, 'C'},
      {u"c_button_forward", 6, 'C'},
      {u"c_button_refresh", 6, 'C'},
      {u"c_button_stop", 6, 'C'},
      {u"c_button_blankpage", 6, 'C'},
      {u"c_button_sitewarden", 6, 'C'},
      {u"c_button_newtab", 6, 'C'},
      {u"c_button_favorites", 6, 'C'},
      {u"c_button_go", 6, 'C'},
      {u"c_showtoolbar", 6, 'C'},
      {u"c_showstatusbar", 6, 'C'},
      {u"c_hidetabbar", 6, 'C'},
      {u"c_hidemenubutton", 6, 'C'},
      {u"c_replaceiecontextmenu", 6, 'C'},
      {u"c_favsorttype", 6, 'D'},
      {u"c_enablegesture", 8, 'C'},
      {u"c_gesture_strokestyle", 8, 'K'},
      {u"c_gesture_strokewidth", 8, 'S', 1, 50},
      {u"c_gesture_showpreview", 8, 'C'},
      {u"c_gesture_previewfontsize", 8, 'S', 8, 50},
      {u"c_gesture_previewinterval", 8, 'S', 10, 1000000},
      {u"c_enableuserhotkey", 9, 'C'},
      {u"c_flashfix_enable", 11, 'C'},
      {u"c_flashfix_pattern", 11, 'M'},
      {u"c_external_enable", 11, 'C'},
      {u"c_addon_management", 11, 'C'},
  };
  return b;
}

// Null for a name that is not in the table. The pointer stays good for the whole run because the
// table is static.
const TBinding* BindingOf(std::u16string_view name) {
  for (const TBinding& b : Bindings())
    if (name == b.name) return &b;
  return nullptr;
}

// Reads numbers and flags alike as int64_t, so callers can clamp without caring about the field's
// width. An unknown name or a text setting reads as 0.
int64_t FieldNumber(TSimpleConfig& c, std::u16string_view name) {
  auto it = SettingRefs().find(std::u16string(name));
  if (it == SettingRefs().end()) return 0;
  void* f = it->second.field(c);
  switch (it->second.kind) {
    case 'N': return *static_cast<int32_t*>(f);
    case 'F': return *static_cast<bool*>(f) ? 1 : 0;
    default: return 0;
  }
}

// The counterpart of FieldNumber. The narrowing loses nothing for StoreBound, whose spin values
// end at 1000000 and whose other values are an int or 0 and 1. Other kinds and unknown names leave
// the config unchanged.
void SetFieldNumber(TSimpleConfig& c, std::u16string_view name, int64_t v) {
  auto it = SettingRefs().find(std::u16string(name));
  if (it == SettingRefs().end()) return;
  void* f = it->second.field(c);
  if (it->second.kind == 'N') *static_cast<int32_t*>(f) = static_cast<int32_t>(v);
  if (it->second.kind == 'F') *static_cast<bool*>(f) = v != 0;
}

// Points into the config itself, so assigning through the result edits the setting. Null for an
// unknown name or a setting that is not text.
std::u16string* FieldText(TSimpleConfig& c, std::u16string_view name) {
  auto it = SettingRefs().find(std::u16string(name));
  if (it == SettingRefs().end() || it->second.kind != 'T') return nullptr;
  return static_cast<std::u16string*>(it->second.field(c));
}

// Registry values under the feature keys are named by the program file without its folder:
// "C:\Apps\host.exe" gives "host.exe". A path without a separator is used whole.
std::string ExeFileName() {
  std::u16string exe = GetExeFileName();
  size_t slash = exe.find_last_of(u"\\/");
  return WideToAnsi(slash == std::u16string::npos ? exe : exe.substr(slash + 1));
}

// The controls each page's "Set current tab options to default" resets.
const std::vector<std::u16string>& PageResetList(int page) {
  // Keyed by page number. The pattern memos are left out on purpose of the lists for pages 2, 5
  // and 11, so resetting such a page keeps the address patterns the user typed.
  static const std::map<int, std::vector<std::u16string>> lists = {
      {0, {u"c_openienewpopup", u"c_enableaddressdel", u"c_displaytitle", u"c_enablepopupblocker",
           u"c_enableactivexband", u"c_enablewheelswitchtab2", u"c_closemethod"}},
      {1, {u"c_maxtabsize", u"c_tabtextbold", u"c_tabhighlightcolor", u"c_externalbrowser", u"c_externalname",
           u"c_externalbrowser2", u"c_externalname2", u"c_iecapture_removescroll", u"c_iecapture_program"}},
      {2, {u"c_enablecookiesync", u"c_useragent", u"c_enablecookiepattern"}},
      {3, {u"c_norunactivex", u"c_nodownactvex", u"c_nojava", u"c_nojavascript", u"c_enableimage"}},
      {4, {u"c_autologin_quillmoss"}},
      {5, {u"c_enabletimer", u"c_timerinterval", u"c_keepimprove", u"c_enableallowclickpattern"}},
      {6, {u"c_button_back", u"c_button_forward", u"c_button_refresh", u"c_button_stop", u"c_button_blankpage",
           u"c_button_sitewarden", u"c_button_newtab", u"c_button_favorites", u"c_button_go", u"c_showtoolbar",
           u"c_showstatusbar", u"c_hidetabbar", u"c_hidemenubutton", u"c_replaceiecontextmenu", u"c_favsorttype"}},
      {8, {u"c_gesture_strokestyle", u"c_gesture_strokewidth", u"c_enablegesture", u"c_gesture_showpreview",
           u"c_gesture_previewfontsize", u"c_gesture_previewinterval"}},
      {9, {u"c_enableuserhotkey"}},
      {11, {u"c_flashfix_enable", u"c_external_enable", u"c_addon_management"}},
  };
  // The function returns a reference, so the empty list for pages without an entry, 7 and 10, has
  // to outlive the call.
  static const std::vector<std::u16string> none;
  auto it = lists.find(page);
  return it == lists.end() ? none : it->second;
}


}  // namespace

// Takes a fresh TSimpleConfig and assigns each setting in CV_SETTINGS its default from the same
// table. This happens once, on the first call, and later calls return the same object, which
// callers must treat as read-only.
const TSimpleConfig& DefaultSettings() {
  static const TSimpleConfig defaults = [] {
    TSimpleConfig c;
#define CV_OPTION_DEFAULT(kind, name, dflt) c.name = dflt;
    CV_SETTINGS(CV_OPTION_DEFAULT)
#undef CV_OPTION_DEFAULT
    return c;
  }();
  return defaults;
}

// The config is borrowed, not owned. BuildPages has to come before BindHandlers, which uses
// GestureCommand, ShortcutCommand and the user agent box without testing them for null. The bound
// controls get their values later, in FormShow.
Tfrmoption::Tfrmoption(TPluginTestForm* tab_form, HWND parent_window, TSimpleConfig* config)
    : Tfrmmodal(tab_form, u"frmoption", parent_window), Config(config) {
  ClientWidth = 515;
  ClientHeight = 404;
  Caption = u"Options";
  BuildPages();
  BindHandlers();
  ShowPage(0);
  // This page stays out of reach: FormShow goes to page 0 when 7 is asked for or was remembered.
  Sheet(7)->Visible = false;
  LoginDataChanged = false;
  Logins = std::make_unique<Tautologin>();
  LoadLoginList();
  // Starting values from the saved settings. ShowOptions replaces both strings with those of the
  // live gesture object before the dialog is shown.
  GestureDefinitions = Config->c_gesture_data2;
  GestureValues = Config->c_gesture_data_value2;
}

// Remembers the last page here and not in OkClick, so it is kept after Cancel too. The two numbers
// are written singly, without a full save that would belong to OK.
Tfrmoption::~Tfrmoption() {
  try {
    // Null when ShowOptions found the tab form gone; the settings may have been freed with it, so
    // nothing may be touched.
    if (Config) {
      Config->c_optionlastselectidx = ActivePage();
      Config->c_optionlastselectidx2 = EnhancePages->Tag;
      Config->WriteInteger(u"c_optionlastselectidx", Config->c_optionlastselectidx);
      Config->WriteInteger(u"c_optionlastselectidx2", Config->c_optionlastselectidx2);
    }
  } catch (...) {
  }
}

// The index is the sheet's place in kSheets, 0 to 11, and is not checked here. It works because
// BuildPages adds nothing but those sheets directly to Pages.
TControl* Tfrmoption::Sheet(int index) { return Pages->Controls()[static_cast<size_t>(index)].get(); }

int Tfrmoption::ActivePage() const { return Pages->Tag; }

// The active page is held in the page control's Tag. An index outside 0 to kPageCount - 1 is
// ignored, and the current page stays.
void Tfrmoption::ShowPage(int index) {
  if (index < 0 || index >= kPageCount) return;
  Pages->Tag = index;
}

// The names given here are looked up again by Bindings, BindHandlers, FormShow and ShowOptions, so
// a rename has to be made in all of them. Some children are reached by position instead: sheets,
// drop-down items, check-list rows and list columns. Their order therefore matters as much as
// their names.
void Tfrmoption::BuildPages() {
  Pages = AddControl(this, u"PageControl", u"TntPageControl1");
  // A row's place is the page number used by Bindings, PageResetList and the remembered last page.
  // The digits in the control names say nothing about it: page 1 is TntTabSheet9.
  static const char16_t* const kSheets[kPageCount][2] = {
      {u"TntTabSheet1", u"Program 1"},     {u"TntTabSheet9", u"Program 2"},
      {u"TntTabSheet12", u"Cookies"},      {u"TntTabSheet3", u"SiteWarden"},
      {u"TntTabSheet6", u"Auto login"},    {u"TntTabSheet2", u"Allow right click"},
      {u"TntTabSheet7", u"Interface"},     {u"TntTabSheet5", u"AutoURL for IE"},
      {u"TntTabSheet10", u"Mouse gesture"}, {u"TntTabSheet11", u"User shortcuts"},
      {u"TntTabSheet4", u"Kestrel options"}, {u"TntTabSheet8", u"Enhance!!"},
  };
  std::vector<TControl*> sheet;
  for (auto& s : kSheets) {
    TControl* t = AddControl(Pages, u"TabSheet", s[0]);
    t->Caption = s[1];
    sheet.push_back(t);
  }
  auto check = [](TControl* parent, std::u16string_view name, std::u16string_view caption) {
    TControl* c = AddControl(parent, u"CheckBox", name);
    c->Caption = std::u16string(caption);
    return c;
  };
  auto control = [](TControl* parent, std::u16string_view kind, std::u16string_view name) {
    return AddControl(parent, kind, name);
  };
  // An item's position is the value stored in the setting, through the drop-down's Tag. In
  // c_closemethod "Close kestrel tab" is 2, so inserting an item before it would change what saved
  // settings mean.
  auto items = [](TControl* combo, std::initializer_list<const char16_t*> captions) {
    int i = 0;
    for (const char16_t* c : captions) AddControl(combo, u"Item", AsciiToWide(std::to_string(i++)))->Caption = c;
  };
  auto label = [](TControl* parent, std::u16string_view name, std::u16string_view caption) {
    TControl* l = AddControl(parent, u"Label", name);
    l->Caption = std::u16string(caption);
    return l;
  };
  auto button = [](TControl* parent, std::u16string_view name, std::u16string_view caption) {
    TControl* b = AddControl(parent, u"Button", name);
    b->Caption = std::u16string(caption);
    return b;
  };
  // [0]
  check(sheet[0], u"c_openienewpopup", u"Open new pop-up with original IE");
  check(sheet[0], u"c_enableaddressdel", u"Enable address item delete (Ctrl+Del)");
  check(sheet[0], u"c_displaytitle", u"Display current title on Kestrel tab");
  check(sheet[0], u"c_enablepopupblocker", u"Enable popup blocker");
  check(sheet[0], u"c_enableactivexband", u"Enable yellow security band when ActiveX is installing");
  check(sheet[0], u"c_enablewheelswitchtab2", u"Scroll mouse wheel on the tab strip to switch tabs");
  label(sheet[0], u"TntLabel1", u"Action after Corvessa Close");
  items(control(sheet[0], u"ComboBox", u"c_closemethod"),
        {u"Open current Corvessa URL", u"History back", u"Close kestrel tab"});
  TControl* rendering = control(sheet[0], u"GroupBox", u"grprendering");
  rendering->Caption = u"IE Rendering Mode (IE8 or later)";
  label(rendering, u"lblrendering", u"Get,Set IE Rendering Mode, Use this -->")->FontColor = RGB(0, 128, 0);
  button(rendering, u"TntButton1", u"Open Kestrel options");
  // The selector and its "Apply" are part of the form but never shown.
  button(rendering, u"btnrenderingapply", u"Apply")->Visible = false;
  // [1]
  TControl* tab_bar = control(sheet[1], u"GroupBox", u"TntGroupBox2");
  tab_bar->Caption = u"Tab bar";
  label(tab_bar, u"TntLabel30", u"Tab width");
  control(tab_bar, u"SpinEdit", u"c_maxtabsize");
  control(tab_bar, u"ColorBox", u"c_tabhighlightcolor");
  check(tab_bar, u"c_tabtextbold", u"Title of current tab in bold");
  label(sheet[1], u"TntLabel12", u"Select external browser or program (path,name)");
  for (const char16_t* n : {u"c_externalbrowser", u"c_externalname", u"c_externalbrowser2", u"c_externalname2"})
    control(sheet[1], u"Edit", n);
  button(sheet[1], u"TntButton4", u"Select 1");
  button(sheet[1], u"TntButton5", u"Select 2");
  TControl* screenshot = control(sheet[1], u"GroupBox", u"TntGroupBox1");
  screenshot->Caption = u"Screenshot this page";
  check(screenshot, u"c_iecapture_removescroll", u"Remove scrollbar");
  label(screenshot, u"TntLabel24", u"Image editor program");
  control(screenshot, u"Edit", u"c_iecapture_program");
  button(screenshot, u"TntButton10", u"Select");
  // [2]
  label(sheet[2], u"TntLabel5", u"You can keep login status or session by cookies sync feature.");
  label(sheet[2], u"TntLabel26", u"Cookies sync works well in IE6 and IE8 or later.");
  check(sheet[2], u"c_enablecookiesync", u"Enable Kestrel->IE cookies sync");
  check(sheet[2], u"c_enablecookiepattern", u"Enable pattern");
  TControl* cookie_pages = control(sheet[2], u"PageControl", u"TntPageControl3");
  TControl* s13 = control(cookie_pages, u"TabSheet", u"TntTabSheet13");
  s13->Caption = u"Select 1";
  TControl* s14 = control(cookie_pages, u"TabSheet", u"TntTabSheet14");
  s14->Caption = u"Select 2";
  label(s13, u"TntLabel23", u"Pattern URL (one a line)");
  control(s13, u"Memo", u"c_cookiepattern");
  label(s14, u"TntLabel28", u"Exclude pattern URL (one a line)");
  control(s14, u"Memo", u"c_cookiepatternexclude");
  TControl* ua_label = label(sheet[2], u"TntLabel25", u"Browser UserAgent");
  TControl* ua = control(sheet[2], u"ComboBox", u"c_useragent");
  items(ua, {u"IE (Default)", u"Kestrel"});
  label(sheet[2], u"TntLabel27", u"Changing Browser UserAgent works only IE8 or Later version.");
  ua_label->Left = 10;
  // [3]
  SiteSafetyList = control(sheet[3], u"CheckListBox", u"TntCheckListBox2");
  // ShowOptions replaces these five captions by row number, so the rows must keep the order of its
  // switch_items.
  check(SiteSafetyList, u"c_norunactivex", u"Disable ActiveX");
  check(SiteSafetyList, u"c_nodownactvex", u"Disable ActiveX download");
  check(SiteSafetyList, u"c_nojava", u"Disable Java applet");
  check(SiteSafetyList, u"c_nojavascript", u"Disable script");
  check(SiteSafetyList, u"c_enableimage", u"Enable image download");
  // [4]
  button(sheet[4], u"Button13", u"Unlock auto login");
  button(sheet[4], u"Button14", u"Lock auto login");
  button(sheet[4], u"Button15", u"Reset auto login");
  check(sheet[4], u"c_autologin_quillmoss", u"Use the auto login system of Quillmoss");
  TControl* login_list = control(sheet[4], u"ListView", u"ListView3");
  for (const char16_t* c : {u"Site", u"ID"}) {
    TControl* column = AddControl(login_list, u"Column", u"");
    column->Caption = c;
    column->Width = 200;
  }
  LoginMenu = control(this, u"PopupMenu", u"PopupMenu3");
  for (auto [n, c] : std::initializer_list<std::pair<const char16_t*, const char16_t*>>{
           {u"Addlogindata1", u"Add login data"}, {u"Edit1", u"Edit"}, {u"Delete1", u"Delete"},
           {u"Selectall1", u"Select all"}, {u"Setdefault1", u"Set default"}, {u"Unsetdefault1", u"Unset default"},
           {u"N5", u"-"}, {u"Exportlogindata1", u"Export login data"}, {u"Importlogindata1", u"Import login data"}})
    control(LoginMenu, u"MenuItem", n)->Caption = c;
  for (const char16_t* n : {u"N5", u"Exportlogindata1", u"Importlogindata1"}) LoginMenu->Find(n)->Visible = false;
  // [5]
  check(sheet[5], u"c_enabletimer", u"Enable Timer");
  label(sheet[5], u"TntLabel2", u"Timer Interval (ms)");
  control(sheet[5], u"SpinEdit", u"c_timerinterval");
  check(sheet[5], u"c_keepimprove", u"Keep allow right click (improved) working status");
  check(sheet[5], u"c_enableallowclickpattern", u"Enable pattern");
  label(sheet[5], u"TntLabel20", u"Pattern URL (one a line)");
  control(sheet[5], u"Memo", u"c_allowclickpattern");
  label(sheet[5], u"TntLabel19", u"Exclude pattern URL (one a line)");
  control(sheet[5], u"Memo", u"c_allowclickpatternexclude");
  // [6]
  label(sheet[6], u"TntLabel13", u"Show,hide toolbar button");
  ToolbarList = control(sheet[6], u"CheckListBox", u"TntCheckListBox1");
  // The row order has to match toolbar_items in ShowOptions. Row 5, SiteWarden, is the one without
  // a menu entry there.
  for (auto [n, c] : std::initializer_list<std::pair<const char16_t*, const char16_t*>>{
           {u"c_button_back", u"Back"}, {u"c_button_forward", u"Forward"}, {u"c_button_refresh", u"Refresh"},
           {u"c_button_stop", u"Stop"}, {u"c_button_blankpage", u"Blank page"},
           {u"c_button_sitewarden", u"SiteWarden"}, {u"c_button_newtab", u"Open new tab"},
           {u"c_button_favorites", u"Favorites"}, {u"c_button_go", u"Go"}})
    check(ToolbarList, n, c);
  check(sheet[6], u"c_showtoolbar", u"Show toolbar");
  check(sheet[6], u"c_showstatusbar", u"Show status bar");
  check(sheet[6], u"c_hidetabbar", u"Hide tab bar when only one tab is open");
  check(sheet[6], u"c_hidemenubutton", u"Hide menu button (switch to popupmenu)");
  check(sheet[6], u"c_replaceiecontextmenu", u"Replace IE contextmenu to main popupmenu");
  label(sheet[6], u"lblfavsort", u"Favorites Sort");
  items(control(sheet[6], u"ComboBox", u"c_favsorttype"),
        {u"Name Ascending", u"Name Descending", u"Time Ascending", u"Time Descending"});
  // [8]
  check(sheet[8], u"c_enablegesture", u"Enable this feature");
  label(sheet[8], u"TntLabel17", u"Line Color");
  control(sheet[8], u"ColorBox", u"c_gesture_strokestyle");
  label(sheet[8], u"TntLabel18", u"Line Width");
  control(sheet[8], u"SpinEdit", u"c_gesture_strokewidth");
  GestureCommand = control(sheet[8], u"ComboBox", u"cmbgesturecommand");
  GestureArgument = control(sheet[8], u"Edit", u"edtgestureargument");
  button(sheet[8], u"TntButton7", u"Preview");
  GestureApplyButton = button(sheet[8], u"TntButton6", u"Apply");
  check(sheet[8], u"c_gesture_showpreview", u"Enable gesture preview");
  label(sheet[8], u"lbltextsize", u"Text size");
  control(sheet[8], u"SpinEdit", u"c_gesture_previewfontsize");
  label(sheet[8], u"lblpreviewinterval", u"Timer Interval (ms)");
  control(sheet[8], u"SpinEdit", u"c_gesture_previewinterval");
  control(sheet[8], u"ListView", u"ListView1");
  GestureMenu = control(this, u"PopupMenu", u"PopupMenu1");
  for (auto [n, c] : std::initializer_list<std::pair<const char16_t*, const char16_t*>>{
           {u"Add1", u"Add"}, {u"Delete3", u"Delete"}, {u"MoveUp2", u"Move Up"}, {u"MoveDown2", u"Move Down"}})
    control(GestureMenu, u"MenuItem", n)->Caption = c;
  // [9]
  check(sheet[9], u"c_enableuserhotkey", u"Enable this feature");
  ShortcutCommand = control(sheet[9], u"ComboBox", u"cmbshortcutcommand");
  ShortcutArgument = control(sheet[9], u"Edit", u"edtshortcutargument");
  HotKey = control(sheet[9], u"HotKey", u"HotKey1");
  HotKey->Caption = u"Alt+A";
  ShortcutAddButton = button(sheet[9], u"TntButton8", u"Add");
  ShortcutApplyButton = button(sheet[9], u"TntButton9", u"Apply");
  ShortcutApplyButton->Enabled = false;
  label(sheet[9], u"lbldisableshortcuts",
        u"If you want to disable default shortcuts of Corvessa, Set that shortcuts to \"None\".");
  control(sheet[9], u"ListView", u"ListView2");
  ShortcutMenu = control(this, u"PopupMenu", u"PopupMenu2");
  for (auto [n, c] : std::initializer_list<std::pair<const char16_t*, const char16_t*>>{
           {u"Delete2", u"Delete"}, {u"MoveUp1", u"Move Up"}, {u"MoveDown1", u"Move Down"}})
    control(ShortcutMenu, u"MenuItem", n)->Caption = c;
  // [10]
  label(sheet[10], u"TntLabel4", u"Contextmenu option, AutoURL, Bookmark etc...");
  button(sheet[10], u"TntButton2", u"Open Kestrel options");
  // [11]
  label(sheet[11], u"lblsupportspa", u"Some features only support SPA, MPA, SSPA, SMPA mode.");
  EnhancePages = control(sheet[11], u"PageControl", u"TntPageControl2");
  TControl* e1 = control(EnhancePages, u"TabSheet", u"TntTabSheet15");
  e1->Caption = u"Fix flash Problem";
  TControl* e2 = control(EnhancePages, u"TabSheet", u"TntTabSheet16");
  e2->Caption = u"External Object";
  TControl* e3 = control(EnhancePages, u"TabSheet", u"TntTabSheet17");
  e3->Caption = u"Feature Control";
  label(e1, u"lblflashfix",
        u"Flash content of the listed sites is loaded anew on every visit instead of from the cache "
        u"(one page address pattern a line).");
  check(e1, u"c_flashfix_enable", u"Enable this feature");
  control(e1, u"Memo", u"c_flashfix_pattern");
  label(e2, u"lblexternal1", u"Pages can call Corvessa through their window.external object.");
  label(e2, u"lblexternal2", u"Turn it off when a page's own window.external calls do not work.");
  check(e2, u"c_external_enable", u"Enable this feature");
  label(e3, u"lblconnections", u"HTTP Connection Maximum (requires restart)");
  ConnectionMaximum = control(e3, u"SpinEdit", u"spnconnections");
  // Stays as it is when FillControls finds no value in the registry, so 6 is what the user sees
  // when no limit has been set.
  ConnectionMaximum->Caption = u"6";
  check(e3, u"c_addon_management", u"WebOC Addon Management");
  label(e3, u"lblfeature1", u"These switches set the browser control's own features for Corvessa only.");
  label(e3, u"lblfeature2", u"WebOC Addon Management lets the browser control manage its add-ons.");
  // Buttons.
  Ok = AddButton(u"BitBtn1", u"OK");
  // BindHandlers gives this button no click handler: it carries just its result code, and the
  // bound settings are not stored.
  Cancel = AddButton(u"BitBtn2", u"Cancel", IDCANCEL);
  DefaultButton = AddButton(u"Button1", u"Default");
  TControl* defaults = control(this, u"PopupMenu", u"PopupMenu4");
  control(defaults, u"MenuItem", u"Setcurrenttabtodefault1")->Caption = u"Set current tab options to default";
  control(defaults, u"MenuItem", u"Setalloptionstodefault1")->Caption = u"Set all options to default";
}

void Tfrmoption::BindHandlers() {
  // Connects a click by control name and does nothing when no control has it. The inner lambda
  // copies f, because the parameter is gone once this call returns.
  auto on = [this](std::u16string_view name, std::function<void()> f) {
    if (TControl* c = Find(name)) c->OnClick = [f](TControl*) { f(); };
  };
  on(u"BitBtn1", [this] { OkClick(); });
  on(u"Button1", [this] {
    TControl* menu = Find(u"PopupMenu4");
    // Opens the menu at the lower left corner of the Default button: with Top 370 and Height 25 it
    // starts at 395.
    TrackPopupMenu(*menu, POINT{DefaultButton->Left, DefaultButton->Top + DefaultButton->Height});
  });
  on(u"Setcurrenttabtodefault1", [this] { ResetCurrentPage(); });
  on(u"Setalloptionstodefault1", [this] { FillControls(true); });
  on(u"TntButton4", [this] { SelectProgram(1); });
  on(u"TntButton5", [this] { SelectProgram(2); });
  on(u"TntButton10", [this] { SelectProgram(3); });
  on(u"TntButton1", [this] { OpenKestrelOptions(); });
  on(u"TntButton2", [this] { OpenKestrelOptions(); });
  // Other controls are enabled or disabled by the state of these four, so each click works the
  // dependent ones out again.
  for (const char16_t* n : {u"c_hidemenubutton", u"c_showtoolbar", u"c_gesture_showpreview", u"c_autologin_quillmoss"})
    on(n, [this] { UpdateDependentControls(); });
  Find(u"c_useragent")->OnChange = [this](TControl*) { UserAgentChange(); };
  // The list pages.
  on(u"Button13", [this] { UnlockClick(); });
  on(u"Button14", [this] { LockClick(); });
  on(u"Button15", [this] { ResetClick(); });
  on(u"Addlogindata1", [this] { LoginAdd(); });
  on(u"Edit1", [this] { LoginEdit(); });
  on(u"Delete1", [this] { LoginDelete(); });
  on(u"Selectall1", [this] { LoginSelectAll(); });
  on(u"Setdefault1", [this] { LoginSetDefault(true); });
  on(u"Unsetdefault1", [this] { LoginSetDefault(false); });
  on(u"Exportlogindata1", [this] { ExportLoginData(); });
  on(u"Importlogindata1", [this] { ImportLoginData(); });
  on(u"TntButton6", [this] { GestureApply(); });
  on(u"Delete3", [this] { GestureDelete(); });
  on(u"Add1", [this] { GestureAddClick(); });
  on(u"TntButton7", [this] { GesturePreviewClick(); });
  on(u"MoveUp2", [this] { GestureMove(-1); });
  on(u"MoveDown2", [this] { GestureMove(1); });
  on(u"TntButton8", [this] { ShortcutAdd(); });
  on(u"TntButton9", [this] { ShortcutApply(); });
  on(u"Delete2", [this] { ShortcutDelete(); });
  on(u"MoveUp1", [this] { ShortcutMove(-1); });
  on(u"MoveDown1", [this] { ShortcutMove(1); });
  // Both command boxes share one handler; true stands for the gesture page and false for the
  // shortcut page.
  GestureCommand->OnChange = [this](TControl*) { CommandChange(true); };
  ShortcutCommand->OnChange = [this](TControl*) { CommandChange(false); };
}

// Loads one control from the given settings, which are either the live config or the defaults. The
// config is not changed, so Cancel can still discard what is shown.
void Tfrmoption::SetBound(std::u16string_view name, const TSimpleConfig& from) {
  const TBinding* b = BindingOf(name);
  TControl* c = Find(name);
  if (!b || !c) return;
  // The field accessors take a non-const config. The cast is acceptable because src is just read
  // below; writing through it could alter the shared defaults.
  TSimpleConfig& src = const_cast<TSimpleConfig&>(from);
  switch (b->kind) {
    case 'C': c->Checked = FieldNumber(src, name) != 0; break;
    // A value outside the range is shown at its nearest limit, and OK then stores that: a saved
    // timer interval of 5 appears as 10.
    case 'S': c->Caption = AsciiToWide(std::to_string(std::clamp(FieldNumber(src, name), b->low, b->high))); break;
    case 'D':
    case 'K': c->Tag = static_cast<int>(FieldNumber(src, name)); break;
    case 'E':
    case 'M':
      if (std::u16string* t = FieldText(src, name)) c->Caption = *t;
      break;
  }
}

// Reads a spin box as typed text, since the user can enter anything. The result is within low and
// high whatever the text holds.
int64_t Tfrmoption::SpinValue(std::u16string_view name, int64_t low, int64_t high) {
  TControl* c = Find(name);
  std::u16string text = c ? TrimW(c->Caption) : u"";
  int64_t v = 0;
  bool digits = !text.empty();
  for (char16_t ch : text) {
    // A sign counts as a non-digit as well, so "-5" or "12a" gives low, just as an empty box does.
    if (ch < u'0' || ch > u'9') {
      digits = false;
      break;
    }
    // Capping at high + 1 on each digit keeps a long number from overflowing and still marks it as
    // too large. With high 128, "99999" goes 9, 99, 129, 129, 129 and is clamped to 128.
    v = std::min<int64_t>(v * 10 + (ch - u'0'), high + 1);
  }
  return digits ? std::clamp(v, low, high) : low;
}

// The reverse of SetBound, control to config. It changes the object in memory; OkClick saves it
// afterwards. A disabled control is stored as well, so its value is not lost while the option it
// depends on is off.
void Tfrmoption::StoreBound(std::u16string_view name) {
  const TBinding* b = BindingOf(name);
  TControl* c = Find(name);
  if (!b || !c) return;
  switch (b->kind) {
    case 'C': SetFieldNumber(*Config, name, c->Checked ? 1 : 0); break;
    case 'S': SetFieldNumber(*Config, name, SpinValue(name, b->low, b->high)); break;
    case 'D':
    case 'K': SetFieldNumber(*Config, name, c->Tag); break;
    case 'E':
    case 'M':
      if (std::u16string* t = FieldText(*Config, name)) *t = c->Caption;
      break;
  }
}

// Fills the bound controls from the config, or from the defaults for "Set all options to default".
// Even then the config keeps its values until OK.
void Tfrmoption::FillControls(bool defaults) {
  const TSimpleConfig& from = defaults ? DefaultSettings() : *Config;
  for (const TBinding& b : Bindings()) {
    // The pattern memos keep what they hold when the defaults are asked.
    if (defaults && b.kind == 'M') continue;
    SetBound(b.name, from);
  }
  if (defaults) {
    ConnectionMaximum->Caption = u"6";
    // The gesture table is not in Bindings and needs its own reset.
    ResetGestures();
  } else {
    DWORD v = 0;
    // Appended, not joined by operator+ of a temporary, which g++ 12 takes for
    // a write past the string's own buffer (-Warray-bounds).
    const std::string path =
        std::string(kFeatureControl).append("FEATURE_MAXCONNECTIONSPER1_SERVER\\").append(ExeFileName());
    // When the value is missing the caption is left alone, so the 6 set in BuildPages remains.
    if (RegReadDword(HKEY_CURRENT_USER, path, &v))
      ConnectionMaximum->Caption = AsciiToWide(std::to_string(v));
  }
  // Has to follow the filling, because it reads the check boxes that were just set.
  UpdateDependentControls();
}

void Tfrmoption::ResetControls(const std::vector<std::u16string>& names, bool) {
  for (const std::u16string& n : names) SetBound(n, DefaultSettings());
}

// Resets what PageResetList names for the visible page, then the parts that no binding covers: the
// gesture table on page 8 and the connection maximum on page 11. Pages 7 and 10 have neither, so
// nothing on them changes.
void Tfrmoption::ResetCurrentPage() {
  int page = ActivePage();
  ResetControls(PageResetList(page), false);
  if (page == 8) ResetGestures();
  if (page == 11) ConnectionMaximum->Caption = u"6";
  UpdateDependentControls();
}

// Works out the enabled state from the controls and not from the config, so it fits what the user
// has just clicked. The lookups are not tested for null, so these names must stay in step with
// BuildPages.
void Tfrmoption::UpdateDependentControls() {
  Find(u"c_replaceiecontextmenu")->Enabled = Find(u"c_hidemenubutton")->Checked;
  Find(u"c_hidetabbar")->Enabled = Find(u"c_showtoolbar")->Checked;
  bool preview = Find(u"c_gesture_showpreview")->Checked;
  Find(u"c_gesture_previewfontsize")->Enabled = preview;
  Find(u"c_gesture_previewinterval")->Enabled = preview;
  // With the Quillmoss login system chosen, this dialog's login list and its three buttons are
  // disabled. Otherwise Unlock is enabled while the logins are locked and Lock while they are not;
  // without Logins both stay disabled.
  bool companion = Find(u"c_autologin_quillmoss")->Checked;
  Find(u"ListView3")->Enabled = !companion;
  Find(u"Button13")->Enabled = !companion && Logins && Logins->locked;
  Find(u"Button14")->Enabled = !companion && Logins && !Logins->locked;
  Find(u"Button15")->Enabled = !companion;
}

void Tfrmoption::UserAgentChange() {
  // Index 0 is the browser's own user agent, which needs no notice.
  if (Find(u"c_useragent")->Tag != 0)
    ShowMessageBox(Handle(), UserAgentNotice, u"Information", MB_OK | MB_ICONINFORMATION);
}

// 1 and 2 choose an external browser, and 3 the image editor. The file dialog starts from the path
// already in the box, and cancelling it leaves everything as it was.
void Tfrmoption::SelectProgram(int which) {
  const char16_t* path_name = which == 1 ? u"c_externalbrowser" : which == 2 ? u"c_externalbrowser2" : u"c_iecapture_program";
  TControl* path = Find(path_name);
  std::u16string file = path->Caption;
  if (!GetOpenFileNameW(Handle(), u"EXE files (*.exe)|*.exe|All file (*.*)|*.*", &file)) return;
  path->Caption = file;
  // The image editor has no name box to fill.
  if (which == 3) return;
  size_t slash = file.find_last_of(u"\\/");
  std::u16string name = slash == std::u16string::npos ? file : file.substr(slash + 1);
  // Cuts at the last dot, so "C:\Tools\my.app.exe" puts "my.app" in the name box. A name without a
  // dot is used whole.
  size_t dot = name.rfind(u'.');
  if (dot != std::u16string::npos) name.erase(dot);
  Find(which == 1 ? u"c_externalname" : u"c_externalname2")->Caption = name;
}

void Tfrmoption::OpenKestrelOptions() {
  if (TabForm) TabForm->Channel().PageCommandSoon(CommandText(u"openurlnewwinextension:options.html", u""));
}

// Chooses the page, sets the captions that ShowOptions does not, then fills the controls and
// lists. It runs after ShowOptions has set its captions and StartPage, and relies on both.
void Tfrmoption::FormShow() {
  Tfrmmodal::FormShow();
  SetDialogButtonGlyphs(this, Ok, Cancel);
  // A remembered page outside the current range is corrected in the config itself, so the fallback
  // below can use it unchecked.
  if (Config->c_optionlastselectidx < 0 || Config->c_optionlastselectidx >= kPageCount)
    Config->c_optionlastselectidx = 0;
  // A page asked for by the caller wins when it is valid; any other StartPage, -1 for instance,
  // means the remembered page.
  ShowPage(StartPage >= 0 && StartPage < kPageCount ? StartPage : Config->c_optionlastselectidx);
  int sub = Config->c_optionlastselectidx2;
  // The Enhance page has three sub-pages, 0 to 2; a remembered number outside that opens the
  // first.
  EnhancePages->Tag = sub >= 0 && sub < 3 ? sub : 0;
  // A hidden sheet must not become the active one, whether it was asked for or remembered.
  if (ActivePage() == 7 || (ActivePage() == 11 && !Sheet(11)->Visible)) ShowPage(0);
  // Captions the tab form has texts for.
  Localize(Find(u"TntButton6"), u"msg_apply");
  Localize(Find(u"btnrenderingapply"), u"msg_apply");
  if (TabForm && TabForm->Localize(u"msg_renderingmode"))
    Find(u"grprendering")->Caption = TabForm->LocalizedText + u" (IE8 or later)";
  Localize(Find(u"lbltextsize"), u"msg_textsize");
  std::u16string none = TextOr(u"conf_none", u"None");
  if (TabForm && TabForm->Localize(u"msg_disableshortcuts"))
    Find(u"lbldisableshortcuts")->Caption = FormatText(TabForm->LocalizedText, {none});
  if (TabForm && TabForm->Localize(u"msg_favorite")) {
    // Copied because the next Localize call puts its own text into LocalizedText.
    std::u16string fav = TabForm->LocalizedText;
    if (TabForm->Localize(u"msg_sort")) Find(u"lblfavsort")->Caption = fav + u" " + TabForm->LocalizedText;
  }
  TControl* sort = Find(u"c_favsorttype");
  if (TabForm && TabForm->Localize(u"msg_ascending")) {
    // The indexes follow the item order in BuildPages: 0 and 1 are name ascending and descending,
    // 2 and 3 the same for time.
    sort->Controls()[0]->Caption = u"Name " + TabForm->LocalizedText;
    sort->Controls()[2]->Caption = u"Time " + TabForm->LocalizedText;
  }
  if (TabForm && TabForm->Localize(u"msg_descending")) {
    sort->Controls()[1]->Caption = u"Name " + TabForm->LocalizedText;
    sort->Controls()[3]->Caption = u"Time " + TabForm->LocalizedText;
  }
  if (TabForm && TabForm->Localize(u"msg_enhance")) Sheet(11)->Caption = TabForm->LocalizedText + u"!!";
  Localize(Find(u"lblsupportspa"), u"msg_supportspa");
  Localize(Find(u"TntTabSheet15"), u"msg_enhance_flashfix");
  Localize(Find(u"Add1"), u"msg_add");
  Localize(Find(u"Delete3"), u"msg_delete");
  Localize(Find(u"MoveUp2"), u"msg_moveup");
  Localize(Find(u"MoveDown2"), u"msg_movedown");
  Localize(Find(u"c_gesture_showpreview"), u"msg_gesturepreview");
  Localize(Find(u"c_autologin_quillmoss"), u"msg_autologin_quillmoss");
  // The gesture page's interval label is the allow-right-click page's.
  TControl* size_spin = Find(u"c_gesture_previewfontsize");
  TControl* interval_label = Find(u"lblpreviewinterval");
  TControl* interval_spin = Find(u"c_gesture_previewinterval");
  // Copied here and not in BuildPages, because ShowOptions may have localised TntLabel2 in the
  // meantime.
  interval_label->Caption = Find(u"TntLabel2")->Caption;
  interval_label->Width = TControl::TextWidth(interval_label->Caption);
  // The row is laid out from left to right with gaps of 10, since the label's width changes with
  // the language. If the size box is at 100 and 50 wide, the label starts at 160; a label width of
  // 80 then puts the interval box at 250. The label's width has to be set before the box is
  // placed.
  interval_label->Left = size_spin->Left + size_spin->Width + 10;
  interval_spin->Left = interval_label->Left + interval_label->Width + 10;
  FillControls(false);
  LoadGestureList();
  LoadShortcutList();
  TControl* ua_label = Find(u"TntLabel25");
  ua_label->Width = TControl::TextWidth(ua_label->Caption);
  Find(u"c_useragent")->Left = ua_label->Left + ua_label->Width + 10;
}

// Stores the controls in the config, adjusts the process-wide features and registry values that go
// with them, saves, and then lets the tab form apply the result.
void Tfrmoption::OkClick() {
  try {
    if (LoginDataChanged) SaveLoginList();
    // Taken before the loop below overwrites the config. The comparisons further down need the old
    // values to leave unchanged features alone.
    bool old_popup = Config->c_enablepopupblocker, old_band = Config->c_enableactivexband;
    bool old_flash = Config->c_flashfix_enable, old_addon = Config->c_addon_management;
    for (const TBinding& b : Bindings()) StoreBound(b.name);
    if (Config->c_enablepopupblocker != old_popup) {
      // The user's registry setting is written just when the blocker is turned on. Turning it off
      // changes this process's feature alone and leaves the registry as it is.
      if (Config->c_enablepopupblocker)
        RegWriteString(HKEY_CURRENT_USER, "Software\\Microsoft\\Internet Explorer\\New Windows\\PopupMgr", "yes");
      SetUrlFeature(kPopupManagement, SET_FEATURE_ON_PROCESS, Config->c_enablepopupblocker);
    }
    if (Config->c_enableactivexband != old_band)
      SetUrlFeature(kRestrictActiveXInstall, SET_FEATURE_ON_PROCESS, Config->c_enableactivexband);
    // Older browser versions go back to the default user agent whatever was chosen; the note on
    // the page says that the option needs version 8.
    if (GetBrowserMajorVersion() < 8) Config->c_useragent = 0;
    // With "keep working status" on, the state in force at this moment is what gets saved. With it
    // off, c_enableimprove keeps its earlier value.
    if (Config->c_keepimprove) Config->c_enableimprove = Config->AllowClickRunning;
    StoreGestureList();
    StoreShortcutList();
    if (Config->c_flashfix_enable != old_flash) SetNamespaceHandler(Config->c_flashfix_enable);
    // An empty or non-numeric box counts as 2, the lower limit.
    int64_t connections = SpinValue(u"spnconnections", 2, 128);
    std::string exe = ExeFileName();
    for (const char* feature : {"FEATURE_MAXCONNECTIONSPER1_SERVER\\", "FEATURE_MAXCONNECTIONSPERSERVER\\"}) {
      std::string path = std::string(kFeatureControl) + feature + exe;
      // 6 means no limit of our own: the value is deleted instead of written, and the next dialog
      // shows 6 again because it finds none.
      if (connections == 6)
        RegDeleteValuePath(HKEY_CURRENT_USER, path);
      else
        RegWriteDword(HKEY_CURRENT_USER, path, static_cast<DWORD>(connections));
    }
    if (Config->c_addon_management != old_addon)
      SetUrlFeature(kAddonManagement, SET_FEATURE_ON_PROCESS, Config->c_addon_management);
    // Follows the gesture and shortcut lists and the corrections above, so a single save holds
    // them all. OnApply comes after it and so sees the final settings.
    Config->Save();
    if (OnApply) OnApply();
  } catch (...) {
  }
  // Stands outside the try, so the dialog closes with OK even if a step above threw; the steps
  // after that one were then not run.
  ModalResult = IDOK;
}

// After OK the config already holds the new gesture settings, so the same call that undoes a
// cancelled edit puts an accepted one into effect.
void Tfrmoption::FormClose() {
  // The gesture object goes back to what the settings hold (also undoing a
  // reset made in the dialog).
  if (OnSyncGestures && Config) OnSyncGestures(*Config);
  Tfrmmodal::FormClose();
}

// ---- the tab form's "Option"

void TPluginTestForm::ShowOptions(int page) {
  // Exceptions from building or running the dialog end here and do not reach the caller.
  try {
    // The host may close the tab, freeing the form (and with the last form
    // the settings), while the dialog runs: neither is touched after that.
    std::weak_ptr<void> life = LifeToken();
    Tfrmoption dialog(this, handle_, config_.get());
    OptionsDialog = &dialog;
    // OptionsDialog points at an object on this stack, so it has to be cleared on each way out,
    // exceptions included. Declared after dialog, this guard is destroyed first, while the pointer
    // is still good. It keeps its own copy of the token because the form itself may be gone.
    struct Cleared {
      TPluginTestForm* form;
      std::weak_ptr<void> life;
      ~Cleared() {
        if (!life.expired()) form->OptionsDialog = nullptr;
      }
    } cleared{this, life};
    if (!OptionsWord.empty()) dialog.Caption = ProductTitle + u" " + OptionsWord;
    // Replaces a caption when both the control and a text for the key exist; otherwise the English
    // one from BuildPages stays. Localize leaves its result in LocalizedText, which the next call
    // overwrites, so it is used at once.
    auto set = [&](std::u16string_view key, std::u16string_view name, std::u16string_view prefix = u"",
                   std::u16string_view suffix = u"") {
      TControl* c = dialog.Find(name);
      if (c && Localize(key)) c->Caption = std::u16string(prefix) + LocalizedText + std::u16string(suffix);
    };
    set(u"msg_ok", u"BitBtn1");
    set(u"msg_cancel", u"BitBtn2");
    set(u"msg_default", u"Button1");
    set(u"msg_enableaddressdel", u"c_enableaddressdel");
    set(u"msg_closeaction", u"TntLabel1");
    TControl* close_method = dialog.Find(u"c_closemethod");
    // In the order of the items of c_closemethod, which are reached by index below.
    const char16_t* close_keys[] = {u"msg_opencurrenttaburl", u"msg_movebeforurl", u"msg_closekestreltab"};
    for (size_t i = 0; i < 3; ++i)
      if (Localize(close_keys[i])) close_method->Controls()[i]->Caption = LocalizedText;
    if (Localize(u"msg_default")) dialog.Find(u"c_useragent")->Controls()[0]->Caption = u"IE (" + LocalizedText + u")";
    set(u"msg_displaytitle", u"c_displaytitle");
    set(u"msg_popupblocker", u"c_enablepopupblocker");
    set(u"msg_activexband", u"c_enableactivexband");
    set(u"msg_openienewpopup", u"c_openienewpopup");
    if (!ProgramWord.empty()) {
      dialog.Sheet(0)->Caption = ProgramWord + u" 1";
      dialog.Sheet(1)->Caption = ProgramWord + u" 2";
    }
    set(u"conf_allowclick", u"TntTabSheet2");
    set(u"conf_allowclick_enabletimer", u"c_enabletimer");
    set(u"conf_allowclick_timerinterval", u"TntLabel2", u"", u" (ms)");
    set(u"conf_allowclick_b_keepenable", u"c_keepimprove");
    if (!SiteWardenWord.empty()) dialog.Sheet(3)->Caption = SiteWardenWord;
    set(u"msg_openkestreloption", u"TntButton1");
    set(u"msg_openkestreloption", u"TntTabSheet4");
    set(u"msg_openkestreloption", u"TntButton2");
    if (TControl* item = MenuItem(u"TBXSubmenuItem5")) dialog.Sheet(4)->Caption = item->Caption;
    set(u"msg_showhidebutton", u"TntLabel13");
    // A check list row shows the (localised) caption of the menu entry or
    // button it switches.
    auto take_caption = [&](TControl* list, size_t row, const char16_t* item_name) {
      // A missing entry or one with an empty caption leaves the row's English text.
      if (TControl* item = MenuItem(item_name))
        if (!item->Caption.empty()) list->Controls()[row]->Caption = item->Caption;
    };
    const char16_t* toolbar_items[] = {u"TBSubmenuItem1", u"TBSubmenuItem3", u"TBItem5", u"TBXItem53", u"TBItem4",
                                       nullptr,    u"TBXItem27", u"TBXItem13", u"TBItem22"};
    for (size_t i = 0; i < 9; ++i) {
      // Slot 5 of toolbar_items is null and must not reach take_caption, which would look it up as
      // a name.
      if (i == 5) {
        if (!SiteWardenWord.empty()) dialog.ToolbarList->Controls()[i]->Caption = SiteWardenWord;
      } else {
        take_caption(dialog.ToolbarList, i, toolbar_items[i]);
      }
    }
    set(u"msg_interface", u"TntTabSheet7");
    set(u"msg_select", u"TntButton4", u"", u" 1");
    set(u"msg_select", u"TntButton5", u"", u" 2");
    set(u"msg_select", u"TntButton10");
    set(u"msg_select", u"TntTabSheet13", u"", u" 1");
    set(u"msg_select", u"TntTabSheet14", u"", u" 2");
    set(u"msg_selectexternal", u"TntLabel12");
    // The site-safety rows in the order of the switches' tags.
    const char16_t* switch_items[] = {u"TBXItem30", u"TBXItem29", u"TBXItem32", u"TBXItem31", u"TBXItem41"};
    for (size_t i = 0; i < 5; ++i) take_caption(dialog.SiteSafetyList, i, switch_items[i]);
    set(u"msg_showstatusbar", u"c_showstatusbar");
    set(u"msg_showtoolbar", u"c_showtoolbar");
    set(u"msg_hidetabbar", u"c_hidetabbar");
    set(u"msg_unlockautologin", u"Button13");
    set(u"msg_lockautologin", u"Button14");
    set(u"msg_resetautologin", u"Button15");
    TControl* login_list = dialog.Find(u"ListView3");
    // In the order in which BuildPages adds the two columns.
    const char16_t* column_keys[] = {u"msg_site", u"msg_id"};
    for (size_t i = 0; i < 2; ++i)
      if (Localize(column_keys[i])) login_list->Controls()[i]->Caption = LocalizedText;
    set(u"msg_delete", u"Delete1");
    set(u"msg_edit", u"Edit1");
    if (TControl* item = MenuItem(u"TBXItem24")) dialog.Find(u"Addlogindata1")->Caption = item->Caption;
    set(u"msg_selectall", u"Selectall1");
    set(u"msg_setdefault", u"Setdefault1");
    set(u"msg_unsetdefault", u"Unsetdefault1");
    set(u"msg_exportlogindata", u"Exportlogindata1");
    set(u"msg_importlogindata", u"Importlogindata1");
    set(u"msg_enablecookiesync", u"c_enablecookiesync");
    set(u"msg_kestreloption", u"TntLabel4");
    set(u"msg_setdefaultcurrenttab", u"Setcurrenttabtodefault1");
    set(u"msg_setdefaultall", u"Setalloptionstodefault1");
    set(u"msg_apply", u"TntButton6");
    set(u"msg_apply", u"TntButton9");
    set(u"msg_preview", u"TntButton7");
    set(u"msg_linecolor", u"TntLabel17");
    set(u"msg_linewidth", u"TntLabel18");
    set(u"msg_mousegesture", u"TntTabSheet10");
    set(u"msg_hidemenubutton", u"c_hidemenubutton");
    set(u"msg_replaceiecontext", u"c_replaceiecontextmenu");
    for (const char16_t* n : {u"c_enablegesture", u"c_enableuserhotkey", u"c_flashfix_enable", u"c_external_enable"})
      set(u"msg_enable", n);
    // The page's menu entry is put in brackets after the text, to tell this pattern box from the
    // one on the cookies page. Without the entry the English caption stays.
    if (TControl* item = MenuItem(u"TBXItem9"))
      set(u"msg_enablepattern", u"c_enableallowclickpattern", u"", u" (" + item->Caption + u")");
    set(u"msg_patternurl", u"TntLabel20");
    set(u"msg_excludepatternurl", u"TntLabel19");
    if (!AddWord.empty()) dialog.Find(u"TntButton8")->Caption = AddWord;
    set(u"msg_delete", u"Delete2");
    set(u"msg_userhotkey", u"TntTabSheet11");
    set(u"msg_moveup", u"MoveUp1");
    set(u"msg_movedown", u"MoveDown1");
    set(u"msg_editorprogram", u"TntLabel24");
    set(u"msg_screenshot", u"TntGroupBox1");
    set(u"msg_removescrollbar", u"c_iecapture_removescroll");
    set(u"msg_wheelswitchtab", u"c_enablewheelswitchtab2");
    set(u"msg_useragent", u"TntLabel25");
    set(u"msg_cookie", u"TntTabSheet12");
    set(u"msg_enablepattern", u"c_enablecookiepattern");
    set(u"msg_patternurl", u"TntLabel23");
    set(u"msg_excludepatternurl", u"TntLabel28");
    set(u"msg_tabbar", u"TntGroupBox2");
    set(u"msg_maxtabsize", u"TntLabel30");
    set(u"msg_tabtextbold", u"c_tabtextbold");
    set(u"msg_cookiessynclimit", u"TntLabel26");
    set(u"msg_cookiesyncdesc", u"TntLabel5");
    set(u"msg_useragentlimit", u"TntLabel27");
    dialog.Sheet(5)->Visible = true;
    // Read by FormShow, so it has to be set before the dialog is shown.
    dialog.StartPage = page;
    // The gesture page edits the gesture object's table; closing puts the
    // object back to what the settings hold.
    Tgesture& gesture = Gesture();
    dialog.GestureDefinitions = gesture.Definitions;
    dialog.GestureValues = gesture.Values;
    // Called from FormClose, when the tab form may already be gone, hence the copy of the token
    // and the test before this is used. LoadDefinitions comes last, after the object has received
    // both the definitions and the values.
    dialog.OnSyncGestures = [this, life](TSimpleConfig& c) {
      if (life.expired()) return;
      Tgesture& g = Gesture();
      g.StrokeWidth = c.c_gesture_strokewidth;
      g.StrokeColor = static_cast<COLORREF>(c.c_gesture_strokestyle);
      g.Definitions = c.c_gesture_data2;
      g.Values = c.c_gesture_data_value2;
      g.PreviewFontSize = c.c_gesture_previewfontsize;
      g.PreviewInterval = c.c_gesture_previewinterval;
      g.ShowPreview = c.c_gesture_showpreview;
      g.LoadDefinitions();
    };
    // Changes the live gesture object and not the settings, so that the dialog can show the
    // defaults at once. Closing runs OnSyncGestures, which keeps the reset after OK and undoes it
    // after Cancel.
    dialog.OnResetGestures = [this] {
      Tgesture& g = Gesture();
      g.Definitions = DefaultSettings().c_gesture_data2;
      g.Values.clear();
      g.StrokeWidth = 2;
      // A COLORREF holds red in its lowest byte, the reverse of the usual web order.
      g.StrokeColor = 0x000000FF;  // red
      g.LoadDefinitions();
    };
    dialog.OnApply = [this] { ApplySettings(); };
    ShowModalDialog(this, &dialog);
    if (life.expired()) dialog.Config = nullptr;  // its going stores nothing then
  } catch (...) {
  }
}

}  // namespace cv
