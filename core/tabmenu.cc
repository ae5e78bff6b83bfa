// The tab form's menu entries beyond those that reach the page: browsing
// (back, forward, refresh, stop, blank, tabs, zoom, allow right click), the
// address bar, and the entries that work on the page and the program data.
#include <algorithm>
#include <cmath>

#include "core/test.h"
#include "core/uconfig.h"
#include "core/ufrmwb.h"
#include "core/ufunction2.h"
#include "core/uhelper.h"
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
  bind(u"TBItem22", [this] {
    if (!IEAddress1.Text.empty()) OpenUrl(IEAddress1.Text, u"", 0);
  });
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
  if (PageCount() > 10) {
    CanOpenTabMessage(10);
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
    dialog.Address.DeleteWithCtrlDel = config_->c_enableaddressdel;
    dialog.Address.ShowUrl(CurrentPage()->wb1().LocationURL);
    ShowModalDialog(this, &dialog);
  } catch (...) {
  }
}

void TPluginTestForm::CanOpenTabMessage(int limit) {
  LastWarning = FormatText(LocalizedOr(u"msg_toomanytabs"), {AsciiToWide(std::to_string(limit))});
  ShowBalloon(&tabs_, u"Warning", 2, LastWarning);
}

}  // namespace cv
