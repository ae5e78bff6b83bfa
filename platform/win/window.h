// stand-in: implements what our callers use, no more.
// Windows and messages: window records (class, text, parent or owner, styles,
// a replaceable window procedure, a rectangle), one message queue per thread,
// PostMessage/SendMessage/SendMessageTimeout (a send to a window of the
// calling thread calls its procedure directly; a send to another thread waits
// and meanwhile serves sends addressed to the caller's own threads, unless
// SMTO_BLOCK), WM_COPYDATA whose payload the layer copies before delivery
// (at most 16 MiB; larger fails whole), window timers and a clock that tests
// can drive by hand. Window procedures always run on the thread that created
// the window and never under the layer's lock.
// After EnableCrossProcessWindows the process takes part in the session's
// window table (the pf_win_broker program): its new windows get session-wide
// handles, and every call here also reaches windows of other processes of the
// session (class, text, styles, parents, enumeration, posts, sends with
// answers and time-outs). A process that ends loses its windows at once;
// sends waiting on it fail.
#pragma once

#include <string>
#include <string_view>

#include "platform/win/wintypes.h"

namespace win {

// ---- clock ----------------------------------------------------------------
// Milliseconds since an arbitrary start. Under the manual clock time moves
// only through AdvanceClock (and Sleep, which advances it instead of waiting).
DWORD GetTickCount();
void UseManualClock(DWORD start = 1000);
void UseRealClock();
void AdvanceClock(DWORD ms);
void Sleep(DWORD ms);

DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
DWORD GetLastError();
void SetLastError(DWORD code);

// ---- classes and windows --------------------------------------------------
bool RegisterClassW(std::u16string_view class_name, WNDPROC proc);
// Fails while a window of the class exists. A library registers its classes
// with procedures of its own code, so it unregisters them before it unloads.
BOOL UnregisterClassW(std::u16string_view class_name);
// parent is the parent window for WS_CHILD, else the owner. Answers 0 for an
// unknown class or when WM_CREATE answers -1.
HWND CreateWindowExW(DWORD ex_style, std::u16string_view class_name,
                     std::u16string_view text, DWORD style, int x, int y, int width,
                     int height, HWND parent);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT CallWindowProcW(const WNDPROC& proc, HWND hwnd, UINT msg, WPARAM wparam,
                        LPARAM lparam);
// Replaces the window procedure and answers the previous one (empty when the
// window does not exist).
WNDPROC SetWindowProc(HWND hwnd, WNDPROC proc);
WNDPROC GetWindowProc(HWND hwnd);

std::u16string GetClassNameW(HWND hwnd);
std::u16string GetWindowTextW(HWND hwnd);
BOOL SetWindowTextW(HWND hwnd, std::u16string_view text);
LONG GetWindowLongW(HWND hwnd, int index);
LONG SetWindowLongW(HWND hwnd, int index, LONG value);
intptr_t GetWindowLongPtrW(HWND hwnd, int index);
intptr_t SetWindowLongPtrW(HWND hwnd, int index, intptr_t value);

constexpr UINT GW_OWNER = 4;
HWND GetParent(HWND hwnd);
HWND GetWindow(HWND hwnd, UINT cmd);
HWND SetParent(HWND child, HWND parent);
HWND GetDesktopWindow();
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* process_id);

