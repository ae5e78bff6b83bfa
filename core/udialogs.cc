#include "core/udialogs.h"

#include <algorithm>

#include "core/test.h"
#include "core/ucapture.h"
#include "core/uchannel.h"
#include "core/uconfig.h"
#include "core/ufunction2.h"
#include "core/uhelper.h"
#include "core/ulogin.h"
#include "core/umyctrls.h"
#include "platform/win/browser.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

using namespace win;

namespace cv {

namespace {

constexpr uintptr_t kDisableTimer = 1;

}  // namespace

// ---- the base

Tfrmmodal::Tfrmmodal(TPluginTestForm* tab_form, std::u16string_view name, HWND parent_window)
    : TForm(name), TabForm(tab_form) {
  DisabledWindows.clear();
  ParentWindow = parent_window;
  Timer(kDisableTimer).Interval = 500;
  Timer(kDisableTimer).OnTimer = [this] { TimerTick(); };
  FormCreate();
}

Tfrmmodal::~Tfrmmodal() = default;

void Tfrmmodal::FormCreate() {
  // Every system we run on is of the NT line.
  FontName = u"MS Shell Dlg 2";
}

void Tfrmmodal::FormShow() {
  PreviousFocus = GetFocus();
  StartTimer(kDisableTimer);
}

void Tfrmmodal::FormClose() {
  StopTimer(kDisableTimer);
  if (PreviousFocus) SetFocus(PreviousFocus);
}

void Tfrmmodal::TimerTick() {
  // The host may enable its windows again while the dialog is open.
  for (HWND w : DisabledWindows)
    if (IsWindow(w) && IsWindowEnabled(w)) EnableWindow(w, FALSE);
}

void RepaintControlsOnUiState(HWND window) {
  WNDPROC base = GetWindowProc(window);
  SetWindowProc(window, [base](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_UPDATEUISTATE) PostMessageW(h, WM_REPAINT_CONTROLS, 0, 0);
    if (m == WM_REPAINT_CONTROLS) RepaintForm(h);
    return CallWindowProcW(base, h, m, w, l);
  });
}

void Tfrmmodal::HandleCreated() {
  TForm::HandleCreated();
  RepaintControlsOnUiState(Handle());
}

int Tfrmmodal::Execute() {
  FormShow();
  int result = ShowModal();
  FormClose();
  return result;
}

void Tfrmmodal::KeyDown(WORD key) {
  if (key == VK_ESCAPE && CloseOnEscape && Modal()) Close();
}

void Tfrmmodal::Localize(TControl* control, std::u16string_view key) {
  if (TabForm && TabForm->Localize(key)) control->Caption = TabForm->LocalizedText;
}

std::u16string Tfrmmodal::TextOr(std::u16string_view key, std::u16string_view fallback) {
  if (TabForm && TabForm->Localize(key)) return TabForm->LocalizedText;
  return std::u16string(fallback);
}

std::u16string Tfrmmodal::NoInputText() { return TabForm ? TabForm->NoInputText : u"No data entered."; }

void Tfrmmodal::SetButtonGlyphs(TControl* ok, TControl* cancel) {
  if (ok) OkGlyph = 1;
  if (cancel) CancelGlyph = 0;
}

void SetDialogButtonGlyphs(Tfrmmodal* dialog, TControl* first, TControl* second) {
  if (dialog) dialog->SetButtonGlyphs(first, second);
}

HWND TopLevelWindowOf(TControl* control) { return control ? TopLevelAncestor(control->Handle()) : 0; }

TControl* Tfrmmodal::AddButton(std::u16string_view name, std::u16string_view caption, int result) {
  TControl* b = AddControl(this, u"Button", name);
  b->Caption = std::u16string(caption);
  b->ModalResult = result;
  return b;
}

TControl* Tfrmmodal::AddLabel(std::u16string_view name, std::u16string_view caption) {
  TControl* l = AddControl(this, u"Label", name);
  l->Caption = std::u16string(caption);
  return l;
}

TControl* Tfrmmodal::AddEdit(std::u16string_view name, std::u16string_view kind) {
  return AddControl(this, kind, name);
}

