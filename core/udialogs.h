// The container's modal dialogs. The container's windows are hidden or sit
// inside another process's window, so a dialog is an owned window of a
// window given at creation; while it is open the windows handed to it stay
// disabled (re-disabled every 500 ms: the host may enable them again) and
// closing it gives the focus back. Every dialog takes its texts from the
// tab form that owns it (a localised text replaces a caption, else the
// built-in one stays). Forms are run by the layer's modal sink: the show
// handler, the modal run, then the close handler. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/ieaddress.h"
#include "platform/win/forms.h"
#include "platform/win/wintypes.h"

namespace win {
class WebBrowser;
}

namespace cv {

class TPluginTestForm;
class TSimpleConfig;
struct Tloginrec;

constexpr win::UINT WM_UPDATEUISTATE = 0x0128;

// What choosing the Kestrel user agent means for pages in the control.
extern const char16_t UserAgentNotice[];

// Base of the container's dialogs.
class Tfrmmodal : public win::TForm {
 public:
  // tab_form gives the texts (may be null: built-in texts only);
  // parent_window owns the dialog's window.
  Tfrmmodal(TPluginTestForm* tab_form, std::u16string_view name, win::HWND parent_window);
  ~Tfrmmodal() override;

  TPluginTestForm* TabForm;
  win::HWND PreviousFocus = 0;
  // Set by ShowModalDialog, not owned by the dialog.
  std::vector<win::HWND> DisabledWindows;
  std::u16string FontName;
  int ClientWidth = 0, ClientHeight = 0;

  // Shows the dialog modally: FormShow, the modal run, FormClose. Answers
  // the modal result.
  int Execute();
  // Esc: the dialogs that close on it close with Cancel.
  virtual void KeyDown(win::WORD key);

  // The caption of control (or the form) becomes the localised text of key
  // when there is one.
  void Localize(win::TControl* control, std::u16string_view key);
  // The localised text of key, else fallback.
  std::u16string TextOr(std::u16string_view key, std::u16string_view fallback);
  // The tab form's no-data text.
  std::u16string NoInputText();
  // The tab form's button pictures on "OK" and "Cancel".
  void SetButtonGlyphs(win::TControl* ok, win::TControl* cancel);
  // Their image indexes (-1: none).
  int OkGlyph = -1, CancelGlyph = -1;

  // A button with a caption and an optional modal result.
  win::TControl* AddButton(std::u16string_view name, std::u16string_view caption, int result = 0);
  win::TControl* AddLabel(std::u16string_view name, std::u16string_view caption);
  win::TControl* AddEdit(std::u16string_view name, std::u16string_view kind = u"Edit");

 protected:
  virtual void FormCreate();
  virtual void FormShow();
  virtual void FormClose();
  void HandleCreated() override;
  bool CloseOnEscape = true;
  friend int ShowModalDialog(TPluginTestForm* form, Tfrmmodal* dialog, bool use_top_level);

 private:
  void TimerTick();
};

// A UI-state change (WM_UPDATEUISTATE) of the dialog's window posts
// WM_REPAINT_CONTROLS to it, and that repaints every child control; both
// then take the window's usual handling. The gesture editor, no Tfrmmodal,
// hooks its window the same way.
void RepaintControlsOnUiState(win::HWND window);

// The tab form's button pictures on a dialog: the first button gets image 1
// of the dialog's image list, the second image 0 (each only when given).
void SetDialogButtonGlyphs(Tfrmmodal* dialog, win::TControl* first, win::TControl* second);
// The last ancestor of the control's window.
win::HWND TopLevelWindowOf(win::TControl* control);

// Shows a dialog over the tab form: centred on its window inside the work
// area, the process's other visible, enabled top-level windows (those of the
// process owning the form's top-level window) disabled while it runs and
// enabled again afterwards, the focus restored. With use_top_level the
// dialog is owned by the form's top-level window instead of the form.
int ShowModalDialog(TPluginTestForm* form, Tfrmmodal* dialog, bool use_top_level = false);

// Add log-in data: site, id and password (masked).
class Tfrmlogin : public Tfrmmodal {
 public:
  Tfrmlogin(TPluginTestForm* tab_form, win::HWND parent_window);
  win::TControl *Site, *Id, *Password, *Warning, *Ok, *Cancel;
  void OkClick();

