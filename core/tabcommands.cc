// The tab form's toolbar and menu tree and the commands behind them.
#include <cstring>

#include "core/test.h"
#include "core/uconfig.h"
#include "core/ufrmwb.h"
#include "core/ufunction2.h"
#include "core/uhelper.h"
#include "platform/win/forms.h"
#include "platform/win/kernel.h"
#include "platform/win/paths.h"
#include "platform/win/shell.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

using namespace win;

namespace cv {

namespace {

// The designed tree: parent (null = the toolbar), control name, caption,
// localisation key, shortcut shown, visible at design time.
const TMenuEntry kMenuEntries[] = {
    {nullptr, u"TBSubmenuItem1", u"Back", u"msg_back", u"", true},
    {nullptr, u"TBSubmenuItem3", u"Forward", u"msg_forward", u"", true},
    {nullptr, u"TBItem5", u"Refresh", u"msg_refresh", u"F5", true},
    {nullptr, u"TBXItem53", u"Stop", u"msg_stop", u"", true},
    {nullptr, u"TBItem4", u"Blank", u"msg_blank", u"", true},
    {nullptr, u"TBXSubmenuItem7", u"SiteWarden", u"msg_sitewarden", u"", true},
    {nullptr, u"TBSubmenuItem2", u"Menu", u"msg_menu", u"", true},
    {nullptr, u"TBXItem27", u"Open new tab", u"", u"Ctrl+N", true},
    {nullptr, u"TBXItem13", u"Favorite", u"msg_favorite", u"", true},
    {nullptr, u"TBItem22", u"Go", u"msg_go", u"", true},
    {nullptr, u"TBItem9", u"Close", u"msg_close", u"", true},
    // Menu, first level.
    {u"TBSubmenuItem2", u"TBXItem50", u"Back", u"", u"", false},
    {u"TBSubmenuItem2", u"TBXItem49", u"Forward", u"", u"", false},
    {u"TBSubmenuItem2", u"TBXItem73", u"Refresh", u"", u"", false},
    {u"TBSubmenuItem2", u"TBXItem74", u"Show address bar", u"msg_showaddressbar", u"F2", false},
    {u"TBSubmenuItem2", u"TBXItem51", u"Show IE context menu", u"msg_showiecontext", u"", false},
    {u"TBSubmenuItem2", u"TBXItem71", u"Close", u"msg_close", u"", false},
    {u"TBSubmenuItem2", u"TBItem6", u"Open new tab", u"msg_newtabopen", u"Ctrl+N", true},
    {u"TBSubmenuItem2", u"TBItem16", u"Close current tab", u"msg_closecurrenttab", u"Ctrl+W", true},
    {u"TBSubmenuItem2", u"TBItem3", u"Switch to next tab", u"msg_movenexttab", u"Ctrl+Tab", true},
    {u"TBSubmenuItem2", u"TBXSubmenuItem1", u"Theme", u"msg_theme", u"", true},
    // Theme: the toolbar themes, the colours of "Aluminum" and the icon sets.
    {u"TBXSubmenuItem1", u"TBXItem6", u"Normal", u"", u"", true},
    {u"TBXSubmenuItem1", u"TBXItemThemeStripes", u"Stripes", u"msg_themestripes", u"", true},
    {u"TBXSubmenuItem1", u"TBXSeparatorItemTheme1", u"-", u"", u"", true},
    {u"TBXSubmenuItem1", u"TBXItemThemeGray", u"Gray", u"msg_themegray", u"", true},
    {u"TBXSubmenuItem1", u"TBXItemThemeSilver", u"Silver", u"msg_themesilver", u"", true},
    {u"TBXSubmenuItem1", u"TBXItemThemeBlue", u"Blue", u"msg_themeblue", u"", true},
    {u"TBXSubmenuItem1", u"TBXItemThemeWhite", u"White", u"", u"", true},
    {u"TBXSubmenuItem1", u"TBXItemThemeRed", u"Red", u"", u"", true},
    {u"TBXSubmenuItem1", u"TBXItemThemeGreen", u"Green", u"", u"", true},
    {u"TBXSubmenuItem1", u"TBXItemThemeYellow", u"Yellow", u"", u"", true},
    {u"TBXSubmenuItem1", u"TBXSeparatorItemTheme2", u"-", u"", u"", true},
    {u"TBXSubmenuItem1", u"TBXSubmenuItem4", u"Icon", u"msg_icon", u"", true},
    {u"TBXSubmenuItem4", u"TBXItem19", u"Gnome", u"", u"", true},
    {u"TBXSubmenuItem4", u"TBXItemIconMac", u"Mac", u"", u"", true},
    {u"TBSubmenuItem2", u"TBXSubmenuItem17", u"Interface", u"msg_interface", u"", true},
    {u"TBSubmenuItem2", u"TBSubmenuItem4", u"Text Size", u"msg_textsize", u"", true},
    {u"TBSubmenuItem2", u"TBXSubmenuItem11", u"Cookies", u"msg_cookie", u"", true},
    {u"TBSubmenuItem2", u"TBXSubmenuItem10", u"Print", u"msg_printsetup", u"", true},
    {u"TBSubmenuItem2", u"TBXSubmenuItem9", u"Other features", u"msg_otherfeatures", u"", true},
    {u"TBSubmenuItem2", u"TBXSubmenuItem8", u"Save or open tabs", u"msg_saveoropentab", u"", true},
    {u"TBSubmenuItem2", u"TBXSubmenuItem6", u"Open in other browser", u"msg_openinbrowser", u"", true},
    {u"TBSubmenuItem2", u"TBXSubmenuItem13", u"Language", u"msg_language", u"", true},
    {u"TBSubmenuItem2", u"TBXItem17", u"Change Corvessa Mode", u"msg_changecorvessamode", u"", true},
    {u"TBSubmenuItem2", u"TBXSubmenuItem16", u"Process", u"msg_process", u"", true},
    {u"TBSubmenuItem2", u"TBItem17", u"Homepage", u"msg_home", u"", true},
    {u"TBSubmenuItem2", u"TBXItem46", u"Information", u"msg_info", u"", true},
    {u"TBSubmenuItem2", u"TBItem1", u"IE Options", u"msg_ieoption", u"", true},
    {u"TBSubmenuItem2", u"TBXItem23", u"Open Kestrel options", u"msg_openkestreloption", u"", true},
    {u"TBSubmenuItem2", u"TBItem20", u"Option", u"msg_option", u"Alt+O", true},
    // Interface: the bar switches.
    {u"TBXSubmenuItem17", u"TBXItem72", u"Show toolbar", u"msg_showtoolbar", u"", true},
    {u"TBXSubmenuItem17", u"TBXItem20", u"Show status bar", u"msg_showstatusbar", u"", true},
    {u"TBXSubmenuItem17", u"TBXItem75", u"Hide tab bar when only one tab is open", u"msg_hidetabbar", u"", true},
    {u"TBXSubmenuItem17", u"TBXItem70", u"Hide menu button", u"msg_hidemenubutton", u"", true},
    {u"TBXSubmenuItem17", u"TBXItem69", u"Replace IE contextmenu to main popupmenu", u"msg_replaceiecontext", u"",
     true},
    // Text Size (Tags 4 to 0).
    {u"TBSubmenuItem4", u"TBItem11", u"Largest", u"msg_largest", u"", true},
    {u"TBSubmenuItem4", u"TBItem12", u"Larger", u"msg_larger", u"", true},
    {u"TBSubmenuItem4", u"TBItem13", u"Medium", u"msg_medium", u"", true},
    {u"TBSubmenuItem4", u"TBItem14", u"Smaller", u"msg_smaller", u"", true},
    {u"TBSubmenuItem4", u"TBItem15", u"Smallest", u"msg_smallest", u"", true},
    // Cookies.
    {u"TBXSubmenuItem11", u"TBXItem57", u"Reopen Current URL with Kestrel cookies", u"msg_reopencurrenturl",
     u"F3", true},
    {u"TBXSubmenuItem11", u"TBXSubmenuItem14", u"Browser UserAgent", u"msg_useragent", u"", true},
    {u"TBXSubmenuItem14", u"TBXItem60", u"IE (Default)", u"", u"", true},
    {u"TBXSubmenuItem14", u"TBXItem59", u"Kestrel", u"", u"", true},
    {u"TBXSubmenuItem11", u"TBXItem58", u"Show UserAgent", u"msg_showuseragent", u"", true},
    {u"TBXSubmenuItem11", u"TBXItem52", u"Show cookies", u"msg_showcookie", u"", false},
    // Print.
    {u"TBXSubmenuItem10", u"TBXItem35", u"Print setup", u"msg_printsetup", u"", true},
    {u"TBXSubmenuItem10", u"TBXItem34", u"Print preview", u"msg_printpreview", u"", true},
    {u"TBXSubmenuItem10", u"TBXItem40", u"Page setup", u"msg_pagesetup", u"", true},
    // Other features.
    {u"TBXSubmenuItem9", u"TBXItem21", u"Bookmark current URL in Kestrel", u"msg_bookmarkinkestrel", u"", true},
    {u"TBXSubmenuItem9", u"TBXItem44", u"Add current URL to AutoURL", u"msg_addtoautourl", u"", true},
    {u"TBXSubmenuItem9", u"TBXSubmenuItem12", u"Screenshot this page", u"msg_screenshot", u"", true},
    {u"TBXSubmenuItem12", u"TBXItem56", u"Screenshot visible part of this page", u"msg_grabvisiblepart", u"", true},
    {u"TBXSubmenuItem12", u"TBXItem55", u"Screenshot the entire page", u"msg_grabentirepage", u"", true},
    {u"TBXSubmenuItem9", u"TBXItem64", u"Create Kestrel application shortcuts", u"msg_createappshortcut", u"",
     true},
    {u"TBXSubmenuItem9", u"TBXSubmenuItem2", u"Allow right click", u"conf_allowclick", u"", true},
    {u"TBXSubmenuItem2", u"TBXItem10", u"Allow right click (general)", u"menu_allowclick", u"F7", true},
    {u"TBXSubmenuItem2", u"TBXItem9", u"Start allow right click (improved)", u"menu_allowclick_b_start", u"Alt+F7",
     true},
    {u"TBXSubmenuItem9", u"TBXSubmenuItem5", u"Auto login", u"msg_autologin", u"", true},
    {u"TBXSubmenuItem5", u"TBXItem25", u"Fill login data", u"msg_filllogin", u"Alt+F1", true},
    {u"TBXSubmenuItem5", u"TBXItem24", u"Add login data", u"msg_addlogin", u"", true},
    {u"TBXSubmenuItem9", u"TBXItem65", u"Auto Refresh", u"msg_autorefresh", u"", true},
    {u"TBXSubmenuItem9", u"TBXSubmenuItem3", u"SiteWarden", u"msg_sitewarden", u"", true},
    {u"TBXSubmenuItem3", u"TBXItem30", u"Disable ActiveX", u"msg_disablerunactivex", u"", true},
    {u"TBXSubmenuItem3", u"TBXItem29", u"Disable ActiveX download", u"msg_disabledownactivex", u"", true},
    {u"TBXSubmenuItem3", u"TBXItem32", u"Disable Java applet", u"msg_disablejava", u"", true},
    {u"TBXSubmenuItem3", u"TBXItem31", u"Disable script", u"msg_disablescript", u"", true},
    {u"TBXSubmenuItem3", u"TBXItem41", u"Enable image download", u"msg_enableimage", u"", true},
    {u"TBXSubmenuItem9", u"TBXItem68", u"Highlights address bar", u"msg_hightlightaddress", u"F2", true},
    {u"TBXSubmenuItem9", u"TBXItem76", u"Disable default shortcuts", u"msg_noshortcuts", u"", true},
    {u"TBXSubmenuItem9", u"TBXSubmenuItem15", u"Page Zoom", u"msg_zoom", u"", true},
    {u"TBXSubmenuItem15", u"TBXItem63", u"Zoom in", u"msg_zoomin", u"Ctrl+Num +", true},
    {u"TBXSubmenuItem15", u"TBXItem62", u"Zoom out", u"msg_zoomout", u"Ctrl+Num -", true},
    {u"TBXSubmenuItem15", u"TBXSeparatorItem21", u"-", u"", u"", true},
    {u"TBXSubmenuItem9", u"TBXItem82", u"Open", u"msg_open", u"", true},
    {u"TBXSubmenuItem9", u"TBXItem36", u"Save as", u"msg_saveas", u"Ctrl+S", true},
    {u"TBXSubmenuItem9", u"TBXItem37", u"View source", u"msg_viewsource", u"", true},
    {u"TBXSubmenuItem9", u"TBXItem38", u"Work offline", u"msg_workoffline", u"", true},
    {u"TBXSubmenuItem9", u"TBXItem39", u"Properties", u"msg_properties", u"", true},
    {u"TBXSubmenuItem9", u"TBItem25", u"Disable smooth scrolling", u"msg_disablesmoothscroll", u"", true},
    {u"TBXSubmenuItem9", u"TBXItem43", u"Middle click opens link in new tab", u"msg_enablemiddleclick", u"", true},
    {u"TBXSubmenuItem9", u"TBXItem42", u"Always disable script error", u"msg_disablescripterror", u"", true},
    {u"TBXSubmenuItem9", u"TBXItem11", u"Disable navigate sound", u"msg_disablenavsound", u"", true},
    {u"TBXSubmenuItem9", u"TBXItem45", u"Delete all program data", u"msg_deleteprogramdata", u"", true},
    {u"TBXSubmenuItem9", u"TBXItem54", u"Export program data", u"msg_exportprogramdata", u"", true},
    {u"TBXSubmenuItem9", u"TBXItem33", u"Import program data", u"msg_importprogramdata", u"", true},
    {u"TBXSubmenuItem9", u"TBXItem47", u"Help", u"msg_help", u"", true},
    // Save or open tabs.
    {u"TBXSubmenuItem8", u"TBXItem1", u"Reopen last opened tabs", u"msg_reopenlasttabs", u"Alt+Z", true},
    {u"TBXSubmenuItem8", u"TBXItem4", u"Save current tabs", u"msg_savetabs", u"", true},
    {u"TBXSubmenuItem8", u"TBXItem3", u"Load last saved tabs", u"msg_loadtabs", u"", true},
    {u"TBXSubmenuItem8", u"TBXItem48", u"Clear closed tab list", u"msg_clearclosedtab", u"", true},
    // Open in other browser.
    {u"TBXSubmenuItem6", u"TBItem2", u"Open current URL in new Kestrel tab", u"msg_openurlkestrelnewtab", u"F9",
     true},
    {u"TBXSubmenuItem6", u"TBItem10", u"Open current URL in new Kestrel window", u"msg_openurlkestrelnewwindow",
     u"F10", true},
    {u"TBXSubmenuItem6", u"TBXItem81", u"Open current URL in new Corvessa", u"msg_opennewcorvessa", u"Ctrl+F9",
     true},
    {u"TBXSubmenuItem6", u"TBXItem80", u"Open current URL in new Corvessa window", u"msg_opennewcorvessawindow",
     u"Ctrl+F10", true},
    {u"TBXSubmenuItem6", u"TBItem7", u"Open current URL in new IE", u"msg_openurlnewie", u"", true},
    {u"TBXSubmenuItem6", u"TBItem8", u"Open current URL in opened IE", u"msg_openurlopenedie", u"", true},
    {u"TBXSubmenuItem6", u"TBXItem26", u"Open current URL in %s", u"msg_openexternal", u"Alt+F9", true},
    {u"TBXSubmenuItem6", u"TBXItem28", u"Open current URL in %s", u"msg_openexternal", u"Alt+F10", true},
    // Language: three fixed entries, then one per language folder.
    {u"TBXSubmenuItem13", u"TBXItem2", u"Translate", u"msg_translatelanguage", u"", true},
    {u"TBXSubmenuItem13", u"TBXSeparatorItem20", u"-", u"", u"", true},
    {u"TBXSubmenuItem13", u"TBXItem61", u"Kestrel default language", u"msg_defaultlanguage", u"", true},
    // Process.
    {u"TBXSubmenuItem16", u"TBXItem22", u"Quit core process and Reload", u"msg_quitprocessreload", u"Alt+R",
     true},
    {u"TBXSubmenuItem16", u"TBXItem66", u"Quit core process", u"msg_quitprocess", u"Alt+X", true},
    {u"TBXSubmenuItem16", u"TBXItem67", u"Open in standalone process (Cookies Sync)", u"msg_openstandalone", u"",
     true},
    {u"TBXSubmenuItem16", u"TBXItem83", u"Open in standalone process", u"msg_openstandalone", u"", true},
    {u"TBXSubmenuItem16", u"TBXItem84", u"Always run as administrator", u"msg_runasadmin", u"", true},
    {u"TBXSubmenuItem16", u"TBXItem85", u"Enable multi process (SMPA)", u"msg_enablesmpa", u"", true},
};

}  // namespace

const TMenuEntry* MenuEntries(size_t* count) {
  *count = std::size(kMenuEntries);
  return kMenuEntries;
}

TControl& TPluginTestForm::Toolbar() {
  if (toolbar_) return *toolbar_;
  toolbar_ = std::make_unique<TControl>(u"TBToolbar", u"TBToolbar3", nullptr);
  for (const TMenuEntry& e : kMenuEntries) {
    TControl* parent = e.parent ? toolbar_->Find(e.parent) : toolbar_.get();
    if (!parent) continue;
    TControl* item = AddControl(parent, u"TBItem", e.name);
    item->Caption = e.caption;
    item->ShortCut = e.shortcut;
    item->Visible = e.visible;
  }
  BindCommands();
  BindMoreCommands();
  BindThemeEntries();
  return *toolbar_;
}

void TPluginTestForm::BindCommands() {
  auto bind = [this](const char16_t* name, std::function<void()> handler) {
    if (TControl* c = toolbar_->Find(name)) c->OnClick = [handler](TControl*) { handler(); };
  };
  bind(u"TBXItem67", [this] { TBXItem83Click(0); });
  bind(u"TBXItem83", [this] { TBXItem83Click(1); });
  bind(u"TBXItem24", [this] { AddLoginData(); });
  bind(u"TBItem9", [this] { TBItem9Click(); });
  bind(u"TBXItem71", [this] { TBItem9Click(); });
  bind(u"TBItem6", [this] { TBItem6Click(); });
  bind(u"TBXItem27", [this] { TBItem6Click(); });
  bind(u"TBItem2", [this] { TBItem2Click(false); });
  bind(u"TBItem10", [this] { TBItem2Click(true); });
  bind(u"TBXItem81", [this] { TBXItem81Click(0); });
  bind(u"TBXItem80", [this] { TBXItem81Click(1); });
  bind(u"TBItem7", [this] { TBItem7Click(); });
  bind(u"TBItem8", [this] { TBItem8Click(); });
  bind(u"TBXItem26", [this] { TBXItem26Click(1); });
  bind(u"TBXItem28", [this] { TBXItem26Click(2); });
  bind(u"TBXItem57", [this] { SendCurrentUrlCommand(u"getcookie:"); });
  bind(u"TBXItem44", [this] { SendCurrentUrlCommand(u"addautourl:"); });
  bind(u"TBXItem54", [this] { channel_.PageCommandSoon(CommandText(u"export_kestreldata:", u"")); });
  bind(u"TBXItem17", [this] { channel_.PageCommandSoon(CommandText(u"openurltabextension:options.html", u"")); });
  bind(u"TBXItem23", [this] { channel_.PageCommandSoon(CommandText(u"openurltabextension:options.html", u"")); });
  bind(u"TBXItem47", [this] { TBXItem47Click(); });
  bind(u"TBItem20", [this] { ShowOptions(-1); });
  bind(u"TBXItem13", [this] { TBXItem13Click(); });
  bind(u"TBXItem51", [this] { TBXItem51Click(); });
  bind(u"TBXItem25", [this] { FillLoginData(); });
}

TControl* TPluginTestForm::MenuItem(std::u16string_view name) {
  TControl* c = Toolbar().Find(name);
  return c == toolbar_.get() ? nullptr : c;
}

void TPluginTestForm::PopupMainMenu() {
  POINT at{};
  GetCursorPos(&at);
  LastMenuPoint = at;
  TBSubmenuItem2Popup();
  TrackPopupMenu(*MenuItem(u"TBSubmenuItem2"), at);
}

// "Show IE context menu": a right click where the menu was opened, which
// the page then answers with the control's own menu once.
void TPluginTestForm::TBXItem51Click() {
  SkipNextContextMenu = true;
  POINT saved{};
  GetCursorPos(&saved);
  SetCursorPos(LastMenuPoint.x, LastMenuPoint.y);
  mouse_event(MOUSEEVENTF_RIGHTDOWN, 0, 0, 0, 0);
  mouse_event(MOUSEEVENTF_RIGHTUP, 0, 0, 0, 0);
  SetCursorPos(saved.x, saved.y);
}

}  // namespace cv