BOOL IsWindowVisible(HWND hwnd);
BOOL IsWindowEnabled(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL ShowWindow(HWND hwnd, int cmd);
BOOL IsIconic(HWND hwnd);
HWND GetForegroundWindow();
// Also makes the window's top-level window its thread's active window.
BOOL SetForegroundWindow(HWND hwnd);
// The calling thread's active top-level window (0 when none or gone), as
// SetActiveWindow or SetForegroundWindow last made it; windows of this
// process only. SetActiveWindow takes a window of the calling thread and
// answers the one active before (0 for another thread's window).
HWND GetActiveWindow();
HWND SetActiveWindow(HWND hwnd);
// Input (keyboard state, focus) is not shared between threads here: answers
// TRUE for two distinct nonzero thread ids and changes nothing.
BOOL AttachThreadInput(DWORD attach, DWORD attach_to, BOOL do_attach);
BOOL BringWindowToTop(HWND hwnd);
HWND GetFocus();
// The window holding the mouse capture (one per process here; mouse input is
// not redirected to it): 0 when none or after ReleaseCapture.
HWND GetCapture();
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
// WM_KILLFOCUS and WM_SETFOCUS go to the windows losing and taking the
// focus when they belong to the calling thread.
HWND SetFocus(HWND hwnd);
BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);

// Z order is kept only as the topmost mark (WS_EX_TOPMOST); activation is
// not modelled, so SWP_NOACTIVATE changes nothing.
constexpr HWND HWND_TOP = 0;
constexpr HWND HWND_TOPMOST = 0xFFFFFFFFu;
constexpr HWND HWND_NOTOPMOST = 0xFFFFFFFEu;
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int width, int height, UINT flags);

// Top-level windows (no parent) of this process in creation order; the
// callback answers false to stop.
using WNDENUMPROC = std::function<bool(HWND)>;
BOOL EnumWindows(const WNDENUMPROC& proc);
// Every descendant of parent, depth first.
BOOL EnumChildWindows(HWND parent, const WNDENUMPROC& proc);
// Direct children of parent (0: top-level windows) after child_after, of the
// class and with the text given (empty: any).
HWND FindWindowExW(HWND parent, HWND child_after, std::u16string_view class_name,
                   std::u16string_view window_name);
UINT RegisterWindowMessageW(std::u16string_view name);

// A text dump of the window tree under root (root included), one window a
// line, children indented by two blanks in creation order: class, text in
// quotes, the state words that differ from a plain shown window ("hidden",
// "disabled", "topmost", "maximised", "minimised"), the rectangle, and
// "(other process)" for a window that is not this process's. Nothing that
// changes from run to run (handles, ids) appears. Depth stops at 32.
std::string DumpWindowTree(HWND root);

// ---- messages -------------------------------------------------------------
BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
BOOL PostThreadMessageW(DWORD thread_id, UINT msg, WPARAM wparam, LPARAM lparam);
void PostQuitMessage(int exit_code);
LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
// Answers nonzero when delivered within timeout_ms; the procedure's answer
// goes to *result.
LRESULT SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, UINT flags,
                            UINT timeout_ms, uintptr_t* result);
// Waits for a message of the calling thread (posted or a due timer); answers
// 0 on WM_QUIT.
BOOL GetMessageW(MSG* msg, HWND hwnd, UINT min, UINT max);
BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT min, UINT max, UINT remove);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageW(const MSG* msg);
// Serves everything queued for the calling thread now (sends, posts, due
// timers) and answers how many messages it dispatched.
int PumpPendingMessages();

using TIMERPROC = void (*)(HWND, UINT, uintptr_t, DWORD);
uintptr_t SetTimer(HWND hwnd, uintptr_t id, UINT elapse_ms, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, uintptr_t id);

// A message to HWND_BROADCAST goes to every top-level window of the session
// (each send with its own time-out; SendMessageTimeoutW answers nonzero when
// every window answered).
constexpr HWND HWND_BROADCAST = 0xFFFF;
constexpr UINT WM_WININICHANGE = 0x001A;

// Joins the session's window table (starting its broker when none runs);
// false when the session folder is not private to the user or the broker
// cannot be reached. Windows made before the call stay private.
bool EnableCrossProcessWindows();

}  // namespace win

