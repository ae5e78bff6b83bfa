// The options dialog's list pages: the auto-login records of the dialog's
// own store (with lock, unlock and reset), the gesture table and the user
// shortcuts.
#include <algorithm>
#include <cstdint>

#include "core/test.h"
#include "core/uchannel.h"
#include "core/uconfig.h"
#include "core/ufrmdata.h"
#include "core/ufunction2.h"
#include "core/uhelper.h"
#include "core/ufrmgesture.h"
#include "core/ugesture.h"
#include "core/uoption.h"
#include "platform/win/dialogs.h"
#include "platform/win/paths.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

using namespace win;

namespace cv {

const std::vector<std::u16string>& OptionCommandWords() {
  static const std::vector<std::u16string> words(GestureCommands(), GestureCommands() + kGestureCommandCount);
  return words;
}

namespace {

const char16_t kInvalidBar[] = u"Contains an invalid character (\"|\")";
const char16_t kInvalidTab[] = u"Contains an invalid character (TAB)";
const char16_t kInvalidLineBreak[] = u"Contains an invalid character (line break)";

int CommandIndex(std::u16string_view word) {
  const auto& words = OptionCommandWords();
  auto it = std::find(words.begin(), words.end(), word);
  return it == words.end() ? -1 : static_cast<int>(it - words.begin());
}

// The store's folder may not be there yet on a first start.
bool SaveStore(Tautologin& store) {
  ForceDirectoriesW(ParentFolder(Tautologin::DefaultFileName()));
  return store.Save();
}

template <typename Row>
int SelectedCount(const std::vector<Row>& rows) {
  return static_cast<int>(std::count_if(rows.begin(), rows.end(), [](const Row& r) { return r.selected; }));
}

template <typename Row>
int FirstSelected(const std::vector<Row>& rows) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].selected) return static_cast<int>(i);
  return -1;
}

// Moves the selected row one place within the list; it stays the only
// selected one.
template <typename Row>
int MoveRow(std::vector<Row>& rows, int step) {
  int at = FirstSelected(rows);
  if (at < 0) return -1;
  // Summed in 64 bits: a step near an int's end overflowed.
  int to = static_cast<int>(std::clamp<int64_t>(int64_t{at} + step, 0, static_cast<int64_t>(rows.size()) - 1));
  std::swap(rows[static_cast<size_t>(at)], rows[static_cast<size_t>(to)]);
  for (Row& r : rows) r.selected = false;
  rows[static_cast<size_t>(to)].selected = true;
  return to;
}

template <typename Row>
void DeleteSelected(std::vector<Row>& rows) {
  rows.erase(std::remove_if(rows.begin(), rows.end(), [](const Row& r) { return r.selected; }), rows.end());
}

std::u16string JoinCrLf(const std::vector<std::u16string>& lines) {
  std::u16string out;
  for (size_t i = 0; i < lines.size(); ++i) out += (i ? u"\r\n" : u"") + lines[i];
  return out;
}

// The text of an edit as stored inside a line of a settings form. An argument
// holding the form's separators, or a zero (which ends a stored text), was
// cut at the next load, or its rest was read as another row (a gesture line
// giving another stroke its argument, a shortcut record of its own), and a
// zero lost every later row: those characters are dropped (a browser drops
// line ends from an address too), the others are kept as typed.
std::u16string StoredText(std::u16string_view text, std::u16string_view separators) {
  std::u16string out(text);
  std::erase_if(out, [&](char16_t c) { return c == u'\0' || separators.find(c) != std::u16string_view::npos; });
  return out;
}

