// Tfrmgesture: the gesture editor of the options dialog. A recogniser of
// its own follows the right-button strokes drawn on a hidden panel and
// shows the stroke, its directions and the command it already has; "OK"
// (shown for "Add") takes a stroke that is new. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/ugesture.h"
#include "platform/win/forms.h"

namespace cv {

class TPluginTestForm;

class Tfrmgesture : public win::TForm {
 public:
  // owner: the options dialog's window (the editor's parent window).
  Tfrmgesture(TPluginTestForm* tab_form, win::HWND owner);
  ~Tfrmgesture() override;

  Tgesture Recognizer;
  win::TControl *Panel, *Label, *Ok;
  // The stroke drawn last ("DR"), empty before any.
  std::u16string Stroke;
  // The known gesture the stroke matched, if any.
  std::u16string MatchedStroke;
  std::u16string Title;

  // Show, the modal run (the layer's sink), close.
  int Execute();
  // The mouse on the form, its label or its image (screen point).
  void RightButtonDown(win::POINT at);
  void MouseMove(win::POINT at);
  void ButtonUp();
  void KeyDown(win::WORD key);
  void OkClick();
  // Direction words for L, R, U, D.
  static std::u16string Arrows(const std::vector<int32_t>& codes);

 protected:
  void HandleCreated() override;

 private:
  void FormShow();
  void StrokeSeen(const std::vector<int32_t>& directions, const Tgesturerec* match);
  void GestureSeen(const Tgesturerec& record);
  std::u16string Words(const std::vector<int32_t>& codes) const;
  std::u16string CommandText(const std::u16string& command) const;
  TPluginTestForm* tab_form_;
  std::u16string words_[4];
  win::HWND panel_window_ = 0;
};

}  // namespace cv
