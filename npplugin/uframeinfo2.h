// The panel the plug-in's form shows in place of the container's tab when
// the container program is missing: a white panel with a picture and two
// lines of text.
#pragma once

#include "platform/win/forms.h"

namespace npc {

class Tframeinfo : public win::TControl {
 public:
  // owner: the window the frame is shown in (the plug-in's form).
  explicit Tframeinfo(win::HWND owner);
  // The two lines each go 20 pixels down and take their texts; the picture
  // is centred on the lines' span (a negative half rounds toward zero).
  void ShowMissing(std::u16string_view line1, std::u16string_view line2);

  win::TControl *Panel1, *Image1, *TntLabel1, *TntLabel2;
};

}  // namespace npc
