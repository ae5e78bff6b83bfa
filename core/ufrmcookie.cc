// The open-in-system-browser dialog and the companion add-on's install
// prompt.
#include "core/corvessaids.h"
#include "core/test.h"
#include "core/uchannel.h"
#include "core/uconfig.h"
#include "core/udialogs.h"
#include "core/ufunction2.h"
#include "core/uhelper.h"
#include "core/uregistry.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

using namespace win;

namespace cv {

const char16_t UserAgentNotice[] =
    u"It enables you to set the browser you want as UserAgent.\r\nWhen Kestrel is selected as UserAgent,\r\n"
    u"Some web-servers could send HTML, javascript suited for Kestrel, as taking \"Corvessa\" for Kestrel.\r\n"
    u"So, webpage may not be displayed properly in IE-rendering.";

namespace {

const char16_t kLintaroDescription[] =
    u"You can apply Cookies Sync and UserAgent to IE once you open up a external IE with your URL.\r\n"
    u"It is very useful when you want to maintain the sessions such as log-in and cookies.\r\n"
    u"With this feature, you can use Kestrel cookies and UserAgent in external IE.\r\n\r\n"
    u"Remind that you need IE plug-in for this feature.\r\n"
    u"You have to install \"Corvessa - Lintaro\" for this plug-in.";

}  // namespace

// ---- install prompt

Tfrminstall::Tfrminstall(TPluginTestForm* tab_form, HWND parent_window)
    : Tfrmmodal(tab_form, u"frminstall", parent_window) {
  ClientWidth = 503;
  ClientHeight = 155;
  Memo = AddEdit(u"Memo1", u"Memo");
  Install = AddButton(u"btninstall", u"Install last version now");
  Localize(Install, u"msg_installlintaro");
  Install->Visible = false;
  Visit = AddButton(u"btnvisit", u"Visit homepage to download");
  Localize(Visit, u"msg_visitlintarohome");
  // The two buttons' pictures: images 1 and 2 of the tab form's list.
  Install->ImageIndex = 1;
  Visit->ImageIndex = 2;
  Visit->OnClick = [this](TControl*) { VisitClick(); };
}

void Tfrminstall::VisitClick() {
  if (!TabForm) return;
  std::u16string lang = Config ? Config->BrowserLanguage : u"";
  // The language goes into the query as a value of its own.
  std::u16string address =
      std::u16string(kMakerSite) + u"/kestrel/corvessa/lintaro.php?lang=" + AsciiToWide(UrlEscape(lang, false));
  TabForm->Channel().PageCommandSoon(CommandText(u"openurlwindowfix:", address));
}

// ---- open in the system browser

Tfrmcookie::Tfrmcookie(TPluginTestForm* tab_form, HWND parent_window, std::u16string_view url)
    : Tfrmmodal(tab_form, u"frmcookie", parent_window) {
  ClientWidth = 544;
  ClientHeight = 256;
  Caption = u"Open current URL in IE";
  Localize(AddLabel(u"lblurl", u"URL"), u"msg_url");
  Url = AddEdit(u"edturl");
  Url->Caption = std::u16string(url);
  Localize(AddLabel(u"lbldesc", u"You can keep login status or session by cookies sync feature."),
           u"msg_cookiesyncdesc");
  Localize(AddLabel(u"lbllimit", u"Cookies sync works well in IE6 and IE8 or later."), u"msg_cookiessynclimit");
  TControl* group = AddControl(this, u"GroupBox", u"grpopen");
  group->Caption = u"Open current URL in IE";
  if (tab_form && tab_form->Localize(u"msg_openexternal"))
    group->Caption = FormatText(tab_form->LocalizedText, {u"IE"});
  OpenNew = AddButton(u"btnnewie", u"Open URL in new IE");
  Localize(OpenNew, u"msg_opennewie");
  OpenNew->Tag = 1;
  OpenOpened = AddButton(u"btnopenedie", u"Open URL in opened IE");
  Localize(OpenOpened, u"msg_openopenedie");
  OpenOpened->Tag = 0;
  WithCookies = AddControl(this, u"CheckBox", u"chkwithcookies");
  WithCookies->Caption = u"With Cookies and UserAgent";
  Localize(WithCookies, u"msg_openwithcookies");
  WhatIsThis = AddLabel(u"lblwhatisthis", u"<-- What is this?");
  if (tab_form && tab_form->Localize(u"msg_whatisthis")) WhatIsThis->Caption = u"<-- " + tab_form->LocalizedText;
  NoSyncNote = AddLabel(u"lblnosync", u"Cookies sync, Changing UserAgent with external IE does not support.");
  AutoClose = AddControl(this, u"CheckBox", u"chkautoclose");
  AutoClose->Caption = u"Auto close this window";
  Localize(AutoClose, u"msg_autoclose");
  TControl* ua_label = AddLabel(u"lbluseragent", u"Browser UserAgent");
  Localize(ua_label, u"msg_useragent");
  UserAgent = AddEdit(u"c_useragent", u"ComboBox");
  std::u16string first = u"IE (Default)";
  if (tab_form && tab_form->Localize(u"msg_default")) first = u"IE (" + tab_form->LocalizedText + u")";
  AddControl(UserAgent, u"Item", u"0")->Caption = first;
  AddControl(UserAgent, u"Item", u"1")->Caption = u"Kestrel";
  Localize(AddLabel(u"lbluseragentlimit", u"Changing Browser UserAgent works only IE8 or Later version."),
           u"msg_useragentlimit");
  Cookies = AddEdit(u"mmocookies", u"Memo");
  Cookies->Visible = false;
  Ok = AddButton(u"btnok", u"OK", IDOK);
  Cancel = AddButton(u"btncancel", u"Cancel", IDCANCEL);
  Localize(Ok, u"msg_ok");
  Localize(Cancel, u"msg_cancel");
  OpenNew->OnClick = [this](TControl*) { BrowserButtonClick(1); };
  OpenOpened->OnClick = [this](TControl*) { BrowserButtonClick(0); };
  UserAgent->OnChange = [this](TControl*) { UserAgentChange(); };
  WhatIsThis->OnClick = [this](TControl*) { WhatIsThisClick(); };
  ua_label->Left = 10;
  ua_label->Width = TControl::TextWidth(ua_label->Caption);
  UserAgent->Left = ua_label->Left + ua_label->Width + 10;
}

void Tfrmcookie::FormShow() {
  Tfrmmodal::FormShow();
  SetDialogButtonGlyphs(this, Ok, Cancel);
  // The link label reads as a link: blue. It is meant underlined too, but
  // our window layer keeps no font style for a control, only its colour.
  WhatIsThis->FontColor = RGB(0, 0, 255);
  bool sync = Config && Config->CookieSyncToIe;
  WithCookies->Visible = sync;
  WhatIsThis->Visible = sync;
  NoSyncNote->Visible = !sync;
  if (!Config) return;
  if (sync) WithCookies->Checked = Config->ReadInteger(u"c_openiewithcookie", 0) != 0;
  AutoClose->Checked = Config->ReadInteger(u"c_openieautoclose", 1) != 0;
  UserAgent->Tag = Config->c_useragent == 1 ? 1 : 0;
  if (!Ok->Enabled) {
    TControl* focus = Config->ReadInteger(u"c_openielastbtn", 1) == 0 ? OpenOpened : OpenNew;
    SetFocus(focus->Handle());
  }
}

void Tfrmcookie::FormClose() {
  if (Config) {
    if (WithCookies->Visible) Config->WriteInteger(u"c_openiewithcookie", WithCookies->Checked ? 1 : 0);
    Config->WriteInteger(u"c_openieautoclose", AutoClose->Checked ? 1 : 0);
  }
  Tfrmmodal::FormClose();
}

void Tfrmcookie::UserAgentChange() {
  if (!Config || Config->ReadInteger(u"showuseragentmsg", 1) != 1) return;
  int answer = ShowMessageBox(Handle(),
                              std::u16string(UserAgentNotice) + u"\r\n\r\nDo you want to keep this message out?",
                              u"Confirm", MB_YESNO | MB_ICONQUESTION);
  if (answer != IDYES) Config->WriteInteger(u"showuseragentmsg", 0);
}

void Tfrmcookie::WhatIsThisClick() {
  Tfrminstall prompt(TabForm, Handle());
  prompt.Caption = u"Information";
  prompt.Config = Config;
  prompt.Memo->Caption = TextOr(u"msg_desclintaro", kLintaroDescription);
  if (TabForm)
    ShowModalDialog(TabForm, &prompt);
  else
    prompt.Execute();
}

void Tfrmcookie::BrowserButtonClick(int tag) {
  try {
    std::u16string url = Url->Caption;
    std::u16string target = url;
    if (WithCookies->Visible && WithCookies->Checked) {
      std::u16string error = CheckCompanionAddon(WithCookies->Caption);
      if (!error.empty()) {
        ShowMessageBox(Handle(), error, u"information", MB_OK | MB_ICONINFORMATION);
        return;
      }
      RegWriteString(HKEY_CURRENT_USER, "Software\\Microsoft\\Internet Explorer\\Main\\Enable Browser Extensions",
                     "yes");
      std::string settings =
          "Software\\Microsoft\\Windows\\CurrentVersion\\Ext\\Settings\\" + WideToAnsi(kCompanionAddonClassId);
      if (RegPathKeyExists(HKEY_CURRENT_USER, settings + "\\")) RegDeleteTree(HKEY_CURRENT_USER, settings);
      WriteAddonExchangeValue(u"c_cookie", AnsiToWide(EncryptExchangeValue(Cookies->Caption)));
      WriteAddonExchangeValue(u"c_url", AnsiToWide(EncryptExchangeValue(url)));
      WriteAddonExchangeValue(u"c_useragent", UserAgent->Tag == 1 ? u"1" : u"0");
      std::u16string agent = Config ? Config->ReadString(u"kestrel_useragent", u"") : u"";
      WriteAddonExchangeValue(u"kestrel_useragent", AnsiToWide(EncryptExchangeValue(agent)));
      target = u"Corvessa://" + AnsiToWide(UrlEncodeAnsi(WideToAnsi(url), false));
    }
    if (Config) Config->WriteInteger(u"c_openielastbtn", tag);
    HWND opened = 0;
    if (tag == 0) opened = NavigateExistingIEWindow(target, false, true);
    if (!opened) {
      OpenInNewIEWindow(target);
      opened = FindIEFrameProc();
    }
    ButtonUsed = true;
    if (AlwaysClose || AutoClose->Checked) {
      OpenedBrowserWindow = opened;
      ModalResult = IDCANCEL;
    }
  } catch (const std::exception& e) {
    ShowMessageBox(Handle(), AnsiToWide(e.what()), u"Error", MB_OK | MB_ICONERROR);
  }
}

}  // namespace cv