// The gesture table's two texts: a line (stroke, ":", command) for each row
// with a command, a line (stroke, ":", argument) for each row with an
// argument, in row order.
void GestureTexts(const std::vector<TGestureRow>& rows, std::u16string* definitions, std::u16string* values) {
  std::vector<std::u16string> commands, arguments;
  for (const TGestureRow& r : rows) {
    if (!r.command.empty()) commands.push_back(r.stroke + u":" + r.command);
    std::u16string argument = StoredText(r.argument, u"\r\n");
    if (!argument.empty()) arguments.push_back(r.stroke + u":" + argument);
  }
  *definitions = JoinCrLf(commands);
  *values = JoinCrLf(arguments);
}

}  // namespace

// ---- login list

void Tfrmoption::LoadLoginList() {
  Logins->Load();
  Find(u"Button13")->Enabled = Logins->locked;
  Find(u"Button14")->Enabled = !Logins->locked;
  LoginRows.clear();
  FocusedLogin = -1;
  if (Logins->locked) return;
  for (auto& r : Logins->records) LoginRows.push_back(TLoginRow{*r, false});
}

void Tfrmoption::SaveLoginList() {
  if (Logins->locked) return;
  Logins->records.clear();
  for (const TLoginRow& row : LoginRows) Logins->records.push_back(std::make_unique<Tloginrec>(row.record));
  // A store that could not be written (or read) lost the list's edits
  // without a word, and the list counted as saved: it says so, as locking
  // does, and the list stays changed.
  if (!SaveStore(*Logins)) {
    ShowMessageBox(Handle(), kLoginStoreNotSaved, u"Error", MB_OK | MB_ICONERROR);
    return;
  }
  LoginDataChanged = false;
}

int Tfrmoption::SelectedLoginCount() const { return SelectedCount(LoginRows); }

void Tfrmoption::LoginMenuPopup() {
  bool locked = Logins->locked;
  int selected = SelectedLoginCount();
  int at = FirstSelected(LoginRows);
  bool one = selected == 1;
  bool is_default = one && LoginRows[static_cast<size_t>(at)].record.is_default;
  for (const auto& item : LoginMenu->Controls()) item->Enabled = !locked;
  if (locked) return;
  Find(u"Delete1")->Enabled = selected >= 1;
  Find(u"Edit1")->Enabled = one;
  Find(u"Setdefault1")->Enabled = one && !is_default;
  Find(u"Unsetdefault1")->Enabled = one && is_default;
}

