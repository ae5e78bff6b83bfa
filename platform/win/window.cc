#include "platform/win/window.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/win/session.h"
#include "platform/win/text.h"

namespace win {
namespace {

// ---- clock ----------------------------------------------------------------

std::mutex g_clock_mu;
bool g_manual = false;        // guarded by g_clock_mu
DWORD g_manual_now = 0;       // guarded by g_clock_mu

void NotifyAllQueues();

// ---- records ----------------------------------------------------------------

struct Window {
  std::u16string cls;
  std::u16string text;
  HWND parent = 0;  // for WS_CHILD windows
  HWND owner = 0;   // for the others
  DWORD style = 0;
  DWORD ex_style = 0;
  intptr_t user_data = 0;
  WNDPROC proc;
  DWORD thread = 0;
  RECT rect{};
  int repaints = 0;
};

struct SentItem {
  HWND hwnd;
  UINT msg;
  WPARAM wparam;
  LPARAM lparam;
  DWORD sender;
  LRESULT result = 0;
  bool done = false;
  // WM_COPYDATA: the layer's own copy of the block and its bytes.
  COPYDATASTRUCT cds{};
  std::vector<BYTE> payload;
};

struct Queue {
  std::condition_variable cv;
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentItem>> sent;
  bool quit = false;
  int quit_code = 0;
};

struct Timer {
  DWORD due;
  UINT elapse;
  DWORD thread;
  TIMERPROC proc;
};

std::mutex g_mu;
std::map<std::u16string, WNDPROC> g_classes PF_WIN_EARLY;          // guarded by g_mu (upper-case keys)
std::map<HWND, Window> g_windows PF_WIN_EARLY;                     // guarded by g_mu
std::map<DWORD, std::unique_ptr<Queue>> g_queues PF_WIN_EARLY;     // guarded by g_mu
std::map<std::pair<HWND, uintptr_t>, Timer> g_timers PF_WIN_EARLY; // guarded by g_mu
std::map<std::u16string, UINT> g_registered PF_WIN_EARLY;          // guarded by g_mu
HWND g_next_hwnd = 0x10010;                           // guarded by g_mu
HWND g_foreground = 0;                                // guarded by g_mu
HWND g_focus = 0;                                     // guarded by g_mu
bool g_cross_process = false;                         // guarded by g_mu
RECT g_work_area{0, 0, 1024, 768};                    // guarded by g_mu
POINT g_cursor{0, 0};                                 // guarded by g_mu
thread_local BYTE t_keys[256];

std::atomic<DWORD> g_next_thread_id{100};
thread_local DWORD t_thread_id = 0;
thread_local DWORD t_last_error = 0;

Queue& QueueOf(DWORD thread) {  // g_mu held
  auto& q = g_queues[thread];
  if (!q) q = std::make_unique<Queue>();
  return *q;
}

void NotifyAllQueues() {
  std::lock_guard<std::mutex> lock(g_mu);
  for (auto& [id, q] : g_queues) q->cv.notify_all();
}

Window* Find(HWND h) {  // g_mu held
  auto it = g_windows.find(h);
  return it == g_windows.end() ? nullptr : &it->second;
}

// ---- cross-process posts ----------------------------------------------------

struct WireMessage {
  uint32_t hwnd;
  uint32_t msg;
  uint64_t wparam;
  int64_t lparam;
};

std::string SocketPath(pid_t pid) {
  return SessionDir() + "/proc-" + std::to_string(pid) + ".sock";
}
std::string WindowFile(HWND h) { return SessionDir() + "/hwnd-" + std::to_string(h); }

HWND AllocateSessionHandle() {
  std::string path = SessionDir() + "/hwnd-counter";
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return 0;
  ::flock(fd, LOCK_EX);
  uint32_t v = 0;
  if (::pread(fd, &v, sizeof v, 0) != sizeof v || v < 0x20000) v = 0x20000;
  v += 2;
  bool ok = ::pwrite(fd, &v, sizeof v, 0) == sizeof v;
  ::flock(fd, LOCK_UN);
  ::close(fd);
  return ok ? v : 0;
}

bool PostToOtherProcess(HWND h, UINT msg, WPARAM wparam, LPARAM lparam) {
  std::ifstream f(WindowFile(h));
  long pid = 0;
  if (!(f >> pid) || pid <= 0 || pid == getpid() || ::kill(pid, 0) != 0) return false;
  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string path = SocketPath(static_cast<pid_t>(pid));
  if (path.size() >= sizeof addr.sun_path) {
    ::close(fd);
    return false;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  WireMessage m{h, msg, wparam, lparam};
  bool ok = ::sendto(fd, &m, sizeof m, 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr) ==
            static_cast<ssize_t>(sizeof m);
  ::close(fd);
  return ok;
}

// ---- delivery ---------------------------------------------------------------

WNDPROC ProcOf(HWND h) {
  std::lock_guard<std::mutex> lock(g_mu);
  Window* w = Find(h);
  return w ? w->proc : WNDPROC();
}

LRESULT CallProc(HWND h, UINT msg, WPARAM wparam, LPARAM lparam) {
  WNDPROC proc = ProcOf(h);
  if (!proc) return 0;
  return proc(h, msg, wparam, lparam);
}

// Runs the sends queued for this thread; lock is held on entry and exit.
void ServeSent(std::unique_lock<std::mutex>& lock, Queue& q) {
  while (!q.sent.empty()) {
    auto item = q.sent.front();
    q.sent.pop_front();
    lock.unlock();
    LRESULT r = CallProc(item->hwnd, item->msg, item->wparam, item->lparam);
    lock.lock();
    item->result = r;
    item->done = true;
    QueueOf(item->sender).cv.notify_all();
  }
}

// Finds a due timer of this thread, re-arms it and answers its message.
bool TakeDueTimer(DWORD thread, MSG* out) {  // g_mu held
  DWORD now = GetTickCount();
  for (auto& [key, t] : g_timers) {
    if (t.thread != thread) continue;
    if (static_cast<int32_t>(now - t.due) >= 0) {
      t.due = now + t.elapse;
      *out = MSG{key.first, WM_TIMER, key.second, reinterpret_cast<LPARAM>(t.proc), now};
      return true;
    }
  }
  return false;
}

// Milliseconds until the next timer of this thread is due (-1: none).
long NextTimerIn(DWORD thread) {  // g_mu held
  long best = -1;
  DWORD now = GetTickCount();
  for (auto& [key, t] : g_timers) {
    if (t.thread != thread) continue;
    long in = std::max<long>(0, static_cast<int32_t>(t.due - now));
    if (best < 0 || in < best) best = in;
  }
  return best;
}

bool TakeMessage(std::unique_lock<std::mutex>& lock, Queue& q, DWORD thread, MSG* msg,
                 bool remove) {
  ServeSent(lock, q);
  if (!q.posted.empty()) {
    *msg = q.posted.front();
    if (remove) q.posted.pop_front();
    return true;
  }
  if (q.quit) {
    *msg = MSG{0, WM_QUIT, static_cast<WPARAM>(q.quit_code), 0, GetTickCount()};
    if (remove) q.quit = false;
    return true;
  }
  return remove ? TakeDueTimer(thread, msg) : false;
}

LRESULT SendCommon(HWND h, UINT msg, WPARAM wparam, LPARAM lparam, long timeout_ms,
                   bool* delivered) {
  *delivered = false;
  auto item = std::make_shared<SentItem>();
  item->hwnd = h;
  item->msg = msg;
  item->wparam = wparam;
  item->lparam = lparam;
  item->sender = GetCurrentThreadId();
  if (msg == WM_COPYDATA && lparam) {
    // The receiver sees a copy that lives until its procedure returns.
    const auto* src = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
    const BYTE* bytes = static_cast<const BYTE*>(src->lpData);
    if (bytes && src->cbData) item->payload.assign(bytes, bytes + src->cbData);
    item->cds = COPYDATASTRUCT{src->dwData, src->cbData,
                               item->payload.empty() ? nullptr : item->payload.data()};
    item->lparam = reinterpret_cast<LPARAM>(&item->cds);
  }
  std::unique_lock<std::mutex> lock(g_mu);
  Window* w = Find(h);
  if (!w) {
    t_last_error = 1400;  // invalid window handle
    return 0;
  }
  if (w->thread == item->sender) {
    lock.unlock();
    *delivered = true;
    return CallProc(h, msg, wparam, item->lparam);
  }
  Queue& target = QueueOf(w->thread);
  target.sent.push_back(item);
  target.cv.notify_all();
  Queue& own = QueueOf(item->sender);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!item->done) {
    ServeSent(lock, own);
    if (item->done) break;
    if (timeout_ms < 0) {
      own.cv.wait(lock);
    } else if (own.cv.wait_until(lock, deadline) == std::cv_status::timeout && !item->done) {
      // Withdraw it when not yet started; a started one finishes unobserved.
      for (auto it = target.sent.begin(); it != target.sent.end(); ++it)
        if (*it == item) {
          target.sent.erase(it);
          break;
        }
      t_last_error = ERROR_TIMEOUT;
      return 0;
    }
  }
  *delivered = true;
  return item->result;
}

void RemoveWindow(HWND h) {  // g_mu held
  g_windows.erase(h);
  for (auto it = g_timers.begin(); it != g_timers.end();)
    it = it->first.first == h ? g_timers.erase(it) : std::next(it);
  if (g_foreground == h) g_foreground = 0;
  if (g_focus == h) g_focus = 0;
}

}  // namespace

// ---- clock ------------------------------------------------------------------

DWORD GetTickCount() {
  {
    std::lock_guard<std::mutex> lock(g_clock_mu);
    if (g_manual) return g_manual_now;
  }
  using namespace std::chrono;
  return static_cast<DWORD>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void UseManualClock(DWORD start) {
  std::lock_guard<std::mutex> lock(g_clock_mu);
  g_manual = true;
  g_manual_now = start;
}

void UseRealClock() {
  std::lock_guard<std::mutex> lock(g_clock_mu);
  g_manual = false;
}

void AdvanceClock(DWORD ms) {
  {
    std::lock_guard<std::mutex> lock(g_clock_mu);
    g_manual_now += ms;
  }
  NotifyAllQueues();
}

void Sleep(DWORD ms) {
  bool manual;
  {
    std::lock_guard<std::mutex> lock(g_clock_mu);
    manual = g_manual;
  }
  if (manual)
    AdvanceClock(ms);
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

DWORD GetCurrentThreadId() {
  if (!t_thread_id) t_thread_id = g_next_thread_id++;
  return t_thread_id;
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }
DWORD GetLastError() { return t_last_error; }
void SetLastError(DWORD code) { t_last_error = code; }

// ---- classes and windows --------------------------------------------------------

bool RegisterClassW(std::u16string_view class_name, WNDPROC proc) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto key = WideUpper(class_name);
  if (g_classes.count(key)) return false;
  g_classes[key] = proc ? std::move(proc) : WNDPROC(DefWindowProcW);
  return true;
}

HWND CreateWindowExW(DWORD ex_style, std::u16string_view class_name, std::u16string_view text,
                     DWORD style, int x, int y, int width, int height, HWND parent) {
  HWND h = 0;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    auto it = g_classes.find(WideUpper(class_name));
    if (it == g_classes.end()) return 0;
    if (parent && !Find(parent)) return 0;
    if (g_cross_process) {
      h = AllocateSessionHandle();
      if (!h) return 0;
      std::ofstream(WindowFile(h)) << getpid();
    } else {
      h = g_next_hwnd;
      g_next_hwnd += 2;
    }
    Window w;
    w.cls = std::u16string(class_name);
    w.text = std::u16string(text);
    (style & WS_CHILD ? w.parent : w.owner) = parent;
    w.style = style;
    w.ex_style = ex_style;
    w.proc = it->second;
    w.thread = GetCurrentThreadId();
    w.rect = RECT{x, y, x + width, y + height};
    g_windows[h] = std::move(w);
    QueueOf(GetCurrentThreadId());
  }
  if (CallProc(h, WM_CREATE, 0, 0) == -1) {
    DestroyWindow(h);
    return 0;
  }
  return h;
}

BOOL DestroyWindow(HWND h) {
  {
    std::lock_guard<std::mutex> lock(g_mu);
    if (!Find(h)) return FALSE;
  }
  CallProc(h, WM_DESTROY, 0, 0);
  std::vector<HWND> dependants;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    for (auto& [ch, w] : g_windows)
      if (w.parent == h || w.owner == h) dependants.push_back(ch);
  }
  for (HWND c : dependants) DestroyWindow(c);
  bool published;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    RemoveWindow(h);
    published = g_cross_process;
  }
  if (published) ::unlink(WindowFile(h).c_str());
  return TRUE;
}