namespace win {

// ---- screen, cursor and keyboard ---------------------------------------------------
constexpr UINT SPI_GETWORKAREA = 0x0030;
constexpr UINT SPI_GETFOREGROUNDLOCKTIMEOUT = 0x2000;
constexpr UINT SPI_SETFOREGROUNDLOCKTIMEOUT = 0x2001;
constexpr UINT SPIF_SENDCHANGE = 0x0002;
// The work area (0,0-1024,768 unless a test sets one) and the foreground lock
// time-out in ms (200000 until set; GET reads a DWORD at data, SET takes the
// value as data cast to a pointer). Nothing else.
BOOL SystemParametersInfoW(UINT action, UINT param, void* data, UINT flags);
void SetWorkArea(const RECT& area);
BOOL GetCursorPos(POINT* point);
// The cursor shape of the process, as a handle: 0 (the arrow) until set.
// Only the handle is kept; nothing is drawn.
using HCURSOR = uintptr_t;
constexpr HCURSOR kSystemHandCursor = 65581;  // the handle of the system's hand pointer
HCURSOR GetCursor();
HCURSOR SetCursor(HCURSOR cursor);
BOOL SetCursorPos(int x, int y);
// The last-created visible top-level window of this process whose rectangle
// holds the point, passing over windows of the calling thread that answer
// WM_NCHITTEST with HTTRANSPARENT (the mouse acts on what lies below them).
HWND WindowFromPoint(POINT point);

// The desktop (all screens); 0,0-1024,768 unless a test sets one.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXHTHUMB = 10;  // a scroll bar thumb's width: 16
constexpr int SM_CXVSCROLL = 2;  // scroll bar widths: 17
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CXEDGE = 45;  // 3-D border widths: 2
constexpr int SM_CYEDGE = 46;
constexpr int SM_XVIRTUALSCREEN = 76;
constexpr int SM_YVIRTUALSCREEN = 77;
constexpr int SM_CXVIRTUALSCREEN = 78;
constexpr int SM_CYVIRTUALSCREEN = 79;
int GetSystemMetrics(int index);
void SetDesktopRect(const RECT& desktop);

// Text size in the forms' font. Nothing is drawn, so every character
// advances by the same width and a line has one height.
constexpr LONG kCharAdvance = 7;
constexpr LONG kLineHeight = 13;
SIZE TextExtent(std::u16string_view text);
// The visible direct child of parent at a point in parent's client
// coordinates, else parent itself (0 when the point is outside parent).
HWND ChildWindowFromPoint(HWND parent, POINT point);
BOOL ScreenToClient(HWND hwnd, POINT* point);

// The calling thread's keyboard state (256 bytes, bit 7 = down).
BOOL GetKeyboardState(BYTE* state);
BOOL SetKeyboardState(const BYTE* state);
constexpr UINT MAPVK_VK_TO_VSC = 0;
// Scan codes of the keys the callers use (letters, digits, function,
// editing and modifier keys); 0 for others.
UINT MapVirtualKeyW(UINT code, UINT map_type);

}  // namespace win

namespace win {

// Repainting: nothing is drawn here; each window counts the repaints asked
// of it (RDW_ALLCHILDREN passes one to every descendant) so that callers'
// tests can see them.
constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_UPDATENOW = 0x0100;
constexpr UINT RDW_FRAME = 0x0400;
BOOL RedrawWindow(HWND hwnd, const RECT* rect, void* region, UINT flags);
int GetRepaintCount(HWND hwnd);

}  // namespace win

