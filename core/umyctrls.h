// Tmyhintwindow: the container's own tooltip, one per process. Callers fill
// Lines, set HotRect and call Show; after the delay the hint appears 25
// pixels below the cursor, kept on the desktop, topmost and not activated.
// The mouse passes through it (WM_NCHITTEST answers HTTRANSPARENT); a press
// that still reaches it hides it, and with the leave check on it hides once
// the cursor is outside HotRect. Main thread only (its timers are window
// timers of its own window).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win/forms.h"
#include "platform/win/window.h"
#include "platform/win/wintypes.h"

namespace cv {

class Tmyhintwindow {
 public:
  // owner: the application window (0 for none).
  explicit Tmyhintwindow(win::HWND owner);
  ~Tmyhintwindow();
  Tmyhintwindow(const Tmyhintwindow&) = delete;
  Tmyhintwindow& operator=(const Tmyhintwindow&) = delete;

  win::HWND Handle() const { return handle_; }
  void Show(const void* anchor, bool check_leave, win::UINT delay_ms);
  void Hide(bool clear_anchor);
  void ActivateHint(win::RECT rect, std::u16string_view hint);

  struct TextLine {
    int x, y;
    std::u16string text;
  };
  // What Paint draws on the info background, line by line.
  std::vector<TextLine> Paint() const;

  std::vector<std::u16string> Lines;
  const void* Anchor = nullptr;
  win::RECT HotRect{};
  bool ShowTimerEnabled() const { return show_timer_; }
  bool LeaveTimerEnabled() const { return leave_timer_; }

 private:
  static constexpr uintptr_t kShowTimer = 1;
  static constexpr uintptr_t kLeaveTimer = 2;
  static constexpr win::UINT kLeaveMs = 500;
  win::LRESULT WndProc(win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l);
  void ShowTick();
  void LeaveTick();

  win::HWND handle_ = 0;
  bool show_timer_ = false;
  bool leave_timer_ = false;
};

// An image control whose mouse entering and leaving raise events after the
// control's own handling; the picture is an index of the toolbar's images.
class TmyImage : public win::TControl {
 public:
  TmyImage(std::u16string_view name, win::TControl* parent) : win::TControl(u"Image", name, parent) {}
  int Picture = -1;
  win::HCURSOR Cursor = 0;
  std::function<void(win::TControl* sender)> OnMouseEnter;
  std::function<void(win::TControl* sender)> OnMouseLeave;
  std::function<void(win::TControl* sender, int x, int y)> OnMouseMove;
  // The mouse over the control, as the system reports it.
  void MouseEnter() {
    if (OnMouseEnter) OnMouseEnter(this);
  }
  void MouseLeave() {
    if (OnMouseLeave) OnMouseLeave(this);
  }
  void MouseMove(int x, int y) {
    if (OnMouseMove) OnMouseMove(this, x, y);
  }
};

}  // namespace cv
