// The tab form's extension answers and the login data commands: alerts,
// login records from the extension or the core's own store, reading and
// filling the page's login form, unlocking the store.
#include <algorithm>

#include "core/test.h"
#include "core/uconfig.h"
#include "core/udialogs.h"
#include "core/uoption.h"
#include "core/ufrmdata.h"
#include "core/ufrmwb.h"
#include "core/ufunction2.h"
#include "core/uhelper.h"
#include "core/ulogin.h"
#include "platform/win/dialogs.h"
#include "platform/win/forms.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

using namespace win;

namespace cv {

bool AutoLoginUnlocked = false;

namespace {

Tautologin& AutoLoginStore() {
  static Tautologin store;
  return store;
}

// A field of the TAB-joined record line: TAB, CR and LF (some of it read
// from the page) would shift or split the fields.
std::u16string FieldText(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out)
    if (c == u'\t' || c == u'\r' || c == u'\n') c = u' ';
  return out;
}

std::u16string WithoutWww(std::u16string host) {
  if (host.size() >= 4 && SameTextW(std::u16string_view(host).substr(0, 4), u"www.")) host.erase(0, 4);
  return host;
}

// The loose match: the record's site is the page's site or a parent domain
// of it, ending at a label boundary (bank.com matches login.bank.com, never
// bank.com.evil.net nor mybank.com).
bool LooseSiteMatch(std::u16string_view record_site, std::u16string_view page_site) {
  if (record_site.empty() || record_site.size() > page_site.size()) return false;
  if (!page_site.ends_with(record_site)) return false;
  return record_site.size() == page_site.size() || page_site[page_site.size() - record_site.size() - 1] == u'.';
}

// The choice of one record among several: the user ids listed, the
// preselected one (else the first), the count in the label.
struct TLoginChoice {
  int chosen = -1;
  bool always = false;
};

TLoginChoice ChooseLogin(TPluginTestForm* form, const std::u16string& caption, const std::u16string& label_text,
                         const std::vector<Tloginrec*>& records, bool allow_always) {
  Tfrmlogin2 dialog(form, form->Handle());
  dialog.Caption = caption;
  dialog.CountLabel->Caption = label_text;
  int preselected = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    dialog.AddRecord(records[i]);
    if (records[i]->last_used) preselected = static_cast<int>(i);
  }
  dialog.Ids->Tag = preselected;
  dialog.Always->Enabled = allow_always;
  // The dialog sets the chosen record's default flag from its box: the
  // caller decides what to keep.
  std::vector<bool> defaults;
  for (Tloginrec* r : records) defaults.push_back(r->is_default);
  TLoginChoice choice;
  std::weak_ptr<void> life = form->LifeToken();
  int result = ShowModalDialog(form, &dialog);
  // The tab was closed meanwhile: the records may have gone with its store,
  // and no choice is made.
  if (life.expired()) return choice;
  for (size_t i = 0; i < records.size(); ++i) records[i]->is_default = defaults[i];
  if (result != IDOK || !dialog.Chosen()) return choice;
  choice.chosen = dialog.Ids->Tag;
  choice.always = dialog.Always->Checked;
  return choice;
}

// The localised text of key, else the built-in one.
std::u16string TextOr(TPluginTestForm* form, std::u16string_view key, std::u16string_view default_text) {
  std::u16string text;
  form->LocalizeOr(key, default_text, &text);
  return text;
}

}  // namespace

void TPluginTestForm::BindExtensionAnswers() {
  channel_.ShowAlert = [this](const std::u16string& word, const std::u16string& value) {
    ShowExtensionAlert(word, value);
  };
  channel_.DeferredHandlers[u"quillmoss_getlogin"] = [this](const std::u16string&, const std::u16string& v) {
    FillLoginFromAnswer(v);
  };
  // Login data exported or imported through the extension: for the open
  // options dialog only.
  for (const char16_t* word : {u"export_login_data", u"import_login_data"})
    channel_.DeferredHandlers[word] = [this](const std::u16string& w, const std::u16string& v) {
      if (OptionsDialog) OptionsDialog->HandleLoginDataAnswer(w, v);
    };
  BindDataAnswers();
}

