#include "npplugin/uframeinfo2.h"

#include <string>

using namespace win;

namespace npc {

Tframeinfo::Tframeinfo(HWND owner) : TControl(u"Frame", u"frameinfo", nullptr) {
  ParentWindow = owner;
  Width = 590;
  Height = 251;
  Panel1 = AddControl(this, u"Panel", u"Panel1");
  Panel1->Width = Width;
  Panel1->Height = Height;
  Image1 = AddControl(Panel1, u"Image", u"Image1");
  Image1->Left = 24;
  Image1->Top = 32;
  Image1->Width = Image1->Height = 100;
  TntLabel1 = AddControl(Panel1, u"Label", u"TntLabel1");
  TntLabel1->Caption = u"Can't find Core !!";
  TntLabel1->Left = 141;
  TntLabel1->Top = 36;
  TntLabel1->Height = 24;  // 14-point text
  TntLabel2 = AddControl(Panel1, u"Label", u"TntLabel2");
  TntLabel2->Caption = u"Please, Install again.";
  TntLabel2->Left = 141;
  TntLabel2->Top = 68;
  TntLabel2->Height = 13;
  for (TControl* label : {TntLabel1, TntLabel2}) label->Width = TextWidth(label->Caption);
}

void Tframeinfo::ShowMissing(std::u16string_view line1, std::u16string_view line2) {
  TntLabel1->Top += 20;
  TntLabel1->Caption = std::u16string(line1);
  TntLabel2->Top += 20;
  TntLabel2->Caption = std::u16string(line2);
  for (TControl* label : {TntLabel1, TntLabel2}) label->Width = TextWidth(label->Caption);
  int t = TntLabel1->Top, b = TntLabel2->Top + TntLabel2->Height;
  Image1->Top = t + (b - t - Image1->Height) / 2;
  Visible = true;
}

}  // namespace npc
