#include "npplugin/npsubcls.h"

namespace npc {

using namespace win;

TSubclassedPlugin::~TSubclassedPlugin() {
  try {
    Unsubclass();
  } catch (...) {
  }
}

void TSubclassedPlugin::WindowAttached() {
  HWND window = static_cast<HWND>(Window());
  if (!window || subclassed_) return;
  saved_proc_ = GetWindowProc(window);
  SetWindowProc(window, [this](HWND h, UINT m, WPARAM w, LPARAM l) { return WindowProc(h, m, w, l); });
  subclassed_ = true;
}

void TSubclassedPlugin::WindowDetaching() { Unsubclass(); }

// The saved procedure goes back while the old window is still the stored one.
// (The platform layer paints nothing, so the parent needs no update here.)
void TSubclassedPlugin::Unsubclass() {
  if (!subclassed_) return;
  subclassed_ = false;
  HWND window = static_cast<HWND>(Window());
  if (window && IsWindow(window)) SetWindowProc(window, saved_proc_);
  saved_proc_ = WNDPROC();
}

LRESULT TSubclassedPlugin::WindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  return saved_proc_ ? CallWindowProcW(saved_proc_, hwnd, msg, wparam, lparam)
                     : DefWindowProcW(hwnd, msg, wparam, lparam);
}

}  // namespace npc
