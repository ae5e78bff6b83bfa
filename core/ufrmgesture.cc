/*
 * Runs the gesture editor: mouse calls feed a recogniser, and its callbacks turn the stroke into
 * letters, arrows and words for the caption and label. Execute prepares the form, runs it modally
 * and then cancels the recogniser. RightButtonDown starts a stroke, MouseMove extends it and
 * ButtonUp finishes it. StrokeSeen and GestureSeen leave their results in Stroke and
 * MatchedStroke, which OkClick compares to decide whether the stroke is new.
 */
#include "core/ufrmgesture.h"

#include "core/test.h"
#include "core/uchannel.h"
#include "core/udialogs.h"
#include "core/ufunction2.h"
#include "core/uhelper.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

using namespace win;

namespace cv {

namespace {

// The index is the direction code, 0 to 3. kArrows, words_ and the key and default lists in
// FormShow keep the same order, so a change to one needs the same change in the others.
const char16_t kLetters[4] = {u'L', u'R', u'U', u'D'};
const char16_t* const kArrows[4] = {u"\u2190", u"\u2192", u"\u2191", u"\u2193"};

}  // namespace

Tfrmgesture::Tfrmgesture(TPluginTestForm* tab_form, HWND owner) : TForm(u"frmgesture"), tab_form_(tab_form) {
  Width = 520;
  Height = 309;
  ParentWindow = owner;
  Panel = AddControl(this, u"Panel", u"Panel1");
  Panel->Visible = false;
  AddControl(Panel, u"Image", u"Image1");
  Label = AddControl(this, u"Label", u"Label1");
  Ok = AddControl(this, u"Button", u"btnok");
  Ok->Caption = u"OK";
  Ok->Visible = false;
  Ok->OnClick = [this](TControl*) { OkClick(); };
  Recognizer.OnDirection = [this](Tgesture*, const std::vector<int32_t>& d, const Tgesturerec* match, int) {
    StrokeSeen(d, match);
  };
  Recognizer.OnGesture = [this](Tgesture*, const Tgesturerec& record) { GestureSeen(record); };
  Recognizer.OnGestureEnd = [this] { Panel->Visible = false; };
  // Without a tab form no Host is set, and CommandText then shows the raw command.
  if (tab_form_) Recognizer.Host = [this](std::u16string_view c) { return tab_form_->CommandCaption(c); };
}

Tfrmgesture::~Tfrmgesture() {
  // The panel is a child of the form's window and may already have been destroyed with it, hence
  // the IsWindow test.
  if (panel_window_ && IsWindow(panel_window_)) DestroyWindow(panel_window_);
}

void Tfrmgesture::HandleCreated() {
  TForm::HandleCreated();
  RepaintControlsOnUiState(Handle());
}

std::u16string Tfrmgesture::Arrows(const std::vector<int32_t>& codes) {
  std::u16string out;
  for (int32_t c : codes)
    if (c >= 0 && c < 4) out += kArrows[c];
  return out;
}

// With the default words the codes 3, 1 give "Down,Right".
std::u16string Tfrmgesture::Words(const std::vector<int32_t>& codes) const {
  std::u16string out;
  for (size_t i = 0; i < codes.size(); ++i)
    if (codes[i] >= 0 && codes[i] < 4) out += (i ? u"," : u"") + words_[codes[i]];
  return out;
}

std::u16string Tfrmgesture::CommandText(const std::u16string& command) const {
  return tab_form_ ? tab_form_->CommandCaption(command) : command;
}

void Tfrmgesture::FormShow() {
  // StrokeSeen overwrites Caption while drawing, so the original is kept here for ButtonUp to
  // restore.
  Title = Caption;
  Recognizer.LoadDefinitions();
  const char16_t* keys[4] = {u"msg_left", u"msg_right", u"msg_up", u"msg_down"};
  const char16_t* defaults[4] = {u"Left", u"Right", u"Up", u"Down"};
  for (int i = 0; i < 4; ++i) {
    words_[i] = defaults[i];
    if (tab_form_) tab_form_->LocalizeOr(keys[i], defaults[i], &words_[i]);
  }
  // The strokes are drawn on the panel's window, which fills the editor.
  RegisterClassW(u"TGesturePanel", nullptr);
  // Created at the first show, because it needs the form's window as parent. Later shows reuse it.
  if (!panel_window_)
    panel_window_ = CreateWindowExW(0, u"TGesturePanel", u"", WS_CHILD | WS_VISIBLE, 0, 0, Width, Height, Handle());
}

int Tfrmgesture::Execute() {
  FormShow();
  int result = ShowModal();
  Recognizer.Cancel();
  return result;
}

void Tfrmgesture::RightButtonDown(POINT at) {
  // The previous result goes first, so a stroke that matches nothing cannot be judged by an older
  // match in OkClick.
  Label->Caption.clear();
  Stroke.clear();
  MatchedStroke.clear();
  SetCursorPos(at.x, at.y);
  if (Recognizer.Begin(panel_window_, false)) Panel->Visible = true;
}

void Tfrmgesture::MouseMove(POINT at) {
  // Track takes no point, so the cursor is put in place before it is called.
  SetCursorPos(at.x, at.y);
  Recognizer.Track();
}

void Tfrmgesture::ButtonUp() {
  Recognizer.Finish();
  Caption = Title;
}

// For the codes 3, 1 Stroke becomes "DR", and the caption reads "DR (Down,Right)" plus " => " and
// the command when a known gesture matches.
void Tfrmgesture::StrokeSeen(const std::vector<int32_t>& directions, const Tgesturerec* match) {
  Stroke.clear();
  for (int32_t c : directions)
    if (c >= 0 && c < 4) Stroke += kLetters[c];
  std::u16string words = Words(directions);
  Caption = Stroke + u" (" + words + u")";
  Label->Caption = Arrows(directions) + u" (" + Stroke + u")\r\n" + words;
  if (match) {
    std::u16string command = u" => " + CommandText(match->command);
    Caption += command;
    Label->Caption += command;
  }
}

void Tfrmgesture::GestureSeen(const Tgesturerec& record) {
  // Kept apart from Stroke, which may since have grown past the match. OkClick refuses only when
  // the two are equal, ignoring case.
  MatchedStroke = record.directions;
  Label->Caption = Arrows(record.codes) + u" (" + record.directions + u") => " + CommandText(record.command) +
                   u"\r\n" + Words(record.codes);
}

void Tfrmgesture::KeyDown(WORD key) {
  if (key == VK_ESCAPE && Modal()) Close();
}

// Both refusals return with ModalResult untouched, so the editor stays open for another stroke.
void Tfrmgesture::OkClick() {
  if (Stroke.empty()) {
    ShowMessageBox(Handle(), tab_form_ ? tab_form_->NoInputText : u"No data entered.", u"Information",
                   MB_OK | MB_ICONINFORMATION);
    return;
  }
  if (!MatchedStroke.empty() && SameTextW(Stroke, MatchedStroke)) {
    std::u16string exists = u"Already exists.";
    if (tab_form_) tab_form_->LocalizeOr(u"msg_exist", u"Already exists.", &exists);
    ShowMessageBox(Handle(), exists, u"Information", MB_OK | MB_ICONINFORMATION);
    return;
  }
  ModalResult = IDOK;
}

}  // namespace cv
