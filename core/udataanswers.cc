// The tab form's data commands and the extension's answers to them: the
// program-data export and import, the cloud-drive answers of the data
// dialog and reopening a page with the host browser's cookies.
#include "core/test.h"
#include "core/uconfig.h"
#include "core/udialogs.h"
#include "core/ufrmdata.h"
#include "core/ufunction2.h"
#include "core/uhelper.h"
#include "core/usitewarden.h"
#include "core/utransferdata.h"
#include "platform/win/forms.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

using namespace win;

namespace cv {

namespace {

std::u16string EntryCaption(TPluginTestForm* form, const char16_t* entry, const char16_t* fallback) {
  TControl* item = form->MenuItem(entry);
  return item ? item->Caption : std::u16string(fallback);
}

}  // namespace

void TPluginTestForm::BindDataAnswers() {
  channel_.CloudDriveAnswer = [this](const std::u16string& word, const std::u16string& value) {
    HandleDriveAnswer(word, value);
  };
  channel_.DeferredHandlers[u"export_kestreldata"] = [this](const std::u16string&, const std::u16string& v) {
    ShowExportData(v);
  };
  channel_.DeferredHandlers[u"import_kestreldata"] = [this](const std::u16string&, const std::u16string&) {
    ImportFinished();
  };
  for (const char16_t* word : {u"getcookie", u"getcookie_autourl"})
    channel_.DeferredHandlers[word] = [this](const std::u16string& w, const std::u16string& v) {
      ReopenWithCookies(w, v);
    };
}

void TPluginTestForm::ShowExportData(const std::u16string& value) {
  std::string text;
  // A value that could not be read ends the registry part there: that text,
  // shown and saved as the export, lacked every value after it. It fails as
  // an exception does.
  bool complete = false;
  try {
    // The export holds the state of this moment.
    SaveOpenTabs(u"c_lastopened");
    SaveClosedTabStore();
    text = Ttransferdata::ExportAll(value, &complete);
  } catch (...) {
    complete = false;
  }
  if (!complete) {
    ShowMessageBox(handle_, ErrorText, u"Error", MB_ICONERROR);
    return;
  }
  try {
    Tfrmdata dialog(this, false);
    dialog.Form().Caption = EntryCaption(this, u"TBXItem54", u"Export program data");
    dialog.Memo().Caption = AnsiToWide(text);
    auto disabled = DisableProcessWindows(handle_, 0);
    std::weak_ptr<void> life = LifeToken();
    dialog.ShowModal();
    if (life.expired()) {
      // The tab was closed while the dialog was open: only the windows
      // disabled here can be given back.
      for (HWND w : disabled)
        if (IsWindow(w)) EnableWindow(w, TRUE);
      return;
    }
    EnableProcessWindows(handle_, 0);
  } catch (...) {
  }
}

void TPluginTestForm::TBXItem33Click() {
  if (standalone_) {
    StandaloneCommand(u"notsupport", {});
    return;
  }
  try {
    Tfrmdata dialog(this, true);
    dialog.Form().Caption = EntryCaption(this, u"TBXItem33", u"Import program data");
    auto disabled = DisableProcessWindows(handle_, 0);
    std::weak_ptr<void> life = LifeToken();
    int result = dialog.ShowModal();
    if (life.expired()) {
      // The tab was closed while the dialog was open: only the windows
      // disabled here can be given back.
      for (HWND w : disabled)
        if (IsWindow(w)) EnableWindow(w, TRUE);
      return;
    }
    EnableProcessWindows(handle_, 0);
    if (result != IDOK) return;
    std::u16string extension_part;
    bool not_export_text = false;
    if (Ttransferdata::ImportAll(WideToAnsi(dialog.Memo().Caption), &extension_part, &not_export_text))
      channel_.PageCommandSoon(CommandText(u"import_kestreldata:", extension_part));
    else if (not_export_text)
      ShowMessageBox(handle_, ErrorText, u"Error", MB_ICONERROR);  // the failed parts showed their own box
  } catch (...) {
    ShowMessageBox(handle_, ErrorText, u"Error", MB_ICONERROR);
  }
}

void TPluginTestForm::ImportFinished() {
  try {
    ShowMessageBox(handle_, u"Completed. Corvessa will be terminated. and It will be restarted.", u"information",
                   MB_ICONINFORMATION);
    channel_.SendPluginMessage(WM_RELOAD_PAGE);
    TerminateCore(false);
  } catch (...) {
  }
}

void TPluginTestForm::HandleDriveAnswer(const std::u16string& word, const std::u16string& value) {
  try {
    Tfrmdata* dialog = Tfrmdata::FirstShown();
    if (!dialog) return;
    if (word == u"load_vdoc_kestreldata") {
      if (dialog->Memo().Visible) dialog->Memo().Caption = value;
      dialog->SetCloudButtons(true);
      return;
    }
    std::u16string account = word == u"logout_vdoc_kestreldata" ? u"" : value;
    config_->CloudAccount = account;
    dialog->AccountLabel().Caption = account;
    if (word != u"login_vdoc_kestreldata") dialog->SetCloudButtons(true);
  } catch (...) {
  }
}

void TPluginTestForm::ReopenWithCookies(const std::u16string& word, const std::u16string& value) {
  try {
    size_t lf = value.find(u'\n');
    std::u16string url = TrimW(value.substr(0, lf));
    std::u16string cookies = lf == std::u16string::npos ? u"" : TrimW(value.substr(lf + 1));
    Tfrmcookie dialog(this, handle_, url);
    dialog.Config = config_.get();
    std::u16string caption = EntryCaption(this, u"TBXItem57", u"Reopen Current URL with Kestrel cookies");
    if (word == u"getcookie_autourl") {
      std::u16string autourl;
      LocalizeOr(u"msg_autourlforie", u"AutoURL for IE", &autourl);
      caption += u" (" + autourl + u")";
    }
    dialog.Caption = caption;
    dialog.Cookies->Caption = cookies;
    std::weak_ptr<void> life = LifeToken();
    if (ShowModalDialog(this, &dialog) != IDOK) {
      if (dialog.OpenedBrowserWindow) {
        BringWindowToTop(dialog.OpenedBrowserWindow);
        SetForegroundWindow(dialog.OpenedBrowserWindow);
      }
      return;
    }
    if (life.expired()) return;  // the tab was closed while the dialog was open
    config_->c_useragent = GetBrowserMajorVersion() < 8 ? 0 : dialog.UserAgent->Tag;
    config_->WriteInteger(u"c_useragent", config_->c_useragent);
    ApplyUserAgent();
    OpenUrl(url, cookies, 9);
  } catch (...) {
  }
}

}  // namespace cv