namespace win {

// ---- thread hooks ---------------------------------------------------------------
// Hooks of one thread (thread_id nonzero; hooks of every thread need a
// library of their own and are refused). The newest hook of a kind is called
// first; CallNextHookEx passes on to the next older one. Hooks run on the
// hooked thread, outside the layer's lock:
// - WH_CALLWNDPROC before a procedure receives a sent message (lParam: a
//   CWPSTRUCT; wParam nonzero when the calling thread sent it);
// - WH_MOUSE when a mouse message is about to be taken from the queue
//   (wParam: the message; lParam: a MOUSEHOOKSTRUCT); a nonzero answer
//   discards it (code HC_NOREMOVE for a message only peeked, whose answer
//   counts for nothing);
// - WH_GETMESSAGE for every message taken (wParam: PM_REMOVE or
//   PM_NOREMOVE; lParam: the MSG, which the hook may change).
using HHOOK = uintptr_t;
using HOOKPROC = std::function<LRESULT(int code, WPARAM wparam, LPARAM lparam)>;
constexpr int WH_GETMESSAGE = 3;
constexpr int WH_CALLWNDPROC = 4;
constexpr int WH_MOUSE = 7;
constexpr int HC_ACTION = 0;
constexpr int HC_NOREMOVE = 3;
struct CWPSTRUCT {
  LPARAM lParam;
  WPARAM wParam;
  UINT message;
  HWND hwnd;
};
struct MOUSEHOOKSTRUCT {
  POINT pt;
  HWND hwnd;
  UINT wHitTestCode;
  uintptr_t dwExtraInfo;
};
HHOOK SetWindowsHookExW(int id, HOOKPROC proc, HANDLE module, DWORD thread_id);
BOOL UnhookWindowsHookEx(HHOOK hook);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wparam, LPARAM lparam);

// ---- input -----------------------------------------------------------------------
// Synthesised input enters the queue of the window it is meant for, as the
// system's input would: mouse buttons and the wheel go to the deepest visible
// window under the cursor (button messages with client coordinates, the
// wheel with screen coordinates), keys to the focused window (else the
// foreground window). The thread's key state (GetKeyState) follows the key
// and button messages it takes from its queue; GetAsyncKeyState follows the
// synthesised input at once.
constexpr DWORD MOUSEEVENTF_MOVE = 0x0001;
constexpr DWORD MOUSEEVENTF_LEFTDOWN = 0x0002;
constexpr DWORD MOUSEEVENTF_LEFTUP = 0x0004;
constexpr DWORD MOUSEEVENTF_RIGHTDOWN = 0x0008;
constexpr DWORD MOUSEEVENTF_RIGHTUP = 0x0010;
constexpr DWORD MOUSEEVENTF_MIDDLEDOWN = 0x0020;
constexpr DWORD MOUSEEVENTF_MIDDLEUP = 0x0040;
constexpr DWORD MOUSEEVENTF_WHEEL = 0x0800;
constexpr DWORD MOUSEEVENTF_ABSOLUTE = 0x8000;
constexpr DWORD KEYEVENTF_KEYUP = 0x0002;
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;
constexpr int WHEEL_DELTA = 120;
constexpr BYTE VK_LBUTTON = 0x01;
constexpr BYTE VK_RBUTTON = 0x02;
constexpr BYTE VK_MBUTTON = 0x04;
constexpr BYTE VK_BACK = 0x08;
constexpr BYTE VK_TAB = 0x09;
constexpr BYTE VK_RETURN = 0x0D;
constexpr BYTE VK_SHIFT = 0x10;
constexpr BYTE VK_CONTROL = 0x11;
constexpr BYTE VK_MENU = 0x12;
constexpr BYTE VK_SPACE = 0x20;
constexpr BYTE VK_LEFT = 0x25;
constexpr BYTE VK_UP = 0x26;
constexpr BYTE VK_RIGHT = 0x27;
constexpr BYTE VK_DOWN = 0x28;
constexpr BYTE VK_DELETE = 0x2E;
constexpr BYTE VK_NUMPAD0 = 0x60;
constexpr BYTE VK_F1 = 0x70;
constexpr BYTE VK_F10 = 0x79;
void mouse_event(DWORD flags, DWORD dx, DWORD dy, DWORD data, uintptr_t extra_info);
void keybd_event(BYTE vk, BYTE scan, DWORD flags, uintptr_t extra_info);
// Bit 15 set while down (bit 0: toggled) in the calling thread's key state.
int16_t GetKeyState(int vk);
int16_t GetAsyncKeyState(int vk);
// The deepest visible window under a screen point (0 for none).
HWND DeepWindowFromPoint(POINT point);

}  // namespace win