void TPluginTestForm::ShowExtensionAlert(const std::u16string& word, const std::u16string& value) {
  // Over an open data dialog the alert belongs to it.
  Tfrmdata* data = Tfrmdata::FirstShown();
  const void* anchor = data ? static_cast<const void*>(&data->Form()) : &tabs_;
  if (word == u"ui_alert_info") ShowBalloon(anchor, u"Information", 1, value);
  if (word == u"ui_alert_error") ShowBalloon(anchor, u"Error", 3, value);
}

bool TPluginTestForm::UnlockAutoLogin() {
  Tautologin& store = AutoLoginStore();
  auto disabled = DisableProcessWindows(handle_, 0);
  std::u16string text;
  bool ok = InputQueryW(handle_, TextOr(this, u"msg_unlockautologin", u"Unlock auto login"),
                        u"Auto login is locked. Enter password.", true, &text);
  EnableProcessWindows(handle_, 0);
  if (!ok) return false;
  text = TrimW(text);
  if (!text.empty() && !store.lock_password.empty() && text == store.lock_password) {
    AutoLoginUnlocked = true;
    return true;
  }
  ShowMessageBox(handle_, u"Password does not match.", u"Error", MB_ICONERROR);
  return false;
}

void TPluginTestForm::FillPageLogin(std::u16string_view id_tab_password) {
  try {
    size_t tab = id_tab_password.find(u'\t');
    Tloginrec login;
    login.id = std::u16string(id_tab_password.substr(0, tab));
    if (tab != std::u16string_view::npos) login.password = std::u16string(id_tab_password.substr(tab + 1));
    if (!CurrentPage()->FillLoginForm(1, &login))
      ShowBalloon(&tabs_, u"Information", 1,
                  TextOr(this, u"msg_notfindloginform",
                         u"Failed to fill login data. Can not find loginform at this page."));
  } catch (...) {
  }
}

void TPluginTestForm::AddLoginData() {
  try {
    Tautologin& store = AutoLoginStore();
    if (!config_->c_autologin_quillmoss) {
      store.Load();
      if (store.locked && !AutoLoginUnlocked && !UnlockAutoLogin()) return;
    }
    Tfrmwb* page = CurrentPage();
    Tloginrec read;
    Tfrmlogin dialog(this, handle_);
    TControl* site = dialog.Site;
    TControl* id = dialog.Id;
    TControl* password = dialog.Password;
    if (page->FillLoginForm(0, &read)) {
      id->Caption = read.id;
      password->Caption = read.password;
    } else {
      ShowBalloon(&tabs_, u"Information", 1,
                  TextOr(this, u"msg_enteryourself",
                         u"Can not find login data at the current page. Enter yourself."));
    }
    TControl* item = MenuItem(u"TBXItem24");
    dialog.Caption = item ? item->Caption : u"Add login data";
    site->Caption = WithoutWww(HostOfUrlOrText(page->wb1().LocationURL));
    std::weak_ptr<void> life = LifeToken();
    if (ShowModalDialog(this, &dialog) != IDOK) return;
    if (life.expired()) return;  // the tab was closed while the dialog was open
    if (config_->c_autologin_quillmoss) {
      // The extension's record is the three lines of the command, and it
      // answers its records as TAB-joined lines: a line break or a TAB in a
      // field (a page's login form may hold either) moved the rest of the
      // record into the wrong fields, as in the store's own lines below.
      channel_.PageCommandSoon(CommandText(u"quillmoss_setlogin:", FieldText(site->Caption) + u"\r\n" +
                                                                      FieldText(id->Caption) + u"\r\n" +
                                                                      FieldText(password->Caption)));
      return;
    }
    std::u16string line = FieldText(page->wb1().LocationName) + u"\t" + FieldText(site->Caption) + u"\t" +
                          FieldText(id->Caption) + u"\t" + FieldText(password->Caption);
    bool not_saved = false;
    if (Tloginrec* rec = store.AddOrUpdate(line, true, &not_saved))
      ShowBalloon(&tabs_, u"Information", 1,
                  FormatText(u"(%s)%s ", {rec->site, rec->id}) + TextOr(this, u"msg_added", u"Added"));
    else if (not_saved)
      ShowBalloon(&tabs_, u"Error", 3, kLoginStoreNotSaved);
    else
      ShowBalloon(&tabs_, u"Information", 1,
                  TextOr(this, u"msg_usernameexist", u"UserID and password already exists."));
  } catch (...) {
  }
}