int ShowModalDialog(TPluginTestForm* form, Tfrmmodal* dialog, bool use_top_level) {
  HWND focus = GetFocus();
  HWND owner = form->Handle();
  if (use_top_level) owner = TopLevelAncestor(owner);
  dialog->ParentWindow = owner;
  if (dialog->ClientWidth > 0) dialog->Width = dialog->ClientWidth;
  if (dialog->ClientHeight > 0) dialog->Height = dialog->ClientHeight;
  HWND window = dialog->Handle();
  CenterOverWindow(form->Handle(), window);
  // The host's windows (the process owning the form's top-level window)
  // stay disabled while the dialog runs.
  HWND top = TopLevelAncestor(form->Handle());
  dialog->DisabledWindows = DisableProcessWindows(top, window);
  int result = 0;
  try {
    result = dialog->Execute();
  } catch (...) {
    result = IDCANCEL;
  }
  for (HWND w : dialog->DisabledWindows)
    if (IsWindow(w)) EnableWindow(w, TRUE);
  dialog->DisabledWindows.clear();
  if (focus && IsWindow(focus)) SetFocus(focus);
  return result;
}

// ---- add log-in data

Tfrmlogin::Tfrmlogin(TPluginTestForm* tab_form, HWND parent_window)
    : Tfrmmodal(tab_form, u"frmlogin", parent_window) {
  ClientWidth = 353;
  ClientHeight = 197;
  Caption = u"Add login data";
  Localize(AddLabel(u"lblsite", u"Site"), u"msg_site");
  Site = AddEdit(u"edtsite");
  Localize(AddLabel(u"lblid", u"ID"), u"msg_id");
  Id = AddEdit(u"edtid");
  Localize(AddLabel(u"lblpassword", u"Password"), u"msg_password");
  Password = AddEdit(u"edtpassword", u"MaskEdit");
  Localize(AddLabel(u"lblconfirm", u"Do you want to save?"), u"msg_confirmsave");
  Warning = AddLabel(u"lblwarning",
                     u"It's recommended to use only personal PC. Don't use at the public PC. Recommend to use "
                     u"\"Lock auto login\" feature for security. You can set this feature in the options(Alt+O).");
  Localize(Warning, u"msg_addloginalert");
  Warning->Top = 120;
  Warning->Height = 30;
  Ok = AddButton(u"btnok", u"OK");
  Cancel = AddButton(u"btncancel", u"Cancel", IDCANCEL);
  Localize(Ok, u"msg_ok");
  Localize(Cancel, u"msg_cancel");
  Ok->OnClick = [this](TControl*) { OkClick(); };
}

void Tfrmlogin::FormShow() {
  Tfrmmodal::FormShow();
  SetDialogButtonGlyphs(this, Ok, Cancel);
  Ok->Top = Cancel->Top = Warning->Top + Warning->Height + 10;
  Ok->Height = Cancel->Height = 25;
  ClientHeight = Ok->Top + Ok->Height + 10;
  Height = ClientHeight;
  SetFocus(Id->Handle());
}

void Tfrmlogin::OkClick() {
  if (TrimW(Site->Caption).empty() || TrimW(Id->Caption).empty() || TrimW(Password->Caption).empty()) {
    ShowMessageBox(Handle(), NoInputText(), u"Information", MB_OK | MB_ICONINFORMATION);
    return;
  }
  // "|" separates the fields of the stored record.
  if (Site->Caption.find(u'|') != std::u16string::npos || Id->Caption.find(u'|') != std::u16string::npos) {
    ShowMessageBox(Handle(), u"Contains an invalid character (\"|\")", u"Information", MB_OK | MB_ICONINFORMATION);
    return;
  }
  ModalResult = IDOK;
}

// ---- choose log-in data

Tfrmlogin2::Tfrmlogin2(TPluginTestForm* tab_form, HWND parent_window)
    : Tfrmmodal(tab_form, u"frmlogin2", parent_window) {
  ClientWidth = 405;
  ClientHeight = 165;
  AddControl<TmyImage>(this, u"imgkey")->Picture = 0;
  CountLabel = AddLabel(u"lblcount", u"Finded %s login-data count associated with this site");
  AddLabel(u"lblid", u"ID");
  Ids = AddEdit(u"cmbid", u"ComboBox");
  Ids->Tag = -1;
  AddLabel(u"lblpassword", u"Password");
  Password = AddEdit(u"edtpassword", u"MaskEdit");
  Always = AddControl(this, u"CheckBox", u"chkalways");
  Always->Caption = u"Always use this";
  Localize(Always, u"msg_alwaysusethis");
  Ok = AddButton(u"btnok", u"OK");
  Cancel = AddButton(u"btncancel", u"Cancel", IDCANCEL);
  Localize(Ok, u"msg_ok");
  Localize(Cancel, u"msg_cancel");
  Ok->OnClick = [this](TControl*) { OkClick(); };
  Ids->OnChange = [this](TControl*) { Choose(Ids->Tag); };
}

void Tfrmlogin2::AddRecord(Tloginrec* record) {
  AddControl(Ids, u"Item", Utf8ToWide(std::to_string(Records.size())))->Caption = record->id;
  Records.push_back(record);
}

