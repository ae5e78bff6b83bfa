#include "core/umyctrls.h"

#include <algorithm>
#include <cstdint>

#include "platform/win/window.h"

using namespace win;

namespace cv {

Tmyhintwindow::Tmyhintwindow(HWND owner) {
  RegisterClassW(u"Tmyhintwindow", nullptr);
  handle_ = CreateWindowExW(WS_EX_TOOLWINDOW, u"Tmyhintwindow", u"", WS_POPUP | WS_BORDER, 0, 0, 0, 0, owner);
  SetWindowProc(handle_, [this](HWND h, UINT m, WPARAM w, LPARAM l) { return WndProc(h, m, w, l); });
  ActivateHint(RECT{0, 0, 0, 0}, u"");  // so that the window exists and is placed
}

Tmyhintwindow::~Tmyhintwindow() {
  if (IsWindow(handle_)) DestroyWindow(handle_);
}

void Tmyhintwindow::Show(const void* anchor, bool check_leave, UINT delay_ms) {
  if (IsWindowVisible(handle_)) Hide(false);
  Anchor = anchor;
  SetTimer(handle_, kShowTimer, delay_ms, nullptr);
  show_timer_ = true;
  if (check_leave) {
    SetTimer(handle_, kLeaveTimer, kLeaveMs, nullptr);
    leave_timer_ = true;
  }
}

void Tmyhintwindow::Hide(bool clear_anchor) {
  ShowWindow(handle_, SW_HIDE);
  KillTimer(handle_, kShowTimer);
  KillTimer(handle_, kLeaveTimer);
  show_timer_ = leave_timer_ = false;
  if (clear_anchor) Anchor = nullptr;
}

void Tmyhintwindow::ShowTick() {
  KillTimer(handle_, kShowTimer);
  show_timer_ = false;
  LONG w = 0;
  for (const auto& line : Lines) w = std::max(w, TextExtent(line).cx);
  LONG h = TextExtent(u"gh").cy;
  POINT c{};
  GetCursorPos(&c);
  // Summed in 64 bits: a cursor near an int's end overflowed the right and
  // the bottom. A rectangle past the end is moved back within an int, its
  // size kept; the hint is kept on the desktop all the same.
  int64_t left = c.x, top = int64_t{c.y} + 25, right = left + w + 10;
  int64_t bottom = int64_t{c.y} + int64_t{h} * static_cast<int64_t>(Lines.size()) + 29;
  int64_t back_x = std::max<int64_t>(0, right - INT32_MAX), back_y = std::max<int64_t>(0, bottom - INT32_MAX);
  auto in_int = [](int64_t v) { return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  ActivateHint(RECT{in_int(left - back_x), in_int(top - back_y), in_int(right - back_x), in_int(bottom - back_y)}, u"");
}

void Tmyhintwindow::ActivateHint(RECT rect, std::u16string_view hint) {
  SetWindowTextW(handle_, hint);
  // Summed in 64 bits and placed within an int: a rectangle reaching an
  // int's ends overflowed its grown bottom, its size and the edge tests.
  int64_t bottom = int64_t{rect.bottom} + 4;
  int64_t width = int64_t{rect.right} - rect.left, height = bottom - rect.top;
  int64_t left = rect.left, top = rect.top;
  // Kept on the desktop: pushed back from the bottom and right edges, never
  // left of its left edge.
  int desk_left = GetSystemMetrics(SM_XVIRTUALSCREEN);
  int desk_width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
  int desk_height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  if (top + height > desk_height) top = desk_height - height;
  if (left + width > desk_width) left = desk_width - width;
  if (left < desk_left) left = desk_left;
  auto in_int = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  SetWindowPos(handle_, HWND_TOPMOST, in_int(left), in_int(top), in_int(width), in_int(height),
               SWP_SHOWWINDOW | SWP_NOACTIVATE);
  RedrawWindow(handle_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

std::vector<Tmyhintwindow::TextLine> Tmyhintwindow::Paint() const {
  std::vector<TextLine> out;
  LONG h = TextExtent(u"gh").cy;
  for (size_t i = 0; i < Lines.size(); ++i)
    out.push_back({2, static_cast<int>(h * static_cast<LONG>(i) + 2), Lines[i]});
  return out;
}

void Tmyhintwindow::LeaveTick() {
  POINT c{};
  GetCursorPos(&c);
  bool inside = c.x >= HotRect.left && c.x < HotRect.right && c.y >= HotRect.top && c.y < HotRect.bottom;
  if (!inside) Hide(true);
}

LRESULT Tmyhintwindow::WndProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_ERASEBKGND: return 1;
    case WM_TIMER:
      if (w == kShowTimer) ShowTick();
      if (w == kLeaveTimer) LeaveTick();
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      Hide(true);
      break;
    default: break;
  }
  return DefWindowProcW(h, m, w, l);
}

}  // namespace cv