BOOL IsWindow(HWND h) {
  std::lock_guard<std::mutex> lock(g_mu);
  return Find(h) ? TRUE : FALSE;
}

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_CLOSE) DestroyWindow(hwnd);
  return 0;
}

LRESULT CallWindowProcW(const WNDPROC& proc, HWND hwnd, UINT msg, WPARAM wparam,
                        LPARAM lparam) {
  return proc ? proc(hwnd, msg, wparam, lparam) : DefWindowProcW(hwnd, msg, wparam, lparam);
}

WNDPROC SetWindowProc(HWND hwnd, WNDPROC proc) {
  std::lock_guard<std::mutex> lock(g_mu);
  Window* w = Find(hwnd);
  if (!w) return WNDPROC();
  std::swap(w->proc, proc);
  return proc;
}

WNDPROC GetWindowProc(HWND hwnd) { return ProcOf(hwnd); }

std::u16string GetClassNameW(HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_mu);
  Window* w = Find(hwnd);
  return w ? w->cls : std::u16string();
}

std::u16string GetWindowTextW(HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_mu);
  Window* w = Find(hwnd);
  return w ? w->text : std::u16string();
}

BOOL SetWindowTextW(HWND hwnd, std::u16string_view text) {
  std::lock_guard<std::mutex> lock(g_mu);
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  w->text = std::u16string(text);
  return TRUE;
}

