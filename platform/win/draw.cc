/*
 * Keeps one list of drawing operations per window in a map guarded by g_mu. The TCanvas methods
 * build an operation from their arguments and the canvas settings of that moment, so changing a
 * colour or style later does not alter what is already recorded. Add appends the operation,
 * DrawList hands out a copy and ClearDrawList drops the window's entry.
 */
#include "platform/win/draw.h"

#include <map>
#include <mutex>

#include "platform/win/window.h"

namespace win {
namespace {

std::mutex g_mu;
std::map<HWND, std::vector<TDrawOp>>& Lists() {
  static auto* lists = new std::map<HWND, std::vector<TDrawOp>>;  // outlives static destruction
  return *lists;
}

void Add(HWND window, TDrawOp op) {
  std::lock_guard<std::mutex> lock(g_mu);
  Lists()[window].push_back(std::move(op));
}

}  // namespace

void TCanvas::FillRect(const RECT& rect) {
  TDrawOp op;
  op.kind = TDrawOp::kFill;
  op.rect = rect;
  op.color = BrushColor;
  Add(window_, op);
}

void TCanvas::TextOut(int x, int y, std::u16string_view text) {
  TDrawOp op;
  op.kind = TDrawOp::kText;
  op.x = x;
  op.y = y;
  op.text = std::u16string(text);
  op.color = FontColor;
  op.bold = Bold;
  op.italic = Italic;
  Add(window_, op);
}

void TCanvas::Draw(int x, int y, int image) {
  TDrawOp op;
  op.kind = TDrawOp::kImage;
  op.x = x;
  op.y = y;
  op.image = image;
  Add(window_, op);
}

LONG TCanvas::TextWidth(std::u16string_view text) { return TextExtent(text).cx; }

void ClearDrawList(HWND window) {
  std::lock_guard<std::mutex> lock(g_mu);
  Lists().erase(window);
}

std::vector<TDrawOp> DrawList(HWND window) {
  std::lock_guard<std::mutex> lock(g_mu);
  // Uses find because operator[] would add an empty entry for a window that never painted.
  auto it = Lists().find(window);
  return it == Lists().end() ? std::vector<TDrawOp>{} : it->second;
}

}  // namespace win
