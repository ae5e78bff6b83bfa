// stand-in: implements what our callers use, no more.
// Owner drawing as a draw list: nothing reaches a screen, so what a control
// paints on its window is kept as a list of operations (filled rectangles,
// texts at a point with colour and style, images of an image list at a
// point), newest last, for tests to read. A control starts its list anew
// each time it paints. Texts are measured by the layer's fixed advance.
// Thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/win/wintypes.h"

namespace win {

struct TDrawOp {
  enum Kind { kFill, kText, kImage } kind = kFill;
  int x = 0, y = 0;
  RECT rect{};  // kFill
  std::u16string text;
  COLORREF color = 0;
  bool bold = false, italic = false;
  int image = -1;  // kImage: the index in its list
};

// A drawing surface on a window: each call adds one operation to the
// window's list with the canvas's current colours and font style.
class TCanvas {
 public:
  explicit TCanvas(HWND window) : window_(window) {}
  COLORREF BrushColor = 0;
  COLORREF FontColor = 0;
  bool Bold = false, Italic = false;
  void FillRect(const RECT& rect);
  void TextOut(int x, int y, std::u16string_view text);
  void Draw(int x, int y, int image);
  static LONG TextWidth(std::u16string_view text);

 private:
  HWND window_;
};

void ClearDrawList(HWND window);
std::vector<TDrawOp> DrawList(HWND window);

}  // namespace win