LONG GetWindowLongW(HWND hwnd, int index) {
  return static_cast<LONG>(GetWindowLongPtrW(hwnd, index));
}

LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
  return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, value));
}

intptr_t GetWindowLongPtrW(HWND hwnd, int index) {
  std::lock_guard<std::mutex> lock(g_mu);
  Window* w = Find(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->ex_style);
    case GWLP_USERDATA: return w->user_data;
    default: return 0;
  }
}

intptr_t SetWindowLongPtrW(HWND hwnd, int index, intptr_t value) {
  std::lock_guard<std::mutex> lock(g_mu);
  Window* w = Find(hwnd);
  if (!w) return 0;
  intptr_t old = 0;
  switch (index) {
    case GWL_STYLE:
      old = static_cast<LONG>(w->style);
      w->style = static_cast<DWORD>(value);
      break;
    case GWL_EXSTYLE:
      old = static_cast<LONG>(w->ex_style);
      w->ex_style = static_cast<DWORD>(value);
      break;
    case GWLP_USERDATA:
      old = w->user_data;
      w->user_data = value;
      break;
    default:
      break;
  }
  return old;
}

HWND GetParent(HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_mu);
  Window* w = Find(hwnd);
  if (!w) return 0;
  return w->style & WS_CHILD ? w->parent : w->owner;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
  std::lock_guard<std::mutex> lock(g_mu);
  Window* w = Find(hwnd);
  return w && cmd == GW_OWNER ? w->owner : 0;
}