Tloginrec* Tfrmlogin2::Chosen() const {
  if (Ids->Tag < 0 || Ids->Tag >= static_cast<int>(Records.size())) return nullptr;
  return Records[static_cast<size_t>(Ids->Tag)];
}

void Tfrmlogin2::Choose(int index) {
  Ids->Tag = index;
  Tloginrec* r = Chosen();
  Password->Caption = r ? r->password : u"";
}

void Tfrmlogin2::FormShow() {
  Tfrmmodal::FormShow();
  SetDialogButtonGlyphs(this, Ok, Cancel);
  Choose(Ids->Tag);
}

void Tfrmlogin2::OkClick() {
  Tloginrec* r = Chosen();
  if (!r) return;
  r->is_default = Always->Checked;
  ModalResult = IDOK;
}

// ---- bookmark

Tfrmbookmark::Tfrmbookmark(TPluginTestForm* tab_form, HWND parent_window)
    : Tfrmmodal(tab_form, u"frmbookmark", parent_window) {
  ClientWidth = 454;
  ClientHeight = 146;
  Localize(AddLabel(u"lbltitle", u"Title"), u"msg_title");
  Title = AddEdit(u"edttitle");
  Localize(AddLabel(u"lblurl", u"URL"), u"msg_url");
  Url = AddEdit(u"edturl");
  Ok = AddButton(u"btnok", u"OK");
  Cancel = AddButton(u"btncancel", u"Cancel", IDCANCEL);
  Localize(Ok, u"msg_ok");
  Localize(Cancel, u"msg_cancel");
  Ok->OnClick = [this](TControl*) { OkClick(); };
}

void Tfrmbookmark::OkClick() {
  if (TrimW(Title->Caption).empty() || TrimW(Url->Caption).empty()) {
    ShowMessageBox(Handle(), NoInputText(), u"Error", MB_OK | MB_ICONERROR);
    return;
  }
  ModalResult = IDOK;
}

// ---- address

Tfrmaddress::Tfrmaddress(TPluginTestForm* tab_form, HWND parent_window)
    : Tfrmmodal(tab_form, u"frmaddress", parent_window) {
  ClientWidth = 614;
  Caption = u"URL";
  Localize(this, u"msg_url");
  Address.DropDownCount = 15;
  Address.OnUrlSelected = [this](std::u16string_view url, bool* insert) {
    if (TabForm && TabForm->IEAddress1.OnUrlSelected) TabForm->IEAddress1.OnUrlSelected(url, insert);
    if (Modal()) ModalResult = IDOK;
  };
}

void Tfrmaddress::FormShow() {
  Tfrmmodal::FormShow();
  if (!Address.Handle()) {
    Address.CreateWnd(Handle());
    Address.LoadHistory();
  }
  Address.SetBounds(0, 0, ClientWidth, Address.Height);
  ClientHeight = Height = Address.Height;
}

// ---- script error

Tfrmscripterror::Tfrmscripterror(TPluginTestForm* tab_form, HWND parent_window)
    : Tfrmmodal(tab_form, u"frmscripterror", parent_window) {
  ClientWidth = 536;
  ClientHeight = 240;
  Caption = u"Script Error";
  Picture = AddControl<TmyImage>(this, u"Image1");
  Picture->Width = Picture->Height = 16;
  Title = AddLabel(u"Label1", u"Script Error Information");
  if (tab_form && tab_form->Localize(u"msg_info")) Title->Caption = u"Script Error " + tab_form->LocalizedText;
  Memo = AddEdit(u"Memo1", u"Memo");
  Memo->Width = ClientWidth;
  Ok = AddButton(u"btnok", u"OK", IDOK);
  Localize(Ok, u"msg_ok");
}

// ---- about

Tfrmabout::Tfrmabout(TPluginTestForm* tab_form, HWND parent_window)
    : Tfrmmodal(tab_form, u"frmabout", parent_window) {
  ClientWidth = 458;
  ClientHeight = 173;
  Caption = u"About";
  Product = AddLabel(u"lblproduct", u"");
  Memo = AddEdit(u"Memo1", u"Memo");
  Memo->Caption =
      u"This program is provided as is, without warranty of any kind.\r\n"
      u"The web pages it shows belong to their authors.";
  Ok = AddButton(u"btnok", u"OK", IDOK);
  Localize(Ok, u"msg_ok");
}

// ---- auto refresh interval