 protected:
  void FormShow() override;
};

// Choose one of several log-in records for the page.
class Tfrmlogin2 : public Tfrmmodal {
 public:
  Tfrmlogin2(TPluginTestForm* tab_form, win::HWND parent_window);
  // The caller's candidates: one drop-down entry each (not owned).
  void AddRecord(Tloginrec* record);
  // The user picks entry index of the drop-down.
  void Choose(int index);
  Tloginrec* Chosen() const;
  win::TControl *CountLabel, *Ids, *Password, *Always, *Ok, *Cancel;
  std::vector<Tloginrec*> Records;
  void OkClick();

 protected:
  void FormShow() override;
};

class Tfrmbookmark : public Tfrmmodal {
 public:
  Tfrmbookmark(TPluginTestForm* tab_form, win::HWND parent_window);
  win::TControl *Title, *Url, *Ok, *Cancel;
  void OkClick();
};

// One address bar; a chosen address goes to the tab form's address handler.
class Tfrmaddress : public Tfrmmodal {
 public:
  Tfrmaddress(TPluginTestForm* tab_form, win::HWND parent_window);
  TIEAddress Address;

 protected:
  void FormShow() override;
};

class Tfrmscripterror : public Tfrmmodal {
 public:
  Tfrmscripterror(TPluginTestForm* tab_form, win::HWND parent_window);
  win::TControl *Picture, *Title, *Memo, *Ok;
};

class Tfrmabout : public Tfrmmodal {
 public:
  Tfrmabout(TPluginTestForm* tab_form, win::HWND parent_window);
  win::TControl *Product, *Memo, *Ok;
};

class Tfrmautorefresh : public Tfrmmodal {
 public:
  Tfrmautorefresh(TPluginTestForm* tab_form, win::HWND parent_window);
  win::TControl *Interval, *Ok, *Cancel;
  // The spin's value, within 5..100000.
  int Value() const;
};

// Page capture size: two spins and a size label with separators.
class Tfrmcapture : public Tfrmmodal {
 public:
  Tfrmcapture(TPluginTestForm* tab_form, win::HWND parent_window);
  win::TControl *WidthSpin, *HeightSpin, *SizeLabel, *Memo, *Problem, *Ok, *Cancel;
  // A spin's value within 1..10000000 (a text that is no number: 1).
  static int64_t SpinValue(const win::TControl* spin);
  void UpdateSizeLabel();

 protected:
  void FormShow() override;

 private:
  std::u16string size_word_;
};

// The companion add-on's install prompt.
class Tfrminstall : public Tfrmmodal {
 public:
  Tfrminstall(TPluginTestForm* tab_form, win::HWND parent_window);
  TSimpleConfig* Config = nullptr;
  win::TControl *Memo, *Install, *Visit;
  void VisitClick();
};

// Open the page in the system browser, optionally with the container's
// cookies and user agent through the companion add-on.
class Tfrmcookie : public Tfrmmodal {
 public:
  Tfrmcookie(TPluginTestForm* tab_form, win::HWND parent_window, std::u16string_view url);
  TSimpleConfig* Config = nullptr;
  win::HWND OpenedBrowserWindow = 0;
  bool AlwaysClose = false;
  bool ButtonUsed = false;
  win::TControl *Url, *OpenNew, *OpenOpened, *WithCookies, *WhatIsThis, *NoSyncNote, *AutoClose, *UserAgent,
      *Cookies, *Ok, *Cancel;
  // tag 1: a new window; 0: an open one, else a new one.
  void BrowserButtonClick(int tag);
  void UserAgentChange();
  void WhatIsThisClick();

 protected:
  void FormShow() override;
  void FormClose() override;
};

// The hidden page that brings the browser engine into the process: a plain
// form far left of the screen, hidden whenever it is shown.
class Tfrmblank : public win::TForm {
 public:
  Tfrmblank();
  ~Tfrmblank() override;
  void Show();
  win::WebBrowser& wb1() { return *wb1_; }

 private:
  std::unique_ptr<win::WebBrowser> wb1_;
};
// The first tab form of the process makes the blank page once; it lives
// as long as the process.
Tfrmblank* CreateBlankPage();

}  // namespace cv