HWND SetParent(HWND child, HWND parent) {
  std::lock_guard<std::mutex> lock(g_mu);
  Window* w = Find(child);
  if (!w || (parent && !Find(parent))) return 0;
  HWND old = w->parent;
  w->parent = parent;
  if (parent) w->style |= WS_CHILD;
  return old;
}

HWND GetDesktopWindow() { return 0x10000; }

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* process_id) {
  std::lock_guard<std::mutex> lock(g_mu);
  Window* w = Find(hwnd);
  if (!w) return 0;
  if (process_id) *process_id = GetCurrentProcessId();
  return w->thread;
}

BOOL IsWindowVisible(HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_mu);
  for (Window* w = Find(hwnd); w; w = w->parent ? Find(w->parent) : nullptr)
    if (!(w->style & WS_VISIBLE)) return FALSE;
  return Find(hwnd) ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_mu);
  Window* w = Find(hwnd);
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  std::lock_guard<std::mutex> lock(g_mu);
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  BOOL was_disabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
  if (enable)
    w->style &= ~WS_DISABLED;
  else
    w->style |= WS_DISABLED;
  return was_disabled;
}

BOOL ShowWindow(HWND hwnd, int cmd) {
  std::lock_guard<std::mutex> lock(g_mu);
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  BOOL was_visible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
  switch (cmd) {
    case SW_HIDE: w->style &= ~WS_VISIBLE; break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED: w->style |= WS_VISIBLE | WS_MINIMIZE; w->style &= ~WS_MAXIMIZE; break;
    case SW_SHOWMAXIMIZED: w->style |= WS_VISIBLE | WS_MAXIMIZE; w->style &= ~WS_MINIMIZE; break;
    case SW_RESTORE:
    case SW_SHOWNORMAL: w->style |= WS_VISIBLE; w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE); break;
    default: w->style |= WS_VISIBLE; break;
  }
  return was_visible;
}