Tfrmautorefresh::Tfrmautorefresh(TPluginTestForm* tab_form, HWND parent_window)
    : Tfrmmodal(tab_form, u"frmautorefresh", parent_window) {
  ClientWidth = 306;
  ClientHeight = 107;
  Caption = u"Auto refresh";
  Localize(AddLabel(u"lblinterval", u"Interval"), u"conf_allowclick_timerinterval");
  Interval = AddEdit(u"spninterval", u"SpinEdit");
  Interval->Caption = u"30";
  AddLabel(u"lblsecond", u"Second");
  Ok = AddButton(u"btnok", u"OK", IDOK);
  Cancel = AddButton(u"btncancel", u"Cancel", IDCANCEL);
  Localize(Ok, u"msg_ok");
  Localize(Cancel, u"msg_cancel");
}

namespace {

// A spin edit's number: digits only (anything else gives low), clamped.
int64_t SpinNumber(const TControl* spin, int64_t low, int64_t high) {
  std::u16string text = TrimW(spin->Caption);
  if (text.empty()) return low;
  int64_t v = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return low;
    v = std::min<int64_t>(v * 10 + (c - u'0'), high + 1);
  }
  return std::clamp<int64_t>(v, low, high);
}

}  // namespace

int Tfrmautorefresh::Value() const { return static_cast<int>(SpinNumber(Interval, 5, 100000)); }

// ---- capture size

Tfrmcapture::Tfrmcapture(TPluginTestForm* tab_form, HWND parent_window)
    : Tfrmmodal(tab_form, u"frmcapture", parent_window) {
  ClientWidth = 392;
  ClientHeight = 163;
  Caption = TextOr(u"msg_screenshot", u"Screenshot");
  Localize(AddLabel(u"lblwidth", u"Width"), u"msg_width");
  WidthSpin = AddEdit(u"Width", u"SpinEdit");
  Localize(AddLabel(u"lblheight", u"Height"), u"msg_height");
  HeightSpin = AddEdit(u"Height", u"SpinEdit");
  size_word_ = TextOr(u"msg_size", u"Size");
  SizeLabel = AddLabel(u"Label1", size_word_ + u":");
  Memo = AddEdit(u"Memo1", u"Memo");
  Memo->Caption =
      u"Width and height were determined automatically.\r\n"
      u"If the page's dimensions differ, the capture may be reduced or stretched.\r\n"
      u"A very large image size may make the capture fail.";
  Problem = AddButton(u"btnproblem", u"IE9 Problem");
  if (tab_form && tab_form->Localize(u"msg_problem")) Problem->Caption = u"IE9 " + tab_form->LocalizedText;
  Problem->Visible = false;
  Problem->OnClick = [this](TControl*) {
    ShowMessageBox(Handle(),
                   u"This webpage capture might be failed in IE9(beta).\r\nbut if you disable GPU rendering in IE "
                   u"option, it works well.\r\nLook \"IE option->Advanced->Use software rendering instead of GPU "
                   u"rendering\"\r\nor Search Vantor about \"IE9 GPU Disable\"\r\nChanging this option takes "
                   u"effect after you restart extension or program.",
                   u"Information", MB_OK | MB_ICONINFORMATION);
  };
  Ok = AddButton(u"btnok", u"OK", IDOK);
  Cancel = AddButton(u"btncancel", u"Cancel", IDCANCEL);
  Localize(Ok, u"msg_ok");
  Localize(Cancel, u"msg_cancel");
  WidthSpin->OnChange = [this](TControl*) { UpdateSizeLabel(); };
  HeightSpin->OnChange = [this](TControl*) { UpdateSizeLabel(); };
}

int64_t Tfrmcapture::SpinValue(const TControl* spin) { return SpinNumber(spin, 1, 10000000); }

void Tfrmcapture::UpdateSizeLabel() {
  // Both spins go up to ten million: the label is computed in 64 bits.
  SizeLabel->Caption = CaptureSizeLabel(size_word_, SpinValue(WidthSpin), SpinValue(HeightSpin));
}

void Tfrmcapture::FormShow() {
  Tfrmmodal::FormShow();
  SetDialogButtonGlyphs(this, Ok, Cancel);
  UpdateSizeLabel();
}

// ---- the blank page

Tfrmblank::Tfrmblank() : TForm(u"frmblank") {
  TControl::Width = 191;
  TControl::Height = 162;
  Left = -1000;
  wb1_ = std::make_unique<WebBrowser>(Handle());
}

Tfrmblank::~Tfrmblank() = default;

void Tfrmblank::Show() {
  // Only there to bring the engine in: never seen.
  Visible = false;
  ShowWindow(Handle(), SW_HIDE);
}

Tfrmblank* CreateBlankPage() {
  // Never freed: the engine stays loaded for the process's life.
  static Tfrmblank* blank = [] {
    auto* b = new Tfrmblank();
    b->wb1().Navigate(u"about:blank");
    return b;
  }();
  return blank;
}

}  // namespace cv