void TPluginTestForm::FillLoginData() {
  try {
    std::u16string site = WithoutWww(HostOfUrl(CurrentPage()->wb1().LocationURL));
    if (config_->c_autologin_quillmoss) {
      channel_.PageCommandSoon(CommandText(u"quillmoss_getlogin:", site));
      return;
    }
    Tautologin& store = AutoLoginStore();
    store.Load();
    if (store.locked && !AutoLoginUnlocked && !UnlockAutoLogin()) return;
    std::vector<Tloginrec*> found;
    for (auto& r : store.records) {
      if (!SameTextW(r->site, site)) continue;
      if (r->is_default) {
        FillPageLogin(r->id + u"\t" + r->password);
        return;
      }
      found.push_back(r.get());
    }
    bool loose = found.empty();
    if (loose)
      for (auto& r : store.records)
        if (LooseSiteMatch(r->site, site)) found.push_back(r.get());
    if (found.empty()) {
      ShowBalloon(&tabs_, u"Information", 1,
                  TextOr(this, u"msg_nothavelogin", u"Can not find login data related to this site."));
      return;
    }
    if (found.size() == 1 && !loose) {
      FillPageLogin(found[0]->id + u"\t" + found[0]->password);
      return;
    }
    TControl* item = MenuItem(u"TBXItem25");
    std::u16string label = FormatText(
        TextOr(this, u"msg_findlogindata", u"Finded %s login-data count associated with this site"),
        {AsciiToWide(std::to_string(found.size()))});
    TLoginChoice choice = ChooseLogin(this, item ? item->Caption : u"Fill login data", label, found, !loose);
    if (choice.chosen < 0) return;
    Tloginrec* chosen = found[static_cast<size_t>(choice.chosen)];
    chosen->is_default = choice.always;
    for (Tloginrec* r : found) r->last_used = false;
    chosen->last_used = true;
    store.Save();
    FillPageLogin(chosen->id + u"\t" + chosen->password);
  } catch (...) {
  }
}

void TPluginTestForm::FillLoginFromAnswer(const std::u16string& value) {
  try {
    std::vector<std::unique_ptr<Tloginrec>> records = ParseLoginAnswer(value);
    if (records.empty()) {
      ShowBalloon(&tabs_, u"Information", 1,
                  TextOr(this, u"msg_nothavelogin", u"Can not find login data related to this site."));
      return;
    }
    if (records.size() == 1) {
      FillPageLogin(records[0]->id + u"\t" + records[0]->password);
      return;
    }
    std::vector<Tloginrec*> list;
    for (auto& r : records) list.push_back(r.get());
    TControl* item = MenuItem(u"TBXItem25");
    std::u16string label = FormatText(
        TextOr(this, u"msg_findlogindata", u"Finded %s login-data count associated with this site"),
        {AsciiToWide(std::to_string(list.size()))});
    TLoginChoice choice = ChooseLogin(this, item ? item->Caption : u"Fill login data", label, list, false);
    if (choice.chosen < 0) return;
    const Tloginrec* chosen = list[static_cast<size_t>(choice.chosen)];
    FillPageLogin(chosen->id + u"\t" + chosen->password);
    channel_.PageCommandSoon(
        CommandText(u"quillmoss_setlastused:", AsciiToWide(std::to_string(choice.chosen + 1))));
  } catch (...) {
  }
}

}  // namespace cv