BOOL IsIconic(HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_mu);
  Window* w = Find(hwnd);
  return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

HWND GetForegroundWindow() {
  std::lock_guard<std::mutex> lock(g_mu);
  return g_foreground;
}

BOOL SetForegroundWindow(HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_mu);
  if (!Find(hwnd)) return FALSE;
  g_foreground = hwnd;
  return TRUE;
}

BOOL BringWindowToTop(HWND hwnd) { return IsWindow(hwnd); }

HWND GetFocus() {
  std::lock_guard<std::mutex> lock(g_mu);
  return g_focus;
}

HWND SetFocus(HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_mu);
  if (hwnd && !Find(hwnd)) return 0;
  HWND old = g_focus;
  g_focus = hwnd;
  return old;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  std::lock_guard<std::mutex> lock(g_mu);
  Window* w = Find(hwnd);
  if (!w || !rect) return FALSE;
  *rect = w->rect;
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  std::lock_guard<std::mutex> lock(g_mu);
  Window* w = Find(hwnd);
  if (!w || !rect) return FALSE;
  *rect = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
  std::lock_guard<std::mutex> lock(g_mu);
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  w->rect = RECT{x, y, x + width, y + height};
  return TRUE;
}

BOOL EnumWindows(const WNDENUMPROC& proc) {
  std::vector<HWND> top;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    for (auto& [h, w] : g_windows)
      if (!(w.style & WS_CHILD)) top.push_back(h);
  }
  for (HWND h : top)
    if (IsWindow(h) && !proc(h)) break;
  return TRUE;
}

BOOL EnumChildWindows(HWND parent, const WNDENUMPROC& proc) {
  std::vector<HWND> order;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    std::function<void(HWND)> walk = [&](HWND p) {
      for (auto& [h, w] : g_windows)
        if ((w.style & WS_CHILD) && w.parent == p) {
          order.push_back(h);
          walk(h);
        }
    };
    walk(parent);
  }
  for (HWND h : order)
    if (IsWindow(h) && !proc(h)) break;
  return TRUE;
}

HWND FindWindowExW(HWND parent, HWND child_after, std::u16string_view class_name,
                   std::u16string_view window_name) {
  std::lock_guard<std::mutex> lock(g_mu);
  bool passed = child_after == 0;
  for (auto& [h, w] : g_windows) {
    bool is_child = (w.style & WS_CHILD) != 0;
    if (parent ? (!is_child || w.parent != parent) : is_child) continue;
    if (!passed) {
      passed = h == child_after;
      continue;
    }
    if (!class_name.empty() && !SameTextW(w.cls, class_name)) continue;
    if (!window_name.empty() && w.text != window_name) continue;
    return h;
  }
  return 0;
}

UINT RegisterWindowMessageW(std::u16string_view name) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto key = WideUpper(name);
  auto it = g_registered.find(key);
  if (it != g_registered.end()) return it->second;
  UINT id = 0xC000 + static_cast<UINT>(g_registered.size());
  g_registered[key] = id;
  return id;
}

// ---- messages ---------------------------------------------------------------------

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (!hwnd) return PostThreadMessageW(GetCurrentThreadId(), msg, wparam, lparam);
  bool cross;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    if (Window* w = Find(hwnd)) {
      Queue& q = QueueOf(w->thread);
      q.posted.push_back(MSG{hwnd, msg, wparam, lparam, GetTickCount()});
      q.cv.notify_all();
      return TRUE;
    }
    cross = g_cross_process;
  }
  if (cross && msg != WM_COPYDATA && PostToOtherProcess(hwnd, msg, wparam, lparam)) return TRUE;
  t_last_error = 1400;
  return FALSE;
}