void Tfrmoption::LoginDelete() {
  int selected = SelectedLoginCount();
  if (selected == 0) return;
  if (selected > 1) {
    std::u16string question = TabForm && !TabForm->ConfirmText.empty() ? TabForm->ConfirmText : u"Are you sure?";
    if (ShowMessageBox(Handle(), question, u"Confirm", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  }
  DeleteSelected(LoginRows);
  LoginDataChanged = true;
  if (FocusedLogin >= static_cast<int>(LoginRows.size())) FocusedLogin = -1;
  if (FocusedLogin >= 0) LoginRows[static_cast<size_t>(FocusedLogin)].selected = true;
}

bool Tfrmoption::AskLoginField(std::u16string_view caption, std::u16string_view prompt, bool masked,
                               std::u16string* text) {
  for (;;) {
    std::u16string answer = *text;
    if (!InputQueryW(Handle(), caption, prompt, masked, &answer) || answer.empty()) return false;
    // "|" separates the fields of a stored record: the password may hold it.
    if (!masked && answer.find(u'|') != std::u16string::npos) {
      ShowMessageBox(Handle(), kInvalidBar, u"Information", MB_OK | MB_ICONINFORMATION);
      continue;
    }
    // A TAB separates the fields of the store's record lines: a site, ID or
    // password holding one (pasted into the prompt) read back as other
    // fields, so the record was dropped at the next load and lost at the
    // save after it.
    if (answer.find(u'\t') != std::u16string::npos) {
      ShowMessageBox(Handle(), kInvalidTab, u"Information", MB_OK | MB_ICONINFORMATION);
      continue;
    }
    // A line break (pasted) ends the line of the login data export: the
    // record came back from its import cut, or as another site's record.
    if (answer.find_first_of(u"\r\n") != std::u16string::npos) {
      ShowMessageBox(Handle(), kInvalidLineBreak, u"Information", MB_OK | MB_ICONINFORMATION);
      continue;
    }
    *text = answer;
    return true;
  }
}

void Tfrmoption::LoginEdit() {
  if (SelectedLoginCount() != 1) return;
  TLoginRow& row = LoginRows[static_cast<size_t>(FirstSelected(LoginRows))];
  std::u16string caption = Find(u"Edit1")->Caption;
  Tloginrec r = row.record;
  if (!AskLoginField(caption, u"Enter the domain name of the site. (ex: www.example.com)", false, &r.site)) return;
  if (!AskLoginField(caption, u"Enter your ID.", false, &r.id)) return;
  if (!AskLoginField(caption, u"Enter your password.", true, &r.password)) return;
  row.record = r;
  LoginDataChanged = true;
}

void Tfrmoption::LoginAdd() {
  std::u16string caption = Find(u"Addlogindata1")->Caption;
  Tloginrec r;
  if (!AskLoginField(caption, u"Enter the domain name of the site. (ex: www.example.com)", false, &r.site)) return;
  if (!AskLoginField(caption, u"Enter your ID.", false, &r.id)) return;
  if (!AskLoginField(caption, u"Enter your password.", true, &r.password)) return;
  for (TLoginRow& row : LoginRows) row.selected = false;
  LoginRows.push_back(TLoginRow{r, true});
  FocusedLogin = static_cast<int>(LoginRows.size()) - 1;
  LoginDataChanged = true;
}

void Tfrmoption::LoginSelectAll() {
  for (TLoginRow& row : LoginRows) row.selected = true;
}

void Tfrmoption::LoginSetDefault(bool on) {
  if (SelectedLoginCount() != 1) return;
  TLoginRow& row = LoginRows[static_cast<size_t>(FirstSelected(LoginRows))];
  if (on)
    for (TLoginRow& other : LoginRows)
      if (&other != &row && SameTextW(other.record.site, row.record.site)) other.record.is_default = false;
  row.record.is_default = on;
  LoginDataChanged = true;
}

void Tfrmoption::LoginColumnClick(int column) {
  SortColumn = column;
  bool descending = SortDescending == 1;
  std::stable_sort(LoginRows.begin(), LoginRows.end(), [&](const TLoginRow& a, const TLoginRow& b) {
    const std::u16string& x = column == 0 ? a.record.site : a.record.id;
    const std::u16string& y = column == 0 ? b.record.site : b.record.id;
    std::u16string lx = WideLower(x), ly = WideLower(y);
    return descending ? ly < lx : lx < ly;
  });
  SortDescending = descending ? 0 : 1;
  LoginDataChanged = true;
}

void Tfrmoption::UnlockClick() {
  std::u16string text;
  if (!InputQueryW(Handle(), Find(u"Button13")->Caption,
                   u"Auto login is locked. If you want to unlock, Enter password.", true, &text))
    text.clear();
  text = TrimW(text);
  if (!text.empty() && text == Logins->lock_password) {
    Logins->locked = false;
    bool saved = SaveStore(*Logins);
    LoginDataChanged = false;
    LoadLoginList();
    UpdateDependentControls();
    // As for locking: a file left as it was is not reported unlocked.
    if (!saved)
      ShowMessageBox(Handle(), kLoginStoreNotSaved, u"Error", MB_OK | MB_ICONERROR);
    else
      ShowMessageBox(Handle(), u"Unlocked auto login.", u"Information", MB_OK | MB_ICONINFORMATION);
  } else {
    ShowMessageBox(Handle(), u"Password does not match.", u"Error", MB_OK | MB_ICONERROR);
  }
}

void Tfrmoption::LockClick() {
  if (LoginDataChanged &&
      ShowMessageBox(Handle(), u"Login data was changed.\r\n\r\nDo you want to save now?", u"Confirm",
                     MB_YESNO | MB_ICONQUESTION) == IDYES)
    SaveLoginList();
  std::u16string caption = Find(u"Button14")->Caption;
  std::u16string first;
  if (!InputQueryW(Handle(), caption,
                   u"This feature will lock auto login with your password. Anyone can not access auto login.\r\n\r\n"
                   u"Enter your password on 8 characters over.(You have to remember this password.)",
                   true, &first))
    return;
  first = TrimW(first);
  if (first.size() < 8) {
    ShowMessageBox(Handle(), u"The password is shorter than required.", u"Error", MB_OK | MB_ICONERROR);
    return;
  }
  std::u16string second;
  if (!InputQueryW(Handle(), caption, u"Re enter your password.", true, &second)) second.clear();
  if (second != first) {
    ShowMessageBox(Handle(), u"The password does not match.", u"Error", MB_OK | MB_ICONERROR);
    return;
  }
  AutoLoginUnlocked = false;
  Logins->locked = true;
  Logins->lock_password = first;
  bool saved = SaveStore(*Logins);
  LoginDataChanged = false;
  LoadLoginList();
  UpdateDependentControls();
  // A file that could not be read (or written) stays as it was: saying
  // "Locked" then reported a lock that was never stored.
  if (!saved) {
    ShowMessageBox(Handle(), kLoginStoreNotSaved, u"Error", MB_OK | MB_ICONERROR);
    return;
  }
  ShowMessageBox(Handle(), u"Locked auto login.", u"Information", MB_OK | MB_ICONINFORMATION);
}

void Tfrmoption::ResetClick() {
  if (ShowMessageBox(Handle(),
                     u"Delete all the login data is stored and It will be reset to the initial state.\r\n\r\n"
                     u"Do you want to reset really?",
                     u"Confirm", MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  if (ShowMessageBox(Handle(), u"Do you want to reset really?", u"Confirm", MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  // Resetting is the way out of a file the store cannot read: after the two
  // confirmations it is replaced, where a plain save leaves it alone.
  Logins->Reset();
  SaveStore(*Logins);
  LoginDataChanged = false;
  LoadLoginList();
  UpdateDependentControls();
}

void Tfrmoption::ExportLoginData() {
  if (!TabForm) return;
  std::u16string text;
  for (size_t i = 0; i < LoginRows.size(); ++i) {
    const Tloginrec& r = LoginRows[i].record;
    if (i) text += u"\n";
    text += r.site + u"\t" + r.id + u"\t" + r.password + u"\t" + (r.is_default ? u"1" : u"0");
  }
  TabForm->Channel().PageCommandSoon(CommandText(u"export_login_data:", text));
}

void Tfrmoption::ImportLoginData() {
  if (!TabForm) return;
  Tfrmdata dialog(TabForm, true);
  dialog.Form().Caption = u"Enter Login Data";
  if (dialog.ShowModal() != IDOK || TrimW(dialog.Memo().Caption).empty()) return;
  TabForm->Channel().PageCommandSoon(CommandText(u"import_login_data:", dialog.Memo().Caption));
}

void Tfrmoption::HandleLoginDataAnswer(std::u16string_view word, std::u16string_view text) {
  try {
    if (word == u"export_login_data") {
      if (!TabForm) return;
      Tfrmdata dialog(TabForm, false);
      dialog.Form().Caption = u"Login Data, Copy to clipboard.";
      dialog.Memo().Caption = std::u16string(text);
      dialog.ShowModal();
      return;
    }
    if (word != u"import_login_data") return;
    LoginDataChanged = true;
    if (ShowMessageBox(Handle(), u"Do you want to add after remove all current data?", u"Confirm",
                       MB_YESNO | MB_ICONQUESTION) == IDYES)
      LoginRows.clear();
    int added = 0;
    for (const std::u16string& line : SplitLines(text)) {
      std::vector<std::u16string> f;
      SplitWide(line, &f, u'\t');
      if (f.size() != 4) continue;
      auto same = std::find_if(LoginRows.begin(), LoginRows.end(), [&](const TLoginRow& r) {
        return SameTextW(r.record.site, f[0]) && r.record.id == f[1];
      });
      if (same != LoginRows.end()) {
        same->record.password = f[2];
        continue;
      }
      LoginRows.push_back(TLoginRow{Tloginrec{f[0], f[1], f[2], f[3] == u"1", false}, false});
      ++added;
    }
    ShowMessageBox(Handle(), FormatText(u"There are %d newly added.", {AsciiToWide(std::to_string(added))}),
                   u"Information", MB_OK | MB_ICONINFORMATION);
  } catch (...) {
  }
}

void Tfrmoption::ListKeyDown(int list, WORD key, bool ctrl, bool alt) {
  if (list == 3) {
    if (Logins->locked) return;
    if (key == VK_DELETE && !ctrl && !alt) LoginDelete();
    if (key == u'A' && ctrl && !alt) LoginSelectAll();
    return;
  }
  if (list == 2 && SelectedCount(ShortcutRows) == 0) return;  // its menu is disabled then
  bool gestures = list == 1;
  if (key == VK_DELETE && !ctrl && !alt) gestures ? GestureDelete() : ShortcutDelete();
  if ((key == VK_UP || key == VK_DOWN) && alt && !ctrl) {
    int step = key == VK_UP ? -1 : 1;
    gestures ? GestureMove(step) : ShortcutMove(step);
  }
}

// ---- gesture list

std::u16string Tfrmoption::CommandCaption(std::u16string_view word) {
  return TabForm ? TabForm->CommandCaption(word) : std::u16string(word);
}

void Tfrmoption::FillCommands(TControl* combo) {
  while (!combo->Controls().empty()) combo->Remove(combo->Controls().back().get());
  for (const std::u16string& word : OptionCommandWords()) AddControl(combo, u"Item", word)->Caption = CommandCaption(word);
  combo->Tag = -1;
}

void Tfrmoption::LoadGestureList() {
  GestureRows.clear();
  selected_gesture_ = -1;
  // One row per record of the gesture object's table, read as the object
  // reads it.
  for (const Tgesturerec& r : ParseGestureDefinitions(GestureDefinitions, GestureValues))
    GestureRows.push_back(TGestureRow{r.directions, r.command, r.value, false});
  FillCommands(GestureCommand);
  GestureCommand->Enabled = false;
}

void Tfrmoption::StoreGestureList() {
  GestureTexts(GestureRows, &Config->c_gesture_data2, &Config->c_gesture_data_value2);
}

void Tfrmoption::ResetGestures() {
  // The tab form's gesture object takes the default table, no arguments,
  // line width 2 and red; the settings stay until the dialog is accepted.
  GestureDefinitions = DefaultSettings().c_gesture_data2;
  GestureValues.clear();
  if (OnResetGestures) OnResetGestures();
  LoadGestureList();
}

void Tfrmoption::CommandChange(bool gesture_page) {
  TControl* combo = gesture_page ? GestureCommand : ShortcutCommand;
  TControl* edit = gesture_page ? GestureArgument : ShortcutArgument;
  std::u16string word =
      combo->Tag >= 0 && combo->Tag < static_cast<int>(OptionCommandWords().size())
          ? OptionCommandWords()[static_cast<size_t>(combo->Tag)]
          : u"";
  if (word != u"msg_newtabopen" && word != u"msg_open_current") {
    edit->Caption.clear();
    edit->Enabled = false;
    return;
  }
  edit->Enabled = true;
  std::u16string row_command, row_argument;
  if (gesture_page && selected_gesture_ >= 0) {
    row_command = GestureRows[static_cast<size_t>(selected_gesture_)].command;
    row_argument = GestureRows[static_cast<size_t>(selected_gesture_)].argument;
  } else if (!gesture_page && selected_shortcut_ >= 0) {
    row_command = ShortcutRows[static_cast<size_t>(selected_shortcut_)].record.command;
    row_argument = ShortcutRows[static_cast<size_t>(selected_shortcut_)].record.argument;
  }
  std::u16string argument = row_command == word ? row_argument : u"";
  if (argument.empty() && TabForm) {
    std::u16string search = TabForm->SearchUrl();
    size_t at = search.find(u"{word}");
    if (at != std::u16string::npos) search.erase(at, 6);
    argument = search + u"&fr=gtab";
  }
  edit->Caption = argument;
}

void Tfrmoption::SelectGestureRow(int index) {
  if (index < 0 || index >= static_cast<int>(GestureRows.size())) return;
  for (TGestureRow& r : GestureRows) r.selected = false;
  GestureRows[static_cast<size_t>(index)].selected = true;
  selected_gesture_ = index;
  int command = CommandIndex(GestureRows[static_cast<size_t>(index)].command);
  GestureCommand->Tag = command < 0 ? 0 : command;
  GestureCommand->Enabled = true;
  CommandChange(true);
}

void Tfrmoption::GestureApply() {
  // A drop-down index past the command table read beyond it.
  if (selected_gesture_ < 0 || GestureCommand->Tag < 0 ||
      GestureCommand->Tag >= static_cast<int>(OptionCommandWords().size()))
    return;
  TGestureRow& r = GestureRows[static_cast<size_t>(selected_gesture_)];
  r.command = OptionCommandWords()[static_cast<size_t>(GestureCommand->Tag)];
  r.argument = GestureArgument->Enabled ? GestureArgument->Caption : u"";
}

namespace {

// The editor over the rows' table with the page's line width and colour.
std::unique_ptr<Tfrmgesture> GestureEditor(Tfrmoption& d, const std::vector<TGestureRow>& rows) {
  auto editor = std::make_unique<Tfrmgesture>(d.TabForm, d.Handle());
  GestureTexts(rows, &editor->Recognizer.Definitions, &editor->Recognizer.Values);
  TControl* width = d.Find(u"c_gesture_strokewidth");
  int w = 0;
  for (char16_t c : width->Caption) w = (c >= u'0' && c <= u'9' && w < 1000) ? w * 10 + (c - u'0') : w;
  editor->Recognizer.StrokeWidth = std::clamp(w, 1, 50);
  editor->Recognizer.StrokeColor = static_cast<COLORREF>(d.Find(u"c_gesture_strokestyle")->Tag);
  return editor;
}

}  // namespace

void Tfrmoption::GestureAddClick() {
  auto editor = GestureEditor(*this, GestureRows);
  TControl* item = Find(u"Add1");
  editor->Caption = Sheet(8)->Caption + u", " + item->Caption;
  editor->Ok->Caption = item->Caption;
  editor->Ok->Visible = true;
  if (editor->Execute() != IDOK || editor->Stroke.empty()) return;
  for (TGestureRow& r : GestureRows) r.selected = false;
  GestureRows.push_back(TGestureRow{editor->Stroke, u"conf_none", u"", true});
  selected_gesture_ = static_cast<int>(GestureRows.size()) - 1;
}

void Tfrmoption::GesturePreviewClick() {
  auto editor = GestureEditor(*this, GestureRows);
  editor->Caption = u"Preview";
  editor->Execute();
}

void Tfrmoption::GestureDelete() {
  // The menu stays enabled without a selection: then nothing happens.
  if (SelectedCount(GestureRows) == 0) return;
  DeleteSelected(GestureRows);
  selected_gesture_ = -1;
}

void Tfrmoption::GestureMove(int step) {
  int to = MoveRow(GestureRows, step);
  if (to >= 0) selected_gesture_ = to;
}

// ---- shortcut list

void Tfrmoption::LoadShortcutList() {
  ShortcutRows.clear();
  selected_shortcut_ = -1;
  if (Tsitewarden* store = TPluginTestForm::SiteWarden())
    for (const Thotkeyrec& r : store->Shortcuts) ShortcutRows.push_back(TShortcutRow{r, false});
  FillCommands(ShortcutCommand);
  ShortcutCommand->Tag = 0;
  CommandChange(false);
}

void Tfrmoption::StoreShortcutList() {
  std::u16string text;
  for (size_t i = 0; i < ShortcutRows.size(); ++i) {
    const Thotkeyrec& r = ShortcutRows[i].record;
    if (i) text += u"\n";
    // A shortcut text holding those characters split its record the same
    // way (the hot-key field makes menu forms; a caller may set any text):
    // such a text names no key, nor does it with blanks in their places.
    std::u16string shortcut_text = r.shortcut_text;
    for (char16_t& c : shortcut_text)
      if (c == u'\0' || c == u'\x01' || c == u'\n') c = u' ';
    text += r.command + u"\u0001" + shortcut_text + u"\u0001" + StoredText(r.argument, u"\x01\n");
  }
  Config->c_hotkeydata = text;
}

void Tfrmoption::SelectShortcutRow(int index) {
  if (index < 0 || index >= static_cast<int>(ShortcutRows.size())) return;
  for (TShortcutRow& r : ShortcutRows) r.selected = false;
  TShortcutRow& row = ShortcutRows[static_cast<size_t>(index)];
  row.selected = true;
  selected_shortcut_ = index;
  ShortcutApplyButton->Enabled = true;
  HotKey->Caption = row.record.shortcut_text;
  if (row.record.command.empty()) {
    ShortcutCommand->Tag = 0;
  } else {
    int command = CommandIndex(row.record.command);
    if (command >= 0) ShortcutCommand->Tag = command;
  }
  CommandChange(false);
}

namespace {

Thotkeyrec ShortcutRecord(TControl* command, TControl* hotkey, TControl* argument) {
  Thotkeyrec r;
  r.command = OptionCommandWords()[static_cast<size_t>(command->Tag)];
  r.shortcut_text = hotkey->Caption;
  r.shortcut = TextToShortCut(hotkey->Caption);
  if (argument->Enabled) r.argument = argument->Caption;
  return r;
}

}  // namespace

void Tfrmoption::ShortcutAdd() {
  if (ShortcutCommand->Tag < 0 || ShortcutCommand->Tag >= static_cast<int>(OptionCommandWords().size()))
    ShortcutCommand->Tag = 0;
  ShortcutRows.push_back(TShortcutRow{ShortcutRecord(ShortcutCommand, HotKey, ShortcutArgument), false});
}

void Tfrmoption::ShortcutApply() {
  if (selected_shortcut_ < 0 || ShortcutCommand->Tag < 0 ||
      ShortcutCommand->Tag >= static_cast<int>(OptionCommandWords().size()))
    return;
  ShortcutRows[static_cast<size_t>(selected_shortcut_)].record =
      ShortcutRecord(ShortcutCommand, HotKey, ShortcutArgument);
}

void Tfrmoption::ShortcutMenuPopup() {
  bool any = SelectedCount(ShortcutRows) > 0;
  for (const auto& item : ShortcutMenu->Controls()) item->Enabled = any;
}

void Tfrmoption::ShortcutDelete() {
  if (SelectedCount(ShortcutRows) == 0) return;
  DeleteSelected(ShortcutRows);
  selected_shortcut_ = -1;
  ShortcutApplyButton->Enabled = false;
}

void Tfrmoption::ShortcutMove(int step) {
  int to = MoveRow(ShortcutRows, step);
  if (to >= 0) selected_shortcut_ = to;
}

}  // namespace cv
