// The tab form's menu entries beyond those that reach the page: browsing
// (back, forward, refresh, stop, blank, tabs, zoom, allow right click), the
// address bar, and the entries that work on the page and the program data.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/test.h"
#include "core/uconfig.h"
#include "core/ufrmwb.h"
#include "core/ufunction2.h"
#include "core/uhelper.h"
#include "core/umyctrls.h"
#include "core/unit1.h"
#include "core/ucapture.h"
#include "core/udialogs.h"
#include "core/uregistry.h"
#include "core/usitewarden.h"
#include "core/utransferdata.h"
#include "platform/win/dialogs.h"
#include "platform/win/paths.h"
#include "platform/win/shell.h"
#include "platform/win/browser.h"
#include "platform/win/forms.h"
#include "platform/win/ole.h"
#include "platform/win/wininet.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

using namespace win;

namespace cv {

namespace {
constexpr LONG kToolbarHeight = 26;
constexpr char16_t kUserAgentPage[] = u"http://www.corvessa.test/kestrel/useragent.php";
// Browser commands (OLECMDID) and the view-source command of the browser's
// own command group, told apart by the group bit.
constexpr int kCmdOpen = 1, kCmdSaveAs = 4, kCmdPrint = 6, kCmdPrintPreview = 7, kCmdPageSetup = 8,
              kCmdProperties = 10;
constexpr int kGroupViewSource = 0x10000 | 2;
constexpr char16_t kDefaultExtensionId[] = u"kcorvessapbhdlehfoemgkdnfaicojlmn";
constexpr char16_t kDeleteAllQuestion[] =
    u"This will delete all registry,autologin data,config files that Corvessa created.\r\n"
    u"This registry,autologin data,config files does not delete even if you remove Corvessa in Kestrel "
    u"Extensions.\r\nYou can delete manually if you want.\r\nAfter delete all data, Corvessa will close "
    u"automatically.\r\n\r\nDo you want to continue?";
}  // namespace

void TPluginTestForm::BindMoreCommands() {
  auto bind = [this](const char16_t* name, std::function<void()> handler) {
    if (TControl* c = toolbar_->Find(name)) c->OnClick = [handler](TControl*) { handler(); };
  };
  bind(u"TBSubmenuItem1", [this] { TBSubmenuItem1Click(); });
  bind(u"TBXItem50", [this] { TBSubmenuItem1Click(); });
  bind(u"TBSubmenuItem3", [this] { TBSubmenuItem3Click(); });
  bind(u"TBXItem49", [this] { TBSubmenuItem3Click(); });
  bind(u"TBItem5", [this] { TBItem5Click(); });
  bind(u"TBXItem73", [this] { TBItem5Click(); });
  bind(u"TBXItem53", [this] {
    try {
      CurrentPage()->wb1().Stop();
    } catch (...) {
    }
  });
  bind(u"TBItem4", [this] { TBItem4Click(); });
  bind(u"TBItem16", [this] { TBItem16Click(); });
  bind(u"TBItem3", [this] { TBItem3Click(); });
  // Go opens the bar's text as it stands; only the bar's own Enter turns a
  // word into a search.
  bind(u"TBItem22", [this] {
    if (!IEAddress1.Text.empty()) OpenUrl(IEAddress1.Text, u"", 0);
  });
  bind(u"TBXItem21", [this] { TBXItem21Click(); });
  bind(u"TBXItem65", [this] { TBXItem65Click(); });
  bind(u"TBXItem46", [this] { TBXItem46Click(); });
  bind(u"TBXItem64", [this] { TBXItem64Click(); });
  bind(u"TBXItem52", [this] { TBXItem52Click(); });
  bind(u"TBXItem74", [this] { TBXItem74Click(); });
  bind(u"TBXItem68", [this] { TBXItem74Click(); });
  bind(u"TBXItem10", [this] { AllowRightClickClick(); });
  bind(u"TBXItem9", [this] { ImprovedAllowClickClick(); });
  bind(u"TBXItem63", [this] { ZoomClick(0); });
  bind(u"TBXItem62", [this] { ZoomClick(1); });
  // The page's own commands.
  bind(u"TBXItem56", [this] { CapturePage(CurrentPage(), 1); });
  bind(u"TBXItem55", [this] { CapturePage(CurrentPage(), 0); });
  for (auto [name, command] : {std::pair{u"TBXItem35", kCmdPrint}, {u"TBXItem34", kCmdPrintPreview},
                               {u"TBXItem40", kCmdPageSetup}, {u"TBXItem82", kCmdOpen},
                               {u"TBXItem36", kCmdSaveAs}, {u"TBXItem39", kCmdProperties},
                               {u"TBXItem37", kGroupViewSource}})
    bind(name, [this, command = command] { PageBrowserCommand(command); });
  for (auto [name, tag] : {std::pair{u"TBItem11", 4}, {u"TBItem12", 3}, {u"TBItem13", 2}, {u"TBItem14", 1},
                           {u"TBItem15", 0}})
    if (TControl* c = toolbar_->Find(name)) {
      c->Tag = tag;
      c->OnClick = [this](TControl* sender) { TBItem14Click(sender->Tag); };
    }
  bind(u"TBXSubmenuItem17", [this] { TBXSubmenuItem17Click(); });
  bind(u"TBXSubmenuItem15", [this] { TBXSubmenuItem15Click(); });
  bind(u"TBXItem72", [this] { ToggleToolbar(); });
  bind(u"TBXItem20", [this] { ToggleStatusBar(); });
  bind(u"TBXItem75", [this] { ToggleHideTabBar(); });
  bind(u"TBXItem70", [this] { ToggleHideMenuButton(); });
  bind(u"TBXItem69", [this] { ToggleReplaceContextMenu(); });
  // Browsing switches.
  bind(u"TBXItem38", [this] { WorkOfflineClick(); });
  bind(u"TBItem25", [this] { SmoothScrollClick(); });
  bind(u"TBXItem42", [this] { ScriptErrorsClick(); });
  bind(u"TBXItem11", [this] { NavigationSoundClick(); });
  bind(u"TBXItem43", [this] { MiddleClickClick(); });
  bind(u"TBXItem60", [this] { UserAgentClick(0); });
  bind(u"TBXItem59", [this] { UserAgentClick(1); });
  for (auto [name, tag] : {std::pair{u"TBXItem30", 0}, {u"TBXItem29", 1}, {u"TBXItem32", 2}, {u"TBXItem31", 3},
                           {u"TBXItem41", 4}})
    bind(name, [this, tag = tag] { SiteWardenSwitchClick(tag); });
  // Pages of the maker and the system.
  bind(u"TBItem17", [this] { Homepage(); });
  bind(u"TBXItem58", [this] { OpenUrl(kUserAgentPage, u"", 1); });
  bind(u"TBItem1", [] {
    HANDLE process = 0;
    ShellExecuteExW(u"open", u"control.exe", u"inetcpl.cpl", SW_SHOWNORMAL, &process);
  });
  // Tab lists.
  bind(u"TBXItem1", [this] { RestoreTabs(u"c_lastopened"); });
  bind(u"TBXItem3", [this] { RestoreTabs(u"c_savedtabs"); });
  bind(u"TBXItem4", [this] { TBXItem4Click(); });
  bind(u"TBXItem48", [this] { TBXItem48Click(); });
  // The process.
  bind(u"TBXItem66", [this] { TBXItem66Click(); });
  bind(u"TBXItem22", [this] { TBXItem22Click(true); });
  bind(u"TBXItem84", [this] { ToggleIntegerSetting(u"c_runasadmin"); });
  bind(u"TBXItem85", [this] { ToggleIntegerSetting(u"c_enablesmpa"); });
  bind(u"TBXItem45", [this] { TBXItem45Click(); });
  bind(u"TBXItem33", [this] { TBXItem33Click(); });
}

void TPluginTestForm::PageBrowserCommand(int command) {
  try {
    CurrentPage()->wb1().ExecWB(command, 0, 0, nullptr);
  } catch (...) {
  }
}

void TPluginTestForm::ToggleIntegerSetting(std::u16string_view name) {
  config_->WriteInteger(name, config_->ReadInteger(name, 0) == 0 ? 1 : 0);
}

void TPluginTestForm::TBXItem4Click() {
  if (PageCount() > kTabLimit) {
    CanOpenTabMessage(kTabLimit);
    return;
  }
  SaveOpenTabs(u"c_savedtabs");
}

void TPluginTestForm::TBXItem48Click() {
  if (ShowMessageBox(handle_, ConfirmText, u"Confirm", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  if (Tsitewarden* warden = SiteWarden()) warden->ClearClosedTabs();
}

void TPluginTestForm::TBXItem66Click() {
  try {
    std::u16string question;
    if (standalone_)
      question = ConfirmText;
    else if (ProcessPerDocument)
      question =
          u"The current mode is Multi Separate Process Architecture mode.\r\nIf you just close current Corvessa, "
          u"Core process will be terminateed immediately.\r\nBut you can terminate right now if you "
          u"want.\r\n\r\n" + ConfirmText;
    else
      question =
          u"If you don't use for a few minutes, Corvessa core process will be terminated automatically.\r\n"
          u"But you can terminate right now if you want.\r\n\r\n" + ConfirmText;
    if (ShowMessageBox(handle_, question, u"Confirm", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    if (standalone_) StandaloneCommand(u"savewinpos", {});
    TerminateCore(true);
  } catch (...) {
  }
}

void TPluginTestForm::TBXItem22Click(bool ask) {
  try {
    if (standalone_) {
      StandaloneCommand(u"notsupport", {});
      return;
    }
    if (ask && ShowMessageBox(handle_,
                              u"Corvessa core process will be terminated. and It will be restarted.\r\n\r\n"
                              u"Do you want to restart now?",
                              u"Confirm", MB_YESNO | MB_ICONQUESTION) != IDYES)
      return;
    SaveOpenTabs(u"c_lastopened");
    SaveClosedTabStore();
    channel_.SendPluginMessage(WM_RELOAD_PAGE);
    TerminateCore(false);
  } catch (...) {
  }
}

void TPluginTestForm::TBXItem45Click() {
  try {
    if (standalone_) {
      StandaloneCommand(u"notsupport", {});
      return;
    }
    std::u16string question;
    LocalizeOr(u"msg_deletealldata", kDeleteAllQuestion, &question);
    if (ShowMessageBox(handle_, question, u"Confirm", MB_YESNO | MB_ICONQUESTION) != IDYES ||
        ShowMessageBox(handle_, ConfirmText, u"Confirm", MB_YESNO | MB_ICONQUESTION) != IDYES)
      return;
    RegDeleteTree(HKEY_CURRENT_USER, "Software\\KestrelExtension\\corvessa\\");
    std::u16string folder = Ttransferdata::UserDataFolder();
    DeleteFilesInFolder(folder, u"*.ini");
    DeleteFilesInFolder(folder, u"*.dat");
    DeleteTreeW(folder + u"shot");
    DeleteTreeW(folder + u"rendering");
    DataDeleted = true;
    AllProgramDataDeleted = true;  // nor is the process's tab snapshot saved
    ShowMessageBox(handle_, LocalizedOr(u"msg_alldeleted"), u"information", MB_ICONINFORMATION);
    channel_.SendPluginMessage(WM_DATA_DELETED);
    TerminateCore(false);
  } catch (...) {
  }
}

// Back and Forward disable themselves until the page says it can travel.
void TPluginTestForm::TBSubmenuItem1Click() { TravelClick(false); }
void TPluginTestForm::TBSubmenuItem3Click() { TravelClick(true); }

void TPluginTestForm::TravelClick(bool forward) {
  try {
    if (TControl* item = MenuItem(forward ? u"TBSubmenuItem3" : u"TBSubmenuItem1")) item->Enabled = false;
    (forward ? ForwardEnabled : BackEnabled) = false;
    if (forward) CurrentPage()->wb1().GoForward();
    else CurrentPage()->wb1().GoBack();
  } catch (...) {
  }
}

void TPluginTestForm::TBItem5Click() {
  try {
    WebBrowser& b = CurrentPage()->wb1();
    if (b.Document()) b.Refresh();
    else if (!b.LocationURL.empty()) b.Navigate(b.LocationURL);
  } catch (...) {
  }
}

void TPluginTestForm::TBItem4Click() {
  try {
    WebBrowser& b = CurrentPage()->wb1();
    b.Navigate(u"about:blank");
    DWORD start = GetTickCount();
    while (b.ReadyState != 4 && GetTickCount() - start < 300) PumpPendingMessages();
  } catch (...) {
  }
}

void TPluginTestForm::TBItem16Click() {
  try {
    if (PageCount() < 2) return;
    Tfrmwb* page = CurrentPage();
    SetRedraw(standalone_ ? page->Handle() : handle_, true, false);
    page->RememberClosedPage();
    page->Close();
    if (!standalone_) SetRedraw(handle_, false, false);
    RedrawWindow(CurrentPage()->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_ERASE);
    tabs_.Paint();
  } catch (...) {
  }
}

void TPluginTestForm::TBXItem74Click() {
  try {
    if (ToolbarVisible) {
      SetFocus(IEAddress1.EditHandle());
      return;
    }
    Tfrmaddress dialog(this, handle_);
    RECT window{};
    GetWindowRect(handle_, &window);
    LONG width = window.right - window.left;
    dialog.ClientWidth = std::min<LONG>(width, std::max<LONG>(700, std::lround(width * 0.7)));
    dialog.Left = window.left + (width - dialog.ClientWidth) / 2;
    dialog.Top = window.top + kToolbarHeight;
    dialog.Address.IconImages = IEAddress1.IconImages;
    dialog.Address.DeleteWithCtrlDel = config_->c_enableaddressdel;
    dialog.Address.OnGetImageIndex = [this](std::u16string_view text, int* index) {
      *index = AddressIconIndex(text);
    };
    dialog.Address.ShowUrl(CurrentPage()->wb1().LocationURL);
    ShowModalDialog(this, &dialog);
  } catch (...) {
  }
}

// A text without "://", "." or ":" is a search word for the search page.
void TPluginTestForm::GoAddress(std::u16string_view text) {
  try {
    std::u16string t(text);
    if (t.find(u"://") != std::u16string::npos || t.find_first_of(u".:") != std::u16string::npos) {
      OpenUrl(t, u"", 0);
      return;
    }
    SearchUrl();  // builds the template
    std::u16string word = t == IEAddress1.BlankText ? u"" : t;
    std::string bytes = SearchEncoding == u"1" ? WideToUtf8(word) : WideToAnsi(word);
    std::u16string escaped;
    for (unsigned char c : bytes) {
      if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
        escaped += static_cast<char16_t>(c);
      } else {
        static const char16_t kHex[] = u"0123456789ABCDEF";
        escaped += u'%';
        escaped += kHex[c >> 4];
        escaped += kHex[c & 15];
      }
    }
    std::u16string url = search_url_;
    for (size_t at = url.find(u"{word}"); at != std::u16string::npos; at = url.find(u"{word}", at + escaped.size()))
      url.replace(at, 6, escaped);
    if (!url.empty()) OpenUrl(url, u"", 0);
  } catch (...) {
  }
}

void TPluginTestForm::TBXItem21Click() {
  try {
    Tfrmwb* page = CurrentPage();
    Tfrmbookmark dialog(this, handle_);
    if (Localize(u"msg_add")) dialog.Caption = LocalizedText;
    dialog.Title->Caption = page->Title;
    dialog.Url->Caption = page->wb1().LocationURL;
    std::weak_ptr<void> life = LifeToken();
    if (ShowModalDialog(this, &dialog) != IDOK) return;
    if (life.expired()) return;  // the tab was closed while the dialog was open
    std::u16string url = dialog.Url->Caption, title = dialog.Title->Caption;
    if (title.empty()) title = page->wb1().LocationName;
    if (title.empty()) title = url;
    channel_.PageCommandSoon(CommandText(u"bookmarks:", url + u"\r\n" + title));
  } catch (...) {
  }
}

void TPluginTestForm::TBXItem65Click() {
  try {
    Tfrmwb* page = CurrentPage();
    if (page->AutoRefreshOn()) {
      page->SetAutoRefresh(false, 0);
      tabs_.Paint();
      return;
    }
    Tfrmautorefresh dialog(this, handle_);
    dialog.Interval->Caption = AsciiToWide(std::to_string(config_->ReadInteger(u"c_lastinterval", 30)));
    std::u16string caption;
    LocalizeOr(u"msg_autorefresh", u"Auto refresh", &caption);
    dialog.Caption = caption;
    std::weak_ptr<void> life = LifeToken();
    if (ShowModalDialog(this, &dialog) != IDOK) return;
    if (life.expired()) return;  // the tab was closed while the dialog was open
    int seconds = std::max(3, dialog.Value());
    config_->WriteInteger(u"c_lastinterval", seconds);
    page->SetAutoRefresh(true, static_cast<uint32_t>(seconds) * 1000u);
    tabs_.Paint();
  } catch (...) {
  }
}

void TPluginTestForm::TBXItem46Click() {
  try {
    std::u16string mode = ModeText();
    std::u16string architecture = standalone_ ? (mode == u"SMPA" ? u"Standalone Multi Process Architecture"
                                                                 : u"Standalone Single Process Architecture")
                                  : ProcessPerDocument ? u"Multi Separate Process Architecture"
                                                       : u"Separate Process Architecture";
    std::u16string text = u"Extension name: " + ProductTitle + u" (" + architecture + u")\r\nExtension version: " +
                          ExtensionVersion + u"\r\nCorvessa Core version: " +
                          GetFileVersionText(GetExeFileName()) + u"\r\nIE version: " + GetBrowserControlVersionText();
    Tfrmabout dialog(this, handle_);
    if (TControl* item = MenuItem(u"TBXItem46")) dialog.Caption = item->Caption;
    dialog.Product->Caption = text;
    dialog.ClientHeight = dialog.Product->Top + TextExtent(text).cy * 4 + dialog.Memo->Height + 10;
    ShowModalDialog(this, &dialog);
  } catch (...) {
  }
}

// A desktop shortcut that opens the page as an application of the host
// browser. The URL goes into the command line quoted: '"' and control
// characters are percent-encoded first, so the page cannot add arguments.
void TPluginTestForm::TBXItem64Click() {
  try {
    if (standalone_) {
      StandaloneCommand(u"notsupport", {});
      return;
    }
    std::u16string icon = root_dir_ + u"default.ico";
    if (!FileExistsW(icon)) {
      ShowMessageBox(handle_, u"Can't find default icon. You have to install again.", u"Error", MB_ICONERROR);
      return;
    }
    Tfrmwb* page = CurrentPage();
    Tfrmbookmark dialog(this, handle_);
    std::u16string caption;
    if (!LocalizeOr(u"msg_createappshortcut", u"", &caption)) caption = MenuItem(u"TBXItem64")->Caption;
    dialog.Caption = caption;
    dialog.Title->Caption = page->Title;
    dialog.Url->Caption = page->wb1().LocationURL;
    for (const auto& c : dialog.Controls())
      if (c->Kind() == u"Label" && !c->Caption.empty()) {
        c->Caption += u" (In Windows XP, Long URL might not work.)";
        break;
      }
    std::weak_ptr<void> life = LifeToken();
    if (ShowModalDialog(this, &dialog) != IDOK) return;
    if (life.expired()) return;  // the tab was closed while the dialog was open
    std::u16string args;
    for (const std::u16string& a : CommandLineToArgvW(host_params_)) {
      std::u16string t = TrimW(a);
      if (!WideLower(t).starts_with(u"--user-data-dir=")) continue;
      std::u16string folder = t.substr(t.find(u'=') + 1);
      if (!DirectoryExistsW(folder)) {
        ShowMessageBox(handle_, folder + u"\r\n\r\nCan not find \"--user-data-dir\".", u"Error", MB_ICONERROR);
        return;
      }
      args = u"--user-data-dir=\"" + folder + u"\"";
      break;
    }
    std::u16string url = page->wb1().LocationURL;
    bool plain = std::all_of(url.begin(), url.end(), [](char16_t c) { return c <= 126; });
    std::u16string id = config_->ExtensionId.empty() ? std::u16string(kDefaultExtensionId) : config_->ExtensionId;
    std::u16string app = u"kestrel-extension://" + id + u"/navigate.html?kestrelurl=" +
                         (plain ? url : u"[escape]" + AsciiToWide(UrlEscape(url, false)));
    args += u" --app=\"" + CommandLineSafeUrl(app) + u"\"";
    std::u16string folder = Ttransferdata::UserDataFolder();
    ForceDirectoriesW(folder);
    std::string bytes;
    if (!ReadFileBytes(icon, &bytes) || !WriteFileBytes(folder + u"default_spa.ico", bytes)) {
      ShowMessageBox(handle_, u"Failed to copy default icon.", u"Error", MB_ICONERROR);
      return;
    }
    CreateDesktopShortcut(folder + u"default_spa.ico", dialog.Title->Caption, u"\"" + host_exe_ + u"\"", args,
                          false);
    ShowMessageBox(handle_, u"Kestrel application shortcut is created on your desktop.", u"information",
                   MB_ICONINFORMATION);
  } catch (const EShortcutWriteError& e) {
    ShowMessageBox(handle_, AnsiToWide(e.what()), u"Error", MB_ICONERROR);
  } catch (...) {
  }
}

void TPluginTestForm::TBXItem52Click() {
  try {
    std::u16string url = CurrentPage()->wb1().LocationURL, cookies;
    if (!InternetGetCookieExW(url, u"", &cookies, 0) || cookies.empty()) {
      ShowMessageBox(handle_, u"Cookies does not find this URL.", u"information", MB_ICONINFORMATION);
      return;
    }
    if (cookies.size() > 65000) cookies.resize(65000);  // the call's buffer
    // Cut in place: a copy joined by operator+ of a temporary was taken by
    // g++ 12 for a write past the string's own buffer (-Warray-bounds).
    if (cookies.size() > 600) cookies.replace(600, cookies.npos, u"...more");
    std::u16string question;
    LocalizeOr(u"msg_confirmcopyclipboard", u"Do you want to copy to clipboard?", &question);
    if (ShowMessageBox(handle_, url + u"\r\n\r\n" + cookies + u"\r\n\r\n" + question, u"Confirm",
                       MB_YESNO | MB_ICONQUESTION) == IDYES)
      SetClipboardTextW(cookies);
  } catch (...) {
  }
}

// The address bar's icon: web addresses take the default icon; a local
// path (file:/// or a drive letter) its folder or file icon.
int TPluginTestForm::AddressIconIndex(std::u16string_view text) {
  try {
    auto starts = [&](std::u16string_view prefix) {
      return text.size() >= prefix.size() && SameTextW(text.substr(0, prefix.size()), prefix);
    };
    auto local = [](std::u16string path) {
      for (char16_t& c : path)
        if (c == u'/') c = u'\\';
      return UrlUnescape(WideToAnsi(path), false);
    };
    if (starts(u"http://") || starts(u"https://")) return SHGetSmallIconIndexOf(DefaultIconPath, false);
    std::u16string path;
    if (starts(u"file:///")) path = local(std::u16string(text.substr(8)));
    else if (text.size() > 1 && text[1] == u':') path = local(std::u16string(text));
    else return SHGetSmallIconIndexOf(DefaultIconPath, false);
    return SHGetSmallIconIndexOf(path, DirectoryExistsW(path));
  } catch (...) {
    return 0;
  }
}

// The Back or Forward drop-down: the nearest 15 entries of the travel log.
void TPluginTestForm::TravelMenuPopup(bool forward) {
  try {
    HintWindow().Hide(false);
    TControl* menu = MenuItem(forward ? u"TBSubmenuItem3" : u"TBSubmenuItem1");
    if (!menu) return;
    while (!menu->Controls().empty()) menu->Remove(menu->Controls().back().get());
    Tfrmwb* page = CurrentPage();
    auto entries = forward ? page->TravelLog.ForwardEntries(15) : page->TravelLog.BackEntries(15);
    int counter = 0;
    for (const auto& e : entries) {
      TControl* item = AddControl(menu, u"TBItem", u"");
      std::u16string caption = TruncateDisplayText(e.title, 50);
      for (size_t at = caption.find(u'&'); at != std::u16string::npos; at = caption.find(u'&', at + 2))
        caption.insert(at, 1, u'&');
      item->Caption = caption;
      item->Hint = TruncateDisplayText(e.url, 150);
      item->Tag = counter++;
      item->OnClick = [this, forward](TControl* sender) {
        CurrentPage()->TravelLog.Travel(forward ? sender->Tag + 1 : -(sender->Tag + 1));
      };
    }
  } catch (...) {
  }
}

// The Menu submenu's states before it opens.
void TPluginTestForm::TBSubmenuItem2Popup() {
  try {
    auto set = [this](const char16_t* name, bool enabled) {
      if (TControl* item = MenuItem(name)) item->Enabled = enabled;
    };
    auto enabled = [this](const char16_t* name) {
      TControl* item = MenuItem(name);
      return item && item->Enabled;
    };
    set(u"TBXItem50", enabled(u"TBSubmenuItem1"));
    set(u"TBXItem49", enabled(u"TBSubmenuItem3"));
    set(u"TBXItem73", enabled(u"TBItem5"));
    bool document = CurrentPage()->wb1().Document() != nullptr;
    for (const char16_t* name : {u"TBSubmenuItem4", u"TBItem1", u"TBXItem10", u"TBXSubmenuItem10", u"TBXSubmenuItem12",
                                 u"TBXItem82", u"TBXItem36", u"TBXItem37", u"TBXItem39", u"TBXSubmenuItem15",
                                 u"TBXItem65"})
      set(name, document);
    set(u"TBXSubmenuItem2", true);
    set(u"TBItem16", PageCount() > 1);
    DWORD smooth = 0;
    if (TControl* item = MenuItem(u"TBItem25"))
      item->Checked = RegReadDword(HKEY_CURRENT_USER, "Software\\Microsoft\\Internet Explorer\\Main\\SmoothScroll",
                                   &smooth) &&
                      smooth != 1;
    set(u"TBXItem1", !config_->ReadString(u"c_lastopened", u"").empty());
    set(u"TBXItem3", !config_->ReadString(u"c_savedtabs", u"").empty());
    // The captions of the menu, in the extension's language.
    static const std::pair<const char16_t*, const char16_t*> kPopupCaptions[] = {
        {u"TBXItem74", u"msg_showaddressbar"}, {u"TBXItem17", u"msg_changecorvessamode"},
        {u"TBXSubmenuItem17", u"msg_interface"}, {u"TBSubmenuItem4", u"msg_textsize"},
        {u"TBItem11", u"msg_largest"},         {u"TBItem12", u"msg_larger"},
        {u"TBItem13", u"msg_medium"},          {u"TBItem14", u"msg_smaller"},
        {u"TBItem15", u"msg_smallest"},        {u"TBXItem23", u"msg_openkestreloption"},
        {u"TBXItem1", u"msg_reopenlasttabs"},  {u"TBXItem4", u"msg_savetabs"},
        {u"TBXItem3", u"msg_loadtabs"},        {u"TBXSubmenuItem1", u"msg_theme"},
        {u"TBXItem35", u"msg_printsetup"},     {u"TBXSubmenuItem10", u"msg_printsetup"},
        {u"TBXItem34", u"msg_printpreview"},   {u"TBXItem40", u"msg_pagesetup"},
        {u"TBXSubmenuItem9", u"msg_otherfeatures"}, {u"TBXSubmenuItem6", u"msg_openinbrowser"},
        {u"TBXSubmenuItem8", u"msg_saveoropentab"}, {u"TBXItem48", u"msg_clearclosedtab"},
        {u"TBXItem46", u"msg_info"},           {u"TBXItem51", u"msg_showiecontext"},
        {u"TBXSubmenuItem11", u"msg_cookie"},  {u"TBXSubmenuItem14", u"msg_useragent"},
        {u"TBXItem58", u"msg_showuseragent"},  {u"TBXItem52", u"msg_showcookie"},
        {u"TBXSubmenuItem13", u"msg_language"}, {u"TBXItem47", u"msg_help"},
        {u"TBItem1", u"msg_ieoption"}};
    if (TControl* close = MenuItem(u"TBXItem71"); close && close->Visible) LocalizeEntry(u"TBXItem71", u"msg_close");
    for (auto [name, key] : kPopupCaptions) LocalizeEntry(name, key);
    if (TControl* ie = MenuItem(u"TBXItem60"); ie && Localize(u"msg_default"))
      ie->Caption = u"IE (" + LocalizedText + u")";
  } catch (...) {
  }
  // The model has no separate opening of submenus: theirs run with it.
  TBXSubmenuItem1Popup();
  TBSubmenuItem4Popup();
  TBXSubmenuItem9Popup();
  TBXSubmenuItem16Popup();
  TBXSubmenuItem6Popup();
}

void TPluginTestForm::LocalizeEntry(const char16_t* name, const char16_t* key, std::u16string_view suffix) {
  TControl* item = MenuItem(name);
  if (item && Localize(key)) item->Caption = LocalizedText + std::u16string(suffix);
}

void TPluginTestForm::TBXSubmenuItem16Popup() {
  try {
    if (TControl* menu = MenuItem(u"TBXSubmenuItem16")) {
      std::u16string word;
      LocalizeOr(u"msg_process", u"Process", &word);
      menu->Caption = word + u" (" + ModeText() + u")";
    }
    LocalizeEntry(u"TBXItem22", u"msg_quitprocessreload");
    LocalizeEntry(u"TBXItem66", u"msg_quitprocess");
    LocalizeEntry(u"TBXItem67", u"msg_openstandalone", u" (Cookies Sync)");
    LocalizeEntry(u"TBXItem83", u"msg_openstandalone");
    LocalizeEntry(u"TBXItem84", u"msg_runasadmin");
    LocalizeEntry(u"TBXItem85", u"msg_enablesmpa", u" (SMPA)");
    MenuItem(u"TBXItem84")->Checked = config_->ReadInteger(u"c_runasadmin", 0) != 0;
    TControl* smpa = MenuItem(u"TBXItem85");
    smpa->Enabled = !standalone_;
    smpa->Checked = standalone_ || config_->ReadInteger(u"c_enablesmpa", 0) != 0;
  } catch (...) {
  }
}

// The two external programs are named in their entries; the names are data,
// never formats.
void TPluginTestForm::TBXSubmenuItem6Popup() {
  try {
    std::u16string format;
    LocalizeOr(u"msg_openexternal", u"Open current URL in %s", &format);
    MenuItem(u"TBXItem26")->Caption = FormatText(format, {config_->ReadString(u"c_externalname", u"Program 1")});
    MenuItem(u"TBXItem28")->Caption = FormatText(format, {config_->ReadString(u"c_externalname2", u"Program 2")});
    LocalizeEntry(u"TBItem2", u"msg_openurlkestrelnewtab");
    LocalizeEntry(u"TBItem10", u"msg_openurlkestrelnewwindow");
    LocalizeEntry(u"TBXItem81", u"msg_opennewcorvessa");
    LocalizeEntry(u"TBXItem80", u"msg_opennewcorvessawindow");
    LocalizeEntry(u"TBItem7", u"msg_openurlnewie");
    LocalizeEntry(u"TBItem8", u"msg_openurlopenedie");
  } catch (...) {
  }
}

void TPluginTestForm::CanOpenTabMessage(int limit) {
  LastWarning = FormatText(LocalizedOr(u"msg_toomanytabs"), {AsciiToWide(std::to_string(limit))});
  ShowBalloon(&tabs_, u"Warning", 2, LastWarning);
}

}  // namespace cv