BOOL PostThreadMessageW(DWORD thread_id, UINT msg, WPARAM wparam, LPARAM lparam) {
  std::lock_guard<std::mutex> lock(g_mu);
  Queue& q = QueueOf(thread_id);
  q.posted.push_back(MSG{0, msg, wparam, lparam, GetTickCount()});
  q.cv.notify_all();
  return TRUE;
}

void PostQuitMessage(int exit_code) {
  std::lock_guard<std::mutex> lock(g_mu);
  Queue& q = QueueOf(GetCurrentThreadId());
  q.quit = true;
  q.quit_code = exit_code;
  q.cv.notify_all();
}

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  bool delivered;
  return SendCommon(hwnd, msg, wparam, lparam, -1, &delivered);
}

LRESULT SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, UINT,
                            UINT timeout_ms, uintptr_t* result) {
  bool delivered;
  LRESULT r = SendCommon(hwnd, msg, wparam, lparam, timeout_ms, &delivered);
  if (!delivered) return 0;
  if (result) *result = static_cast<uintptr_t>(r);
  return 1;
}

BOOL GetMessageW(MSG* msg, HWND, UINT, UINT) {
  DWORD self = GetCurrentThreadId();
  std::unique_lock<std::mutex> lock(g_mu);
  Queue& q = QueueOf(self);
  while (!TakeMessage(lock, q, self, msg, true)) {
    long in = NextTimerIn(self);
    bool manual;
    {
      std::lock_guard<std::mutex> clock(g_clock_mu);
      manual = g_manual;
    }
    if (in < 0 || manual)
      q.cv.wait(lock);
    else
      q.cv.wait_for(lock, std::chrono::milliseconds(in));
  }
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageW(MSG* msg, HWND, UINT, UINT, UINT remove) {
  DWORD self = GetCurrentThreadId();
  std::unique_lock<std::mutex> lock(g_mu);
  Queue& q = QueueOf(self);
  return TakeMessage(lock, q, self, msg, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg || !msg->hwnd) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  return CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

int PumpPendingMessages() {
  int n = 0;
  MSG m;
  while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    DispatchMessageW(&m);
    ++n;
  }
  return n;
}

uintptr_t SetTimer(HWND hwnd, uintptr_t id, UINT elapse_ms, TIMERPROC proc) {
  std::lock_guard<std::mutex> lock(g_mu);
  Window* w = Find(hwnd);
  if (!w) return 0;
  UINT elapse = elapse_ms < 10 ? 10 : elapse_ms;  // the system's floor
  g_timers[{hwnd, id}] = Timer{GetTickCount() + elapse, elapse, w->thread, proc};
  QueueOf(w->thread).cv.notify_all();
  return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, uintptr_t id) {
  std::lock_guard<std::mutex> lock(g_mu);
  return g_timers.erase({hwnd, id}) ? TRUE : FALSE;
}

bool EnableCrossProcessWindows() {
  {
    std::lock_guard<std::mutex> lock(g_mu);
    if (g_cross_process) return true;
  }
  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string path = SocketPath(getpid());
  if (path.size() >= sizeof addr.sun_path) {
    ::close(fd);
    return false;
  }
  ::unlink(path.c_str());
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return false;
  }
  // The receiver lives as long as the process; it only turns datagrams into
  // posts to this process's own windows.
  std::thread([fd] {
    WireMessage m;
    for (;;) {
      ssize_t n = ::recv(fd, &m, sizeof m, 0);
      if (n == static_cast<ssize_t>(sizeof m)) {
        std::lock_guard<std::mutex> lock(g_mu);
        if (Window* w = Find(m.hwnd)) {
          Queue& q = QueueOf(w->thread);
          q.posted.push_back(MSG{m.hwnd, m.msg, static_cast<WPARAM>(m.wparam),
                                 static_cast<LPARAM>(m.lparam), GetTickCount()});
          q.cv.notify_all();
        }
      } else if (n < 0 && errno != EINTR) {
        break;
      }
    }
  }).detach();
  std::lock_guard<std::mutex> lock(g_mu);
  g_cross_process = true;
  return true;
}

// ---- screen, cursor and keyboard ---------------------------------------------------

