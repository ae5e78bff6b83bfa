// stand-in: implements what our callers use, no more.
// Forms and controls as plain objects: a tree of controls with names,
// captions, bounds, visibility, enabled state and events, nothing drawn.
// A control gets a layer window only when asked for its handle (class
// "T" + its kind, child of its parent's window). Texts are measured by the
// layer's fixed advance. A form shown modally runs the scripted sink: a test
// queues, per form caption, what the user does there (set texts, click
// buttons) and the modal result; a modal form nobody expected aborts the
// process unless a handler answers it. Timers are window timers of the
// form's window. A text dump of a control tree shows what a test may check.
// One thread (the forms' thread); a control owns its children.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/wintypes.h"

namespace win {

class TForm;

class TControl {
 public:
  // kind: the class word ("Button", "Edit", "Label", ...); parent owns it.
  TControl(std::u16string_view kind, std::u16string_view name, TControl* parent);
  virtual ~TControl();
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  const std::u16string& Kind() const { return kind_; }
  const std::u16string& Name() const { return name_; }
  TControl* Parent() const { return parent_; }
  const std::vector<std::unique_ptr<TControl>>& Controls() const { return children_; }
  // The descendant of that name (this control first), null when none.
  TControl* Find(std::u16string_view name);
  TForm* OwnerForm();

  std::u16string Caption;
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool Visible = true;
  bool Enabled = true;
  int Tag = 0;
  int ImageIndex = -1;  // a menu entry's or a button's picture in its image list
  // A menu entry's or check box's check mark.
  bool Checked = false;
  // A menu entry's shortcut as shown ("Ctrl+0"; empty: none) and its radio
  // group (0: none).
  std::u16string ShortCut;
  int GroupIndex = 0;
  // A toolbar item's minimum height (0: none).
  int MinHeight = 0;
  std::u16string Hint;
  // The colour its text is drawn in (a system colour by default: the
  // window text's).
  COLORREF FontColor = 0xFF000008;
  // A button's result for its modal form (0: none).
  int ModalResult = 0;
  // A control without a parent control: the window that owns its window
  // (0: none).
  HWND ParentWindow = 0;

  std::function<void(TControl* sender)> OnClick;
  std::function<void(TControl* sender)> OnChange;

  // The user clicks: nothing when hidden or disabled (on the control or
  // above it); else OnClick, then a button's modal result closes its form.
  void Click();
  // The user types: the caption changes and OnChange follows.
  void SetText(std::u16string_view text);
  bool Showing() const;

  // A layer window made on first use.
  HWND Handle();
  bool HandleAllocated() const { return handle_ != 0; }
  static LONG TextWidth(std::u16string_view text);

  // Takes ownership of a control made with this one as its parent.
  TControl* Adopt(std::unique_ptr<TControl> child);
  // The same, placed before the child at index (at the end when beyond).
  TControl* AdoptAt(std::unique_ptr<TControl> child, size_t index);
  // Frees a child (and its children); nothing for another control.
  void Remove(TControl* child);

 protected:
  virtual void HandleCreated() {}

 private:
  std::u16string kind_, name_;
  TControl* parent_;
  std::vector<std::unique_ptr<TControl>> children_;
  HWND handle_ = 0;
};

// A control made as a child of parent (which owns it).
template <typename T = TControl, typename... Args>
T* AddControl(TControl* parent, Args&&... args) {
  auto c = std::make_unique<T>(std::forward<Args>(args)..., parent);
  T* raw = c.get();
  parent->Adopt(std::move(c));
  return raw;
}

class TForm : public TControl {
 public:
  explicit TForm(std::u16string_view name, TControl* parent = nullptr);
  ~TForm() override;

  // Shows the form modally: the queued script for its caption acts on it
  // and the form's ModalResult is the answer (IDCANCEL when the script set
  // none).
  int ShowModal();
  void Close();
  bool Modal() const { return modal_; }

  // Window timers of the form's window; id 0 is never used.
  struct TTimer {
    UINT Interval = 1000;
    bool Enabled = false;
    std::function<void()> OnTimer;
  };
  TTimer& Timer(uintptr_t id);
  void StartTimer(uintptr_t id);
  void StopTimer(uintptr_t id);
  const std::vector<std::pair<uintptr_t, TTimer>>& Timers() const { return timers_; }

  // Open forms of the process, in creation order.
  static std::vector<TForm*> OpenForms();

 protected:
  void HandleCreated() override;

 private:
  bool modal_ = false;
  std::vector<std::pair<uintptr_t, TTimer>> timers_;
};

// The scripted sink of modal forms: the next modal form whose caption holds
// caption_part runs act (which plays the user) and closes with its result.
using ModalScript = std::function<void(TForm& form)>;
void ExpectModalForm(std::u16string_view caption_part, ModalScript act);
// Drops the expectations; answers how many were left unused.
size_t ResetModalForms();
// A process without an in-memory script (another program a test starts)
// takes its steps from the file PF_WIN_FORM_SCRIPT names: "set <control>
// <text>" lines for the next step's form, then "<result> <wait ms> <caption
// part>"; the form stays open for the wait, serving the thread's messages.
// Its "box <answer> <text part>" lines answer message boxes (dialogs.h).
// Answers a modal form nobody expected (default: print it and abort).
void SetUnexpectedModalHandler(std::function<int(TForm& form)> handler);

// Popup menus: a menu is a control whose children are its entries. When
// one pops up the next queued script plays the user on it (with none queued
// it closes unchosen). TrackPopupMenu answers whether a script ran.
using PopupScript = std::function<void(TControl& menu)>;
void ExpectPopupMenu(PopupScript act);
bool TrackPopupMenu(TControl& menu, POINT at);
// Drops the queued scripts; answers how many were left unused.
size_t ResetPopupMenus();
// The point the last menu popped up at.
POINT LastPopupPoint();
// The user picks an entry of a shown popup: refused (false) when the entry,
// or a submenu between it and the menu, is hidden or disabled; else its
// OnClick runs. The menu itself may be hidden on its bar.
bool ClickPopupEntry(TControl& menu, std::u16string_view name);

// One control a line, children indented by two blanks: kind, name, caption
// in quotes, "hidden"/"disabled" when so, the bounds.
std::string DumpControlTree(const TControl& root);

}  // namespace win