// ---- commands -----------------------------------------------------------------------------

namespace cv {

namespace {
constexpr char16_t kHelpPage[] = u"http://www.corvessa.test/kestrel/corvessa/help.php?lang=%s";
}  // namespace

void TPluginTestForm::InstallInputHooks() {
  if (!mouse_hook_)
    mouse_hook_ = SetWindowsHookExW(
        WH_MOUSE, [this](int c, WPARAM w, LPARAM l) { return MouseHook(c, w, l); }, 0, GetCurrentThreadId());
  if (!getmessage_hook_)
    getmessage_hook_ = SetWindowsHookExW(
        WH_GETMESSAGE, [this](int c, WPARAM w, LPARAM l) { return GetMessageHook(c, w, l); }, 0,
        GetCurrentThreadId());
}

void TPluginTestForm::SetInputSuspended(bool suspended) {
  if (suspended) {
    EnableWindow(handle_, FALSE);
    if (mouse_hook_) UnhookWindowsHookEx(mouse_hook_);
    if (getmessage_hook_) UnhookWindowsHookEx(getmessage_hook_);
    mouse_hook_ = getmessage_hook_ = 0;
  } else {
    EnableWindow(handle_, TRUE);
    InstallInputHooks();
  }
}

std::u16string TPluginTestForm::CurrentUrl() { return CurrentPage()->wb1().LocationURL; }

void TPluginTestForm::TBItem9Click() {
  try {
    if (standalone_) {
      PostMessageW(handle_, WM_CLOSE, 0, 0);
      return;
    }
    SetInputSuspended(true);
    switch (config_->c_closemethod) {
      case 1: channel_.PageCommand(CommandText(u"openback:null", u"")); break;
      case 2: channel_.PageCloseCommand(CommandText(u"closekestreltab:", u"")); break;
      default: channel_.PageCommand(CommandText(u"opencurrentab:", CurrentUrl())); break;
    }
    SetTimer(handle_, 4, 3000, nullptr);
  } catch (...) {
  }
}

void TPluginTestForm::TBItem6Click() {
  try {
    if (!CanOpenTab()) return;
    Tfrmwb* page = NewPage();
    page->wb1().Navigate(SearchUrl() + (standalone_ ? u"&fr=smpatab" : u"&fr=tab"));
  } catch (...) {
  }
}

void TPluginTestForm::TBItem2Click(bool new_window) {
  try {
    std::u16string url = CurrentUrl();
    if (standalone_ && StandaloneCommand(u"openinkestrel", {new_window ? u"newwindow" : u"newtab", url})) return;
    channel_.PageCommandSoon(CommandText(new_window ? u"openurlwindow:" : u"openurltab:", url));
  } catch (...) {
  }
}

void TPluginTestForm::TBXItem81Click(int tag) {
  try {
    std::u16string url = CurrentUrl();
    std::u16string text;
    if (standalone_) {
      text = url;
    } else {
      text = u"navigate.html?kestrelurl=[escape]" + AsciiToWide(UrlEscape(url, false));
      if (!ProcessPerDocument) text += u"&nocookie=1";
    }
    channel_.PageCommandSoon(CommandText(tag == 1 ? u"openurlwindow:" : u"openurltab:", text));
  } catch (...) {
  }
}

void TPluginTestForm::TBItem7Click() {
  try {
    OpenInNewIEWindow(CurrentUrl());
  } catch (...) {
  }
}

void TPluginTestForm::TBItem8Click() {
  try {
    std::u16string url = CurrentUrl();
    if (!NavigateExistingIEWindow(url, false, true)) OpenInNewIEWindow(url);
  } catch (...) {
  }
}

// The URL goes to the program as one quoted argument: a quote or a line
// break in it could otherwise add arguments of the page's choosing.
void TPluginTestForm::TBXItem26Click(int tag) {
  std::u16string error;
  try {
    std::u16string program = tag == 2 ? config_->c_externalbrowser2 : config_->c_externalbrowser;
    if (!FileExistsW(program)) {
      error = u"Can not find external browser program file. Check your options.";
    } else {
      HANDLE process = 0;
      std::u16string params = u"\"" + CommandLineSafeUrl(CurrentUrl()) + u"\"";
      if (!ShellExecuteExW(u"open", program, params, SW_SHOW, &process))
        error = ShellExecuteErrorText(static_cast<int>(GetLastError()));
    }
  } catch (const std::exception& e) {
    ShowMessageBox(handle_, AsciiToWide(e.what()), u"Error", MB_ICONERROR);
    return;
  }
  if (!error.empty()) ShowMessageBox(handle_, error, u"information", MB_ICONINFORMATION);
}

void TPluginTestForm::SendCurrentUrlCommand(std::u16string_view word) {
  try {
    channel_.PageCommandSoon(CommandText(word, CurrentUrl()));
  } catch (...) {
  }
}

void TPluginTestForm::TBXItem47Click() {
  try {
    std::u16string address = HelpAddress.empty() ? std::u16string(kHelpPage) : HelpAddress;
    OpenUrl(FormatText(address, {config_->BrowserLanguage}), u"", 1);
  } catch (...) {
  }
}

}  // namespace cv
