// Test helper: a process of the session with windows of its own.
// peer TAG [PARENT]: a top-level window of class "TPeer" named TAG (and, with
// PARENT, a child "TPeerChild" named TAG-child under that window of another
// process), then a message loop until WM_CLOSE. Its procedure answers:
//   WM_USER      wParam * 2
//   WM_USER + 1  sends WM_USER (wParam) to the window lParam, answers that + 1
//   WM_USER + 2  stalls lParam milliseconds, answers 7
//   WM_USER + 3  whether its child is enabled, as its own table holds it
//   WM_COPYDATA  (cbData << 32) | FNV-1a of the bytes
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/win/text.h"
#include "platform/win/window.h"

using namespace win;

namespace {
HWND g_child = 0;

uint32_t Fnv(const unsigned char* p, size_t n) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}

LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_USER: return static_cast<LRESULT>(w * 2);
    case WM_USER + 1: {
      uintptr_t r = 0;
      if (!SendMessageTimeoutW(static_cast<HWND>(l), WM_USER, w, 0, SMTO_NORMAL, 5000, &r)) return -1;
      return static_cast<LRESULT>(r + 1);
    }
    case WM_USER + 2: Sleep(static_cast<DWORD>(l)); return 7;
    case WM_USER + 3: return IsWindowEnabled(g_child);
    case WM_COPYDATA: {
      auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(l);
      return static_cast<LRESULT>((uint64_t{cds->cbData} << 32) |
                                  Fnv(static_cast<const unsigned char*>(cds->lpData), cds->cbData));
    }
    case WM_CLOSE: PostQuitMessage(0); return 0;
    default: return DefWindowProcW(h, m, w, l);
  }
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || !EnableCrossProcessWindows()) return 2;
  RegisterClassW(u"TPeer", Proc);
  RegisterClassW(u"TPeerChild", nullptr);
  std::u16string tag = Utf8ToWide(argv[1]);
  if (argc > 2) {
    HWND parent = static_cast<HWND>(std::strtoul(argv[2], nullptr, 10));
    g_child = CreateWindowExW(0, u"TPeerChild", tag + u"-child", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5,
                              parent);
    if (!g_child) return 3;
  }
  if (!CreateWindowExW(0, u"TPeer", tag, WS_VISIBLE, 0, 0, 10, 10, 0)) return 4;
  MSG msg;
  while (GetMessageW(&msg, 0, 0, 0)) DispatchMessageW(&msg);
  return 0;
}