BOOL SystemParametersInfoW(UINT action, UINT, void* data, UINT) {
  if (action != SPI_GETWORKAREA || !data) return FALSE;
  std::lock_guard<std::mutex> lock(g_mu);
  *static_cast<RECT*>(data) = g_work_area;
  return TRUE;
}

void SetWorkArea(const RECT& area) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_work_area = area;
}

BOOL GetCursorPos(POINT* point) {
  if (!point) return FALSE;
  std::lock_guard<std::mutex> lock(g_mu);
  *point = g_cursor;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_cursor = POINT{x, y};
  return TRUE;
}

namespace {
bool Holds(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}
}  // namespace

HWND WindowFromPoint(POINT point) {
  std::lock_guard<std::mutex> lock(g_mu);
  HWND found = 0;
  for (auto& [h, w] : g_windows)
    if (!(w.style & WS_CHILD) && (w.style & WS_VISIBLE) && Holds(w.rect, point)) found = h;
  return found;
}

HWND ChildWindowFromPoint(HWND parent, POINT point) {
  std::lock_guard<std::mutex> lock(g_mu);
  Window* p = Find(parent);
  if (!p) return 0;
  RECT client{0, 0, p->rect.right - p->rect.left, p->rect.bottom - p->rect.top};
  if (!Holds(client, point)) return 0;
  HWND found = parent;
  for (auto& [h, w] : g_windows)
    if ((w.style & WS_CHILD) && w.parent == parent && (w.style & WS_VISIBLE) && Holds(w.rect, point))
      found = h;
  return found;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
  if (!point) return FALSE;
  std::lock_guard<std::mutex> lock(g_mu);
  // Child rectangles are kept relative to their parent's client area.
  for (Window* w = Find(hwnd); w; w = (w->style & WS_CHILD) ? Find(w->parent) : nullptr) {
    point->x -= w->rect.left;
    point->y -= w->rect.top;
  }
  return Find(hwnd) ? TRUE : FALSE;
}

BOOL GetKeyboardState(BYTE* state) {
  if (!state) return FALSE;
  std::memcpy(state, t_keys, 256);
  return TRUE;
}

BOOL SetKeyboardState(const BYTE* state) {
  if (!state) return FALSE;
  std::memcpy(t_keys, state, 256);
  return TRUE;
}

UINT MapVirtualKeyW(UINT code, UINT map_type) {
  if (map_type != MAPVK_VK_TO_VSC) return 0;
  static const BYTE kLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                    0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                    0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  if (code >= 'A' && code <= 'Z') return kLetters[code - 'A'];
  if (code >= '1' && code <= '9') return 0x02 + (code - '1');
  if (code == '0') return 0x0B;
  if (code >= 0x70 && code <= 0x79) return 0x3B + (code - 0x70);  // F1..F10
  switch (code) {
    case 0x7A: return 0x57;  // F11
    case 0x7B: return 0x58;  // F12
    case 0x08: return 0x0E;
    case 0x09: return 0x0F;
    case 0x0D: return 0x1C;
    case 0x10: return 0x2A;
    case 0x11: return 0x1D;
    case 0x12: return 0x38;
    case 0x1B: return 0x01;
    case 0x20: return 0x39;
    case 0x21: return 0x49;
    case 0x22: return 0x51;
    case 0x23: return 0x4F;
    case 0x24: return 0x47;
    case 0x25: return 0x4B;
    case 0x26: return 0x48;
    case 0x27: return 0x4D;
    case 0x28: return 0x50;
    case 0x2D: return 0x52;
    case 0x2E: return 0x53;
    default: return 0;
  }
}

BOOL RedrawWindow(HWND hwnd, const RECT*, void*, UINT flags) {
  std::lock_guard<std::mutex> lock(g_mu);
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  ++w->repaints;
  if (flags & RDW_ALLCHILDREN) {
    std::function<void(HWND)> walk = [&](HWND p) {
      for (auto& [h, c] : g_windows)
        if ((c.style & WS_CHILD) && c.parent == p) {
          ++c.repaints;
          walk(h);
        }
    };
    walk(hwnd);
  }
  return TRUE;
}

int GetRepaintCount(HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_mu);
  Window* w = Find(hwnd);
  return w ? w->repaints : 0;
}

}  // namespace win
