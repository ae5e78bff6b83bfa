// Tfrmoption: the container's options dialog. Twelve pages of controls
// bound to the settings (page [7] always hidden); accepting copies them
// into the process's settings object, writes the browser control's
// feature values that depend on them, saves and lets the tab form apply
// them; cancelling keeps the settings (the login store's own saves, the page
// indexes and the extension commands already sent stay). Three pages edit
// lists: the auto-login records of the dialog's own store, the gesture
// table and the user shortcuts (uoptionlists.cc). Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/udialogs.h"
#include "core/ulogin.h"
#include "core/usitewarden.h"

namespace cv {

class TSimpleConfig;

// One row of the gesture list: stroke, command word, argument.
struct TGestureRow {
  std::u16string stroke, command, argument;
  bool selected = false;
};
struct TShortcutRow {
  Thotkeyrec record;
  bool selected = false;
};
struct TLoginRow {
  Tloginrec record;
  bool selected = false;
};

// The 64 command words of the command catalogue the gesture and shortcut
// lists bind to, index 0 ("conf_none") meaning none.
const std::vector<std::u16string>& OptionCommandWords();
// The settings as the settings table's defaults.
const TSimpleConfig& DefaultSettings();

class Tfrmoption : public Tfrmmodal {
 public:
  static constexpr int kPageCount = 12;
  Tfrmoption(TPluginTestForm* tab_form, win::HWND parent_window, TSimpleConfig* config);
  // Stores the page shown (and the "Enhance!!" sub-page) at once.
  ~Tfrmoption() override;

  TSimpleConfig* Config;
  std::unique_ptr<Tautologin> Logins;
  bool LoginDataChanged = false;
  int SortColumn = 0;
  int SortDescending = 0;
  int StartPage = -1;
  // Called on close, whatever the result: the tab form's gesture object
  // takes the gesture settings again (the tab form sets it).
  std::function<void(TSimpleConfig& config)> OnSyncGestures;
  // The gesture object takes its default table (a reset in the dialog).
  std::function<void()> OnResetGestures;
  // The gesture object's table and argument texts the list shows (from the
  // settings at creation).
  std::u16string GestureDefinitions, GestureValues;
  // The tab form applies the accepted settings (toolbar, pages, strip,
  // patterns, shortcuts).
  std::function<void()> OnApply;

  // The page control and its sheets; the page shown is Pages->Tag.
  win::TControl* Pages;
  win::TControl* Sheet(int index);
  win::TControl* EnhancePages;
  int ActivePage() const;
  void ShowPage(int index);
  // A bound control by its setting's name.
  win::TControl* Control(std::u16string_view name) { return Find(name); }
  // The toolbar-button and site-safety check lists' rows.
  win::TControl* ToolbarList;
  win::TControl* SiteSafetyList;
  win::TControl* ConnectionMaximum;
  win::TControl *Ok, *Cancel, *DefaultButton;

  void FillControls(bool defaults);
  // "Set current tab options to default".
  void ResetCurrentPage();
  void UpdateDependentControls();
  // "OK".
  void OkClick();
  // The file choosers: 1 and 2 the external programs, 3 the image editor.
  void SelectProgram(int which);
  void OpenKestrelOptions();
  void UserAgentChange();
  // A command's caption in the gesture and shortcut lists (the tab form's;
  // the word itself without one).
  std::u16string CommandCaption(std::u16string_view word);

  // ---- the list pages
  std::vector<TLoginRow> LoginRows;
  std::vector<TGestureRow> GestureRows;
  std::vector<TShortcutRow> ShortcutRows;
  void LoadLoginList();
  void SaveLoginList();
  void HandleLoginDataAnswer(std::u16string_view word, std::u16string_view text);
  void LoadGestureList();
  void StoreGestureList();
  void ResetGestures();
  void LoadShortcutList();
  void StoreShortcutList();

  // Login page: the pop-up menu's states follow the selection and the lock.
  void LoginMenuPopup();
  void LoginDelete();
  void LoginEdit();
  void LoginAdd();
  void LoginSelectAll();
  void LoginSetDefault(bool on);
  void LoginColumnClick(int column);
  void UnlockClick();
  void LockClick();
  void ResetClick();
  void ExportLoginData();
  void ImportLoginData();
  int SelectedLoginCount() const;
  int FocusedLogin = -1;

  // Gesture and shortcut pages.
  void SelectGestureRow(int index);
  void GestureApply();
  void GestureDelete();
  // "Add" (menu) and "Preview": the gesture editor over the list's table.
  void GestureAddClick();
  void GesturePreviewClick();
  void GestureMove(int step);
  void SelectShortcutRow(int index);
  void ShortcutAdd();
  void ShortcutApply();
  void ShortcutDelete();
  void ShortcutMove(int step);
  void ShortcutMenuPopup();
  // Keys on a list (the pop-up menus' shortcuts): Del, Ctrl+A (logins),
  // Alt+Up and Alt+Down (gestures, shortcuts). list: 1 gestures, 2
  // shortcuts, 3 logins.
  void ListKeyDown(int list, win::WORD key, bool ctrl, bool alt);
  // The drop-down's command changes: the argument edit follows.
  void CommandChange(bool gesture_page);
  win::TControl *GestureCommand, *GestureArgument, *GestureApplyButton;
  win::TControl *ShortcutCommand, *ShortcutArgument, *HotKey, *ShortcutAddButton, *ShortcutApplyButton;
  win::TControl *LoginMenu, *GestureMenu, *ShortcutMenu;

 protected:
  void FormShow() override;
  void FormClose() override;

 private:
  void BuildPages();
  void BindHandlers();
  void SetBound(std::u16string_view name, const TSimpleConfig& from);
  void StoreBound(std::u16string_view name);
  void ResetControls(const std::vector<std::u16string>& names, bool rows);
  void FillCommands(win::TControl* combo);
  int64_t SpinValue(std::u16string_view name, int64_t low, int64_t high);
  bool AskLoginField(std::u16string_view caption, std::u16string_view prompt, bool masked, std::u16string* text);
  int selected_gesture_ = -1;
  int selected_shortcut_ = -1;
};

}  // namespace cv
