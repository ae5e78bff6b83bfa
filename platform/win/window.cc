#include "platform/win/window.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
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
#include "platform/win/wire.h"

extern char** environ;

namespace win {
namespace {

// A window's far edge, summed wide and held to int: a size at the end of its
// type (a stored window width) overflowed the sum. The edges so held never
// lie further apart than the size, so right - left stays an int too.
LONG FarEdge(int at, int size) {
  return static_cast<LONG>(std::clamp<int64_t>(int64_t{at} + size, INT32_MIN, INT32_MAX));
}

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
  bool published = false;  // in the session's window table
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
  uint64_t route = 0;     // a send from another process: the broker's route id
  bool destroy = false;   // an order to destroy hwnd on its own thread
  bool failed = false;    // a send to another process that did not arrive
};

struct Queue {
  Queue();
  std::condition_variable cv;
  DWORD last_pump;       // when the thread last looked for messages
  int waiting = 0;       // inside a wait that serves sends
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
std::map<DWORD, HWND> g_active PF_WIN_EARLY;          // guarded by g_mu: per thread
HWND g_focus = 0;                                     // guarded by g_mu
HWND g_capture = 0;                                   // guarded by g_mu
bool g_cross_process = false;                         // guarded by g_mu
RECT g_work_area{0, 0, 1024, 768};                    // guarded by g_mu
DWORD g_foreground_lock_timeout = 200000;             // guarded by g_mu
RECT g_desktop{0, 0, 1024, 768};                      // guarded by g_mu
POINT g_cursor{0, 0};                                 // guarded by g_mu
thread_local BYTE t_keys[256];

std::atomic<DWORD> g_next_thread_id{100};
thread_local DWORD t_thread_id = 0;
thread_local DWORD t_last_error = 0;

Queue::Queue() : last_pump(GetTickCount()) {}

// A thread is hung when it has not looked for messages for this long (the
// system's five seconds unless PF_WIN_HUNG_MS says otherwise).
DWORD HungMs() {
  static const DWORD ms = [] {
    const char* e = std::getenv("PF_WIN_HUNG_MS");
    long v = e ? std::strtol(e, nullptr, 10) : 0;
    return v > 0 ? static_cast<DWORD>(v) : DWORD{5000};
  }();
  return ms;
}

bool IsHung(const Queue& q) {  // g_mu held
  return q.waiting == 0 && GetTickCount() - q.last_pump > HungMs();
}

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

// ---- the session broker --------------------------------------------------------
// Windows of processes that enabled cross-process windows are published in
// the broker's table. Requests that the broker answers at once wait on
// g_bro_cv; a send to another process waits like a local send (serving the
// thread's own incoming sends), its answer arriving as a kResult.

std::mutex g_bro_mu;
std::condition_variable g_bro_cv;
int g_bro_fd = -1;                                                 // set once, then fixed
bool g_bro_lost = false;                                           // guarded by g_bro_mu
std::map<uint64_t, std::string> g_replies PF_WIN_EARLY;            // guarded by g_bro_mu
std::atomic<uint64_t> g_next_seq{1};
std::mutex g_bro_write_mu;
std::map<uint64_t, std::shared_ptr<SentItem>> g_remote_sends PF_WIN_EARLY;  // guarded by g_mu


bool BrokerWrite(const std::string& frame) {
  std::lock_guard<std::mutex> lock(g_bro_write_mu);
  return g_bro_fd >= 0 && wire::WriteAll(g_bro_fd, frame);
}

// Sends a request and waits for its answer's body (false when the broker is
// gone or silent for 5 s).
bool BrokerAsk(uint16_t type, const wire::Writer& w, std::string* answer) {
  uint64_t seq = g_next_seq++;
  if (!BrokerWrite(w.Frame(type, seq))) return false;
  std::unique_lock<std::mutex> lock(g_bro_mu);
  bool got = g_bro_cv.wait_for(lock, std::chrono::seconds(5),
                               [&] { return g_bro_lost || g_replies.count(seq); });
  if (!got || !g_replies.count(seq)) return false;
  *answer = std::move(g_replies[seq]);
  g_replies.erase(seq);
  return true;
}

bool RemoteRecord(HWND h, wire::Record* rec) {
  std::string body;
  if (!BrokerAsk(wire::kQuery, wire::Writer().U32(h), &body)) return false;
  wire::Reader r(body);
  uint32_t found = 0;
  return r.U32(&found) && found && r.Rec(rec);
}

std::vector<HWND> RemoteList(uint32_t kind, HWND parent) {
  std::string body;
  std::vector<HWND> out;
  if (!BrokerAsk(wire::kList, wire::Writer().U32(kind).U32(parent), &body)) return out;
  wire::Reader r(body);
  uint32_t n = 0;
  if (!r.U32(&n) || n > body.size() / 4) return out;
  out.resize(n);
  for (auto& h : out) r.U32(&h);
  return out;
}

void BrokerSet(HWND h, uint32_t op, uint32_t a, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0,
               std::u16string_view text = {}) {
  BrokerWrite(wire::Writer().U32(h).U32(op).U32(a).U32(b).U32(c).U32(d).Wide(text).Frame(
      wire::kSet, 0));
}

void PublishRect(HWND h, const RECT& r) {
  BrokerSet(h, wire::kSetRect, static_cast<uint32_t>(r.left), static_cast<uint32_t>(r.top),
            static_cast<uint32_t>(r.right), static_cast<uint32_t>(r.bottom));
}

bool CrossProcess() {
  std::lock_guard<std::mutex> lock(g_mu);
  return g_cross_process;
}

// A window of another process (not in this process's table) in the broker's.
bool Remote(HWND h, wire::Record* rec) {
  {
    std::lock_guard<std::mutex> lock(g_mu);
    if (!g_cross_process || Find(h)) return false;
  }
  return RemoteRecord(h, rec);
}

void ApplySet(wire::Reader& r) {  // a change another process made to our window
  uint32_t h, op, a, b, c, d;
  std::u16string text;
  if (!(r.U32(&h) && r.U32(&op) && r.U32(&a) && r.U32(&b) && r.U32(&c) && r.U32(&d) &&
        r.Wide(&text)))
    return;
  std::lock_guard<std::mutex> lock(g_mu);
  Window* w = Find(h);
  if (!w) return;
  switch (op) {
    case wire::kSetText: w->text = text; break;
    case wire::kSetStyle: w->style = (w->style | a) & ~b; break;
    case wire::kSetExStyle: w->ex_style = (w->ex_style | a) & ~b; break;
    case wire::kSetParent: w->parent = a; break;
    case wire::kSetOwner: w->owner = a; break;
    case wire::kSetRect:
      w->rect = RECT{static_cast<LONG>(a), static_cast<LONG>(b), static_cast<LONG>(c),
                     static_cast<LONG>(d)};
      break;
    default: break;
  }
}

void DeliverSend(uint64_t route, wire::Reader& r) {
  uint32_t h, msg, flags, has_block;
  uint64_t wparam, lparam, dw;
  std::string bytes;
  bool ok = r.U32(&h) && r.U32(&msg) && r.U64(&wparam) && r.U64(&lparam) && r.U32(&flags) &&
            r.U32(&has_block) && r.U64(&dw) && r.Bytes(&bytes);
  auto item = std::make_shared<SentItem>();
  {
    std::lock_guard<std::mutex> lock(g_mu);
    Window* w = ok ? Find(h) : nullptr;
    if (w && !((flags & SMTO_ABORTIFHUNG) && IsHung(QueueOf(w->thread)))) {
      item->hwnd = h;
      item->msg = msg;
      item->wparam = static_cast<WPARAM>(wparam);
      item->lparam = static_cast<LPARAM>(lparam);
      item->sender = 0;
      item->route = route;
      if (has_block) {
        item->payload.assign(bytes.begin(), bytes.end());
        item->cds = COPYDATASTRUCT{static_cast<uintptr_t>(dw), static_cast<DWORD>(bytes.size()),
                                   item->payload.empty() ? nullptr : item->payload.data()};
        item->lparam = reinterpret_cast<LPARAM>(&item->cds);
      }
      Queue& q = QueueOf(w->thread);
      q.sent.push_back(item);
      q.cv.notify_all();
      return;
    }
  }
  BrokerWrite(wire::Writer().U32(0).U64(0).Frame(wire::kSendDone, route));
}

void OrderDestroy(HWND h) {
  std::lock_guard<std::mutex> lock(g_mu);
  Window* w = Find(h);
  if (!w) return;
  auto item = std::make_shared<SentItem>();
  item->hwnd = h;
  item->destroy = true;
  Queue& q = QueueOf(w->thread);
  q.sent.push_back(item);
  q.cv.notify_all();
}

void BrokerReceiver(int fd) {
  wire::Header h;
  std::string body;
  while (wire::ReadFrame(fd, &h, &body)) {
    wire::Reader r(body);
    switch (h.type) {
      case wire::kHandle:
      case wire::kRecord:
      case wire::kHandles:
      case wire::kStatus: {
        std::lock_guard<std::mutex> lock(g_bro_mu);
        g_replies[h.seq] = std::move(body);
        g_bro_cv.notify_all();
        break;
      }
      case wire::kResult: {
        uint32_t ok = 0;
        uint64_t result = 0;
        r.U32(&ok), r.U64(&result);
        std::lock_guard<std::mutex> lock(g_mu);
        auto it = g_remote_sends.find(h.seq);
        if (it == g_remote_sends.end()) break;  // the sender gave up waiting
        it->second->result = static_cast<LRESULT>(result);
        it->second->failed = !(r.ok() && ok);
        it->second->done = true;
        QueueOf(it->second->sender).cv.notify_all();
        g_remote_sends.erase(it);
        break;
      }
      case wire::kDeliverPost: {
        uint32_t hwnd, msg;
        uint64_t wparam, lparam;
        if (!(r.U32(&hwnd) && r.U32(&msg) && r.U64(&wparam) && r.U64(&lparam))) break;
        std::lock_guard<std::mutex> lock(g_mu);
        if (Window* w = Find(hwnd)) {
          Queue& q = QueueOf(w->thread);
          q.posted.push_back(MSG{hwnd, msg, static_cast<WPARAM>(wparam),
                                 static_cast<LPARAM>(lparam), GetTickCount()});
          q.cv.notify_all();
        }
        break;
      }
      case wire::kDeliverSend: DeliverSend(h.seq, r); break;
      case wire::kSet: ApplySet(r); break;
      case wire::kDestroyOrder: {
        uint32_t hwnd;
        if (r.U32(&hwnd)) OrderDestroy(hwnd);
        break;
      }
      default: break;
    }
  }
  // The broker is gone: nothing more will be answered.
  {
    std::lock_guard<std::mutex> lock(g_bro_mu);
    g_bro_lost = true;
    g_bro_cv.notify_all();
  }
  std::lock_guard<std::mutex> lock(g_mu);
  for (auto& [seq, item] : g_remote_sends) {
    item->failed = true;
    item->done = true;
    QueueOf(item->sender).cv.notify_all();
  }
  g_remote_sends.clear();
}

// The broker program beside this library (PF_WIN_BROKER overrides).
std::string BrokerPath() {
  if (const char* e = std::getenv("PF_WIN_BROKER")) return e;
  Dl_info info{};
  if (!::dladdr(reinterpret_cast<void*>(&BrokerPath), &info) || !info.dli_fname) return {};
  std::string lib = info.dli_fname;
  size_t slash = lib.rfind('/');
  return (slash == std::string::npos ? std::string(".") : lib.substr(0, slash)) + "/pf_win_broker";
}

// Starts the broker and waits until it listens. The broker detaches from
// us (it outlives the process that started it).
bool StartBroker() {
  std::string path = BrokerPath();
  int pipe_fds[2];
  if (path.empty() || ::pipe2(pipe_fds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, pipe_fds[1], 1);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("--detach"), nullptr};
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, path.c_str(), &fa, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  ::close(pipe_fds[1]);
  bool ready = false;
  if (rc == 0) {
    pollfd p{pipe_fds[0], POLLIN, 0};
    char c = 0;
    ready = ::poll(&p, 1, 5000) > 0 && ::read(pipe_fds[0], &c, 1) == 1 && c == 'R';
    ::waitpid(pid, nullptr, 0);  // the starter exits once the broker runs
  }
  ::close(pipe_fds[0]);
  return ready;
}

int ConnectSocket(const std::string& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (fd < 0 || path.size() >= sizeof addr.sun_path) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The session folder must be ours alone; the broker must run as us.
bool ConnectBroker() {
  std::string dir = SessionDir();
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & 077)) {
    std::fprintf(stderr, "pf_win: session folder %s is not private; no cross-process windows\n",
                 dir.c_str());
    return false;
  }
  std::string sock = dir + "/broker.sock";
  int lock = ::open((dir + "/broker.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0) return false;
  ::flock(lock, LOCK_EX);
  int fd = ConnectSocket(sock);
  if (fd < 0 && StartBroker()) fd = ConnectSocket(sock);
  ::close(lock);
  if (fd < 0) return false;
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::geteuid()) {
    ::close(fd);
    return false;
  }
  g_bro_fd = fd;
  BrokerWrite(wire::Writer().U32(static_cast<uint32_t>(::getpid())).Frame(wire::kHello, 0));
  std::thread(BrokerReceiver, fd).detach();
  return true;
}

// ---- hooks -------------------------------------------------------------------

struct Hook {
  int id;
  DWORD thread;
  HOOKPROC proc;
};
std::mutex g_hook_mu;
std::map<HHOOK, Hook> g_hooks PF_WIN_EARLY;  // guarded by g_hook_mu; newer hooks have larger handles
HHOOK g_next_hook = 0x5000;                  // guarded by g_hook_mu
std::atomic<int> g_hook_count{0};

// The next hook of the kind and thread older than after (0: the newest).
bool NextHook(int id, DWORD thread, HHOOK after, HHOOK* found, HOOKPROC* proc) {
  if (g_hook_count.load() == 0) return false;
  std::lock_guard<std::mutex> lock(g_hook_mu);
  auto it = after ? g_hooks.lower_bound(after) : g_hooks.end();
  while (it != g_hooks.begin()) {
    --it;
    if (it->second.id == id && it->second.thread == thread) {
      *found = it->first;
      *proc = it->second.proc;
      return true;
    }
  }
  return false;
}

LRESULT RunHooks(int id, int code, WPARAM wparam, LPARAM lparam) {
  HHOOK h;
  HOOKPROC proc;
  if (!NextHook(id, GetCurrentThreadId(), 0, &h, &proc)) return 0;
  return proc(code, wparam, lparam);
}

// A sent message reaching its procedure: the thread's call-window hooks
// see it first.
LRESULT CallProc(HWND h, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT CallSent(HWND h, UINT msg, WPARAM wparam, LPARAM lparam, bool from_self) {
  if (g_hook_count.load() > 0) {
    CWPSTRUCT cwp{lparam, wparam, msg, h};
    RunHooks(WH_CALLWNDPROC, HC_ACTION, from_self ? 1 : 0, reinterpret_cast<LPARAM>(&cwp));
  }
  return CallProc(h, msg, wparam, lparam);
}

// Whether the message taken from the queue survives the thread's hooks (the
// mouse hook may discard it; the message hook may change it).
bool PassHooks(MSG* msg, bool remove) {
  if (g_hook_count.load() == 0) return true;
  if (msg->message >= WM_MOUSEMOVE && msg->message <= WM_MOUSEWHEEL) {
    MOUSEHOOKSTRUCT m{};
    GetCursorPos(&m.pt);
    m.hwnd = msg->hwnd;
    m.wHitTestCode = static_cast<UINT>(HTCLIENT);
    LRESULT r = RunHooks(WH_MOUSE, remove ? HC_ACTION : HC_NOREMOVE, msg->message,
                         reinterpret_cast<LPARAM>(&m));
    if (r && remove) return false;
  }
  RunHooks(WH_GETMESSAGE, HC_ACTION, remove ? PM_REMOVE : PM_NOREMOVE, reinterpret_cast<LPARAM>(msg));
  return true;
}

// The thread's key state follows the key and button messages it takes.
void TrackKeyState(const MSG& msg) {
  auto set = [](BYTE vk, bool down) {
    if (down && !(t_keys[vk] & 0x80)) t_keys[vk] ^= 1;
    t_keys[vk] = static_cast<BYTE>(down ? (t_keys[vk] | 0x80) : (t_keys[vk] & ~0x80));
  };
  switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: set(static_cast<BYTE>(msg.wParam), true); break;
    case WM_KEYUP:
    case WM_SYSKEYUP: set(static_cast<BYTE>(msg.wParam), false); break;
    case WM_LBUTTONDOWN: set(VK_LBUTTON, true); break;
    case WM_LBUTTONUP: set(VK_LBUTTON, false); break;
    case WM_RBUTTONDOWN: set(VK_RBUTTON, true); break;
    case WM_RBUTTONUP: set(VK_RBUTTON, false); break;
    case WM_MBUTTONDOWN: set(VK_MBUTTON, true); break;
    case WM_MBUTTONUP: set(VK_MBUTTON, false); break;
    default: break;
  }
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
    LRESULT r = 0;
    if (item->destroy)
      DestroyWindow(item->hwnd);
    else
      r = CallSent(item->hwnd, item->msg, item->wparam, item->lparam, false);
    if (item->route)
      BrokerWrite(wire::Writer().U32(1).U64(static_cast<uint64_t>(r)).Frame(wire::kSendDone,
                                                                            item->route));
    lock.lock();
    item->result = r;
    item->done = true;
    if (item->sender) QueueOf(item->sender).cv.notify_all();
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
  q.last_pump = GetTickCount();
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

// Waits for item to be answered, serving the thread's own incoming sends
// meanwhile unless SMTO_BLOCK; on time-out withdraws it when still queued
// in target (a started one finishes unobserved). lock holds g_mu.
bool AwaitSend(std::unique_lock<std::mutex>& lock, const std::shared_ptr<SentItem>& item,
               Queue* target, long timeout_ms, UINT flags) {
  Queue& own = QueueOf(item->sender);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  bool serve = !(flags & SMTO_BLOCK);
  if (serve) ++own.waiting;
  bool answered = true;
  while (!item->done) {
    if (serve) ServeSent(lock, own);
    if (item->done) break;
    if (timeout_ms < 0) {
      own.cv.wait(lock);
    } else if (own.cv.wait_until(lock, deadline) == std::cv_status::timeout && !item->done) {
      if (target)
        for (auto it = target->sent.begin(); it != target->sent.end(); ++it)
          if (*it == item) {
            target->sent.erase(it);
            break;
          }
      answered = false;
      break;
    }
  }
  if (serve) --own.waiting;
  own.last_pump = GetTickCount();
  return answered;
}

LRESULT SendRemote(std::shared_ptr<SentItem> item, const COPYDATASTRUCT* block, long timeout_ms,
                   UINT flags, bool* delivered) {
  wire::Writer w;
  w.U32(item->hwnd).U32(item->msg).U64(item->wparam).U64(static_cast<uint64_t>(item->lparam));
  w.U32(flags).U32(block ? 1 : 0).U64(block ? block->dwData : 0);
  w.Bytes(block ? std::string_view(static_cast<const char*>(block->lpData), block->cbData)
                : std::string_view());
  uint64_t seq = g_next_seq++;
  std::unique_lock<std::mutex> lock(g_mu);
  g_remote_sends[seq] = item;
  lock.unlock();
  bool written = BrokerWrite(w.Frame(wire::kSend, seq));
  lock.lock();
  if (!written || !AwaitSend(lock, item, nullptr, timeout_ms, flags) || item->failed) {
    g_remote_sends.erase(seq);
    t_last_error = item->failed || !written ? 1400 : ERROR_TIMEOUT;
    return 0;
  }
  *delivered = true;
  return item->result;
}

LRESULT SendCommon(HWND h, UINT msg, WPARAM wparam, LPARAM lparam, long timeout_ms, UINT flags,
                   bool* delivered) {
  *delivered = false;
  auto item = std::make_shared<SentItem>();
  item->hwnd = h;
  item->msg = msg;
  item->wparam = wparam;
  item->lparam = lparam;
  item->sender = GetCurrentThreadId();
  const COPYDATASTRUCT* block = nullptr;
  if (msg == WM_COPYDATA && lparam) {
    // The receiver sees a copy of exactly cbData bytes that lives until its
    // procedure returns; a block too large to carry fails whole.
    block = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
    if (block->cbData > wire::kMaxCopyData || (block->cbData && !block->lpData)) {
      t_last_error = ERROR_INVALID_PARAMETER;
      return 0;
    }
    const BYTE* bytes = static_cast<const BYTE*>(block->lpData);
    if (bytes && block->cbData) item->payload.assign(bytes, bytes + block->cbData);
    item->cds = COPYDATASTRUCT{block->dwData, block->cbData,
                               item->payload.empty() ? nullptr : item->payload.data()};
    item->lparam = reinterpret_cast<LPARAM>(&item->cds);
  }
  std::unique_lock<std::mutex> lock(g_mu);
  Window* w = Find(h);
  if (!w) {
    bool cross = g_cross_process;
    lock.unlock();
    if (cross) return SendRemote(item, block, timeout_ms, flags, delivered);
    t_last_error = 1400;  // invalid window handle
    return 0;
  }
  if (w->thread == item->sender) {
    lock.unlock();
    *delivered = true;
    return CallSent(h, msg, wparam, item->lparam, true);
  }
  Queue& target = QueueOf(w->thread);
  if ((flags & SMTO_ABORTIFHUNG) && IsHung(target)) {
    t_last_error = ERROR_TIMEOUT;
    return 0;
  }
  target.sent.push_back(item);
  target.cv.notify_all();
  if (!AwaitSend(lock, item, &target, timeout_ms, flags)) {
    t_last_error = ERROR_TIMEOUT;
    return 0;
  }
  *delivered = true;
  return item->result;
}

void RemoveWindow(HWND h) {  // g_mu held
  g_windows.erase(h);
  for (auto it = g_timers.begin(); it != g_timers.end();)
    it = it->first.first == h ? g_timers.erase(it) : std::next(it);
  if (g_foreground == h) g_foreground = 0;
  std::erase_if(g_active, [h](const auto& entry) { return entry.second == h; });
  if (g_focus == h) g_focus = 0;
  if (g_capture == h) g_capture = 0;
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

BOOL UnregisterClassW(std::u16string_view class_name) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto key = WideUpper(class_name);
  for (auto& [h, w] : g_windows)
    if (WideUpper(w.cls) == key) return FALSE;  // the system refuses while windows use it
  return g_classes.erase(key) ? TRUE : FALSE;
}

HWND CreateWindowExW(DWORD ex_style, std::u16string_view class_name, std::u16string_view text,
                     DWORD style, int x, int y, int width, int height, HWND parent) {
  HWND h = 0;
  bool cross = false;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    auto it = g_classes.find(WideUpper(class_name));
    if (it == g_classes.end()) return 0;
    cross = g_cross_process;
    // A parent may live in another process of the session.
    if (parent && !Find(parent) && !cross) return 0;
    if (!cross) {
      h = g_next_hwnd;
      g_next_hwnd += 2;
    }
  }
  if (cross) {
    // The session's table hands out the handle, so any process can name it.
    if (parent && !IsWindow(parent)) return 0;
    std::string answer;
    wire::Writer req;
    req.U32(GetCurrentThreadId()).Wide(class_name).Wide(text);
    req.U32(style & WS_CHILD ? parent : 0).U32(style & WS_CHILD ? 0 : parent);
    req.U32(style).U32(ex_style).U32(static_cast<uint32_t>(x)).U32(static_cast<uint32_t>(y));
    req.U32(static_cast<uint32_t>(FarEdge(x, width))).U32(static_cast<uint32_t>(FarEdge(y, height)));
    if (!BrokerAsk(wire::kCreate, req, &answer)) return 0;
    wire::Reader rr(answer);
    uint32_t got = 0;
    if (!rr.U32(&got) || !got) return 0;
    h = got;
  }
  {
    std::lock_guard<std::mutex> lock(g_mu);
    auto it = g_classes.find(WideUpper(class_name));
    if (it == g_classes.end()) return 0;
    Window w;
    w.published = cross;
    w.cls = std::u16string(class_name);
    w.text = std::u16string(text);
    (style & WS_CHILD ? w.parent : w.owner) = parent;
    w.style = style;
    w.ex_style = ex_style;
    w.proc = it->second;
    w.thread = GetCurrentThreadId();
    w.rect = RECT{x, y, FarEdge(x, width), FarEdge(y, height)};
    g_windows[h] = std::move(w);
    QueueOf(GetCurrentThreadId());
  }
  if (cross) BrokerWrite(wire::Writer().U32(h).Frame(wire::kPublish, 0));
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
  bool published = false;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    if (Window* w = Find(h)) published = w->published;
    RemoveWindow(h);
  }
  // The broker orders the destruction of dependants in other processes.
  if (published) BrokerWrite(wire::Writer().U32(h).Frame(wire::kDestroy, 0));
  return TRUE;
}

BOOL IsWindow(HWND h) {
  wire::Record rec;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    if (Find(h)) return TRUE;
  }
  return h && Remote(h, &rec) ? TRUE : FALSE;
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

namespace {

// What the callers read of a window, from this process's table or the
// session's.
struct View {
  std::u16string cls, text;
  HWND parent = 0, owner = 0;
  DWORD style = 0, ex_style = 0, thread = 0, pid = 0;
  intptr_t user_data = 0;
  RECT rect{};
};

bool Look(HWND h, View* v) {
  {
    std::lock_guard<std::mutex> lock(g_mu);
    if (Window* w = Find(h)) {
      *v = View{w->cls,      w->text,   w->parent,    w->owner,
                w->style,    w->ex_style, w->thread, static_cast<DWORD>(getpid()),
                w->user_data, w->rect};
      return true;
    }
  }
  wire::Record r;
  if (!h || !Remote(h, &r)) return false;
  *v = View{r.cls, r.text, r.parent, r.owner, r.style, r.ex_style, r.thread, r.pid, 0,
            RECT{r.rect[0], r.rect[1], r.rect[2], r.rect[3]}};
  return true;
}

// Changes a window of this process (published to the session when it is
// there) or, through the broker, one of another process. change answers
// the op to publish; it runs under g_mu on the local record.
enum class Where { kNone, kLocal, kRemote };
Where Locate(HWND h) {
  {
    std::lock_guard<std::mutex> lock(g_mu);
    if (Find(h)) return Where::kLocal;
    if (!g_cross_process) return Where::kNone;
  }
  wire::Record r;
  return h && RemoteRecord(h, &r) ? Where::kRemote : Where::kNone;
}

bool IsPublished(HWND h) {
  std::lock_guard<std::mutex> lock(g_mu);
  Window* w = Find(h);
  return w && w->published;
}

void ChangeStyle(HWND h, int index, DWORD set, DWORD clear) {
  uint32_t op = index == GWL_EXSTYLE ? wire::kSetExStyle : wire::kSetStyle;
  Where where = Locate(h);
  if (where == Where::kLocal) {
    {
      std::lock_guard<std::mutex> lock(g_mu);
      Window* w = Find(h);
      if (!w) return;
      DWORD& field = index == GWL_EXSTYLE ? w->ex_style : w->style;
      field = (field | set) & ~clear;
    }
    if (IsPublished(h)) BrokerSet(h, op, set, clear);
  } else if (where == Where::kRemote) {
    BrokerSet(h, op, set, clear);
  }
}

}  // namespace

std::u16string GetClassNameW(HWND hwnd) {
  View v;
  return Look(hwnd, &v) ? v.cls : std::u16string();
}

std::u16string GetWindowTextW(HWND hwnd) {
  View v;
  return Look(hwnd, &v) ? v.text : std::u16string();
}

BOOL SetWindowTextW(HWND hwnd, std::u16string_view text) {
  Where where = Locate(hwnd);
  if (where == Where::kNone) return FALSE;
  if (where == Where::kLocal) {
    std::lock_guard<std::mutex> lock(g_mu);
    if (Window* w = Find(hwnd)) w->text = std::u16string(text);
  }
  if (where == Where::kRemote || IsPublished(hwnd)) BrokerSet(hwnd, wire::kSetText, 0, 0, 0, 0, text);
  return TRUE;
}

LONG GetWindowLongW(HWND hwnd, int index) {
  return static_cast<LONG>(GetWindowLongPtrW(hwnd, index));
}

LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
  return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, value));
}

intptr_t GetWindowLongPtrW(HWND hwnd, int index) {
  View v;
  if (!Look(hwnd, &v)) return 0;
  switch (index) {
    case GWL_STYLE: return static_cast<LONG>(v.style);
    case GWL_EXSTYLE: return static_cast<LONG>(v.ex_style);
    case GWLP_USERDATA: return v.user_data;
    default: return 0;
  }
}

intptr_t SetWindowLongPtrW(HWND hwnd, int index, intptr_t value) {
  View v;
  if (!Look(hwnd, &v)) return 0;
  switch (index) {
    case GWL_STYLE:
    case GWL_EXSTYLE: {
      DWORD old = index == GWL_STYLE ? v.style : v.ex_style;
      DWORD now = static_cast<DWORD>(value);
      ChangeStyle(hwnd, index, now, ~now);
      return static_cast<LONG>(old);
    }
    case GWLP_USERDATA: {
      std::lock_guard<std::mutex> lock(g_mu);
      Window* w = Find(hwnd);
      if (!w) return 0;  // another process's user data is its own
      std::swap(w->user_data, value);
      return value;
    }
    default: return 0;
  }
}

HWND GetParent(HWND hwnd) {
  View v;
  if (!Look(hwnd, &v)) return 0;
  return v.style & WS_CHILD ? v.parent : v.owner;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
  View v;
  return Look(hwnd, &v) && cmd == GW_OWNER ? v.owner : 0;
}

HWND SetParent(HWND child, HWND parent) {
  View v;
  if (!Look(child, &v) || (parent && !IsWindow(parent))) return 0;
  Where where = Locate(child);
  if (where == Where::kLocal) {
    std::lock_guard<std::mutex> lock(g_mu);
    if (Window* w = Find(child)) {
      w->parent = parent;
      if (parent) w->style |= WS_CHILD;
    }
  }
  if (where == Where::kRemote || IsPublished(child)) {
    BrokerSet(child, wire::kSetParent, parent);
    if (parent) BrokerSet(child, wire::kSetStyle, WS_CHILD, 0);
  }
  return v.parent;
}

HWND GetDesktopWindow() { return 0x10000; }

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* process_id) {
  View v;
  if (!Look(hwnd, &v)) return 0;
  if (process_id) *process_id = v.pid;
  return v.thread;
}

BOOL IsWindowVisible(HWND hwnd) {
  View v;
  if (!Look(hwnd, &v)) return FALSE;
  for (int depth = 0; depth < 256; ++depth) {
    if (!(v.style & WS_VISIBLE)) return FALSE;
    if (!(v.style & WS_CHILD) || !v.parent) return TRUE;
    if (!Look(v.parent, &v)) return TRUE;
  }
  return FALSE;  // a parent chain that loops
}

BOOL IsWindowEnabled(HWND hwnd) {
  View v;
  return Look(hwnd, &v) && !(v.style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  View v;
  if (!Look(hwnd, &v)) return FALSE;
  if (enable)
    ChangeStyle(hwnd, GWL_STYLE, 0, WS_DISABLED);
  else
    ChangeStyle(hwnd, GWL_STYLE, WS_DISABLED, 0);
  return (v.style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL ShowWindow(HWND hwnd, int cmd) {
  View v;
  if (!Look(hwnd, &v)) return FALSE;
  // The window hears of a change of its visibility first (only windows of
  // the calling thread: another thread's might not be serving sends).
  bool show = cmd != SW_HIDE;
  if (show != ((v.style & WS_VISIBLE) != 0) && Locate(hwnd) == Where::kLocal &&
      v.thread == GetCurrentThreadId())
    CallSent(hwnd, WM_SHOWWINDOW, show ? 1 : 0, 0, true);
  DWORD set = WS_VISIBLE, clear = 0;
  switch (cmd) {
    case SW_HIDE: set = 0; clear = WS_VISIBLE; break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED: set |= WS_MINIMIZE; clear = WS_MAXIMIZE; break;
    case SW_SHOWMAXIMIZED: set |= WS_MAXIMIZE; clear = WS_MINIMIZE; break;
    case SW_RESTORE:
    case SW_SHOWNORMAL: clear = WS_MINIMIZE | WS_MAXIMIZE; break;
    default: break;
  }
  ChangeStyle(hwnd, GWL_STYLE, set, clear);
  return (v.style & WS_VISIBLE) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
  View v;
  return Look(hwnd, &v) && (v.style & WS_MINIMIZE) ? TRUE : FALSE;
}

HWND GetForegroundWindow() {
  if (CrossProcess()) {
    std::string answer;
    uint32_t h = 0;
    if (BrokerAsk(wire::kGetForeground, wire::Writer(), &answer) && wire::Reader(answer).U32(&h))
      return h;
  }
  std::lock_guard<std::mutex> lock(g_mu);
  return g_foreground;
}

namespace {
// The top-level window of a window of this process becomes its thread's
// active one.
void Activate(HWND h) {  // g_mu held
  Window* w = Find(h);
  while (w && (w->style & WS_CHILD) && Find(w->parent)) {
    h = w->parent;
    w = Find(h);
  }
  if (w) g_active[w->thread] = h;
}
}  // namespace

HWND GetActiveWindow() {
  std::lock_guard<std::mutex> lock(g_mu);
  auto it = g_active.find(GetCurrentThreadId());
  return it != g_active.end() && Find(it->second) ? it->second : 0;
}

HWND SetActiveWindow(HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_mu);
  Window* w = Find(hwnd);
  if (!w || w->thread != GetCurrentThreadId()) return 0;
  auto it = g_active.find(w->thread);
  HWND before = it != g_active.end() && Find(it->second) ? it->second : 0;
  Activate(hwnd);
  return before;
}

BOOL SetForegroundWindow(HWND hwnd) {
  if (!IsWindow(hwnd)) return FALSE;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    g_foreground = hwnd;
    Activate(hwnd);
  }
  std::string answer;
  if (CrossProcess()) BrokerAsk(wire::kForeground, wire::Writer().U32(hwnd), &answer);
  return TRUE;
}

BOOL BringWindowToTop(HWND hwnd) { return IsWindow(hwnd); }

BOOL AttachThreadInput(DWORD attach, DWORD attach_to, BOOL) {
  return attach != 0 && attach_to != 0 && attach != attach_to ? TRUE : FALSE;
}

HWND GetCapture() {
  std::lock_guard<std::mutex> lock(g_mu);
  return g_capture;
}

HWND SetCapture(HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_mu);
  HWND old = g_capture;
  g_capture = Find(hwnd) ? hwnd : 0;
  return old;
}

BOOL ReleaseCapture() {
  std::lock_guard<std::mutex> lock(g_mu);
  g_capture = 0;
  return TRUE;
}

HWND GetFocus() {
  std::lock_guard<std::mutex> lock(g_mu);
  return g_focus;
}

HWND SetFocus(HWND hwnd) {
  HWND old;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    if (hwnd && !Find(hwnd)) return 0;
    old = g_focus;
    g_focus = hwnd;
  }
  if (old == hwnd) return old;
  // The windows losing and taking the focus hear of it (only windows of
  // the calling thread: another thread's might not be serving sends).
  auto tell = [](HWND w, UINT message, HWND other) {
    View v;
    if (w && Look(w, &v) && Locate(w) == Where::kLocal && v.thread == GetCurrentThreadId())
      CallSent(w, message, static_cast<WPARAM>(other), 0, true);
  };
  tell(old, WM_KILLFOCUS, hwnd);
  tell(hwnd, WM_SETFOCUS, old);
  return old;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  View v;
  if (!rect || !Look(hwnd, &v)) return FALSE;
  *rect = v.rect;
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  View v;
  if (!rect || !Look(hwnd, &v)) return FALSE;
  *rect = RECT{0, 0, v.rect.right - v.rect.left, v.rect.bottom - v.rect.top};
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
  Where where = Locate(hwnd);
  if (where == Where::kNone) return FALSE;
  RECT r{x, y, FarEdge(x, width), FarEdge(y, height)};
  if (where == Where::kLocal) {
    std::lock_guard<std::mutex> lock(g_mu);
    if (Window* w = Find(hwnd)) w->rect = r;
  }
  if (where == Where::kRemote || IsPublished(hwnd)) PublishRect(hwnd, r);
  return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int width, int height, UINT flags) {
  RECT r{};
  if (!GetWindowRect(hwnd, &r)) return FALSE;
  // The kept size is taken wide, as MoveWindow sums its edges: a window
  // that spans more than an int's range kept its size only by overflowing.
  auto size = [](int64_t from, int64_t to) {
    return static_cast<int>(std::clamp<int64_t>(to - from, INT32_MIN, INT32_MAX));
  };
  if (flags & SWP_NOSIZE) width = size(r.left, r.right), height = size(r.top, r.bottom);
  if (flags & SWP_NOMOVE) x = r.left, y = r.top;
  if ((flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE))
    MoveWindow(hwnd, x, y, width, height, TRUE);
  if (!(flags & SWP_NOZORDER)) {
    if (insert_after == HWND_TOPMOST) ChangeStyle(hwnd, GWL_EXSTYLE, WS_EX_TOPMOST, 0);
    if (insert_after == HWND_NOTOPMOST) ChangeStyle(hwnd, GWL_EXSTYLE, 0, WS_EX_TOPMOST);
  }
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  return TRUE;
}

namespace {

// Windows of this process the session does not know (made before cross-
// process windows were enabled) that match the test, in creation order.
std::vector<HWND> LocalUnpublished(const std::function<bool(const Window&)>& test) {
  std::lock_guard<std::mutex> lock(g_mu);
  std::vector<HWND> out;
  for (auto& [h, w] : g_windows)
    if (!w.published && test(w)) out.push_back(h);
  return out;
}

std::vector<HWND> LocalDescendants(HWND parent, bool deep) {
  std::lock_guard<std::mutex> lock(g_mu);
  std::vector<HWND> order;
  std::function<void(HWND)> walk = [&](HWND p) {
    for (auto& [h, w] : g_windows)
      if ((w.style & WS_CHILD) && w.parent == p) {
        order.push_back(h);
        if (deep) walk(h);
      }
  };
  walk(parent);
  return order;
}

// Children (deep: all descendants) of parent, 0 = the top-level windows,
// across the session when this process takes part in it.
std::vector<HWND> ChildrenOf(HWND parent, bool deep) {
  bool cross = CrossProcess();
  if (!parent) {
    std::vector<HWND> top;
    if (cross) top = RemoteList(wire::kTopLevel, 0);
    auto own = LocalUnpublished([](const Window& w) { return !(w.style & WS_CHILD); });
    top.insert(top.end(), own.begin(), own.end());
    return top;
  }
  if (cross && (IsPublished(parent) || Locate(parent) == Where::kRemote))
    return RemoteList(deep ? wire::kDescendants : wire::kChildren, parent);
  return LocalDescendants(parent, deep);
}

}  // namespace

BOOL EnumWindows(const WNDENUMPROC& proc) {
  for (HWND h : ChildrenOf(0, false))
    if (IsWindow(h) && !proc(h)) break;
  return TRUE;
}

BOOL EnumChildWindows(HWND parent, const WNDENUMPROC& proc) {
  for (HWND h : ChildrenOf(parent, true))
    if (IsWindow(h) && !proc(h)) break;
  return TRUE;
}

HWND FindWindowExW(HWND parent, HWND child_after, std::u16string_view class_name,
                   std::u16string_view window_name) {
  bool passed = child_after == 0;
  for (HWND h : ChildrenOf(parent, false)) {
    if (!passed) {
      passed = h == child_after;
      continue;
    }
    View v;
    if (!Look(h, &v)) continue;
    if (!class_name.empty() && !SameTextW(v.cls, class_name)) continue;
    if (!window_name.empty() && v.text != window_name) continue;
    return h;
  }
  return 0;
}

std::string DumpWindowTree(HWND root) {
  std::string out;
  std::function<void(HWND, int)> walk = [&](HWND h, int depth) {
    View v;
    if (depth > 32 || !Look(h, &v)) return;
    out.append(static_cast<size_t>(depth) * 2, ' ');
    out += WideToUtf8(v.cls) + " \"" + WideToUtf8(v.text) + "\"";
    if (!(v.style & WS_VISIBLE)) out += " hidden";
    if (v.style & WS_DISABLED) out += " disabled";
    if (v.ex_style & WS_EX_TOPMOST) out += " topmost";
    if (v.style & WS_MAXIMIZE) out += " maximised";
    if (v.style & WS_MINIMIZE) out += " minimised";
    out += " " + std::to_string(v.rect.left) + "," + std::to_string(v.rect.top) + " " +
           std::to_string(v.rect.right - v.rect.left) + "x" + std::to_string(v.rect.bottom - v.rect.top);
    if (v.pid != static_cast<DWORD>(getpid())) out += " (other process)";
    out += "\n";
    for (HWND c : ChildrenOf(h, false)) walk(c, depth + 1);
  };
  walk(root, 0);
  return out;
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
  if (hwnd == HWND_BROADCAST) {
    for (HWND h : ChildrenOf(0, false)) PostMessageW(h, msg, wparam, lparam);
    return TRUE;
  }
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
  // A block cannot be posted: its memory would be gone before delivery.
  if (cross && msg != WM_COPYDATA) {
    std::string answer;
    uint32_t ok = 0;
    wire::Writer w;
    w.U32(hwnd).U32(msg).U64(wparam).U64(static_cast<uint64_t>(lparam));
    if (BrokerAsk(wire::kPost, w, &answer) && wire::Reader(answer).U32(&ok) && ok) return TRUE;
  }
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
  if (hwnd == HWND_BROADCAST) {
    for (HWND h : ChildrenOf(0, false)) SendCommon(h, msg, wparam, lparam, -1, SMTO_NORMAL, &delivered);
    return 0;
  }
  return SendCommon(hwnd, msg, wparam, lparam, -1, SMTO_NORMAL, &delivered);
}

LRESULT SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, UINT flags,
                            UINT timeout_ms, uintptr_t* result) {
  bool delivered;
  if (hwnd == HWND_BROADCAST) {
    bool all = true;
    for (HWND h : ChildrenOf(0, false)) {
      SendCommon(h, msg, wparam, lparam, timeout_ms, flags, &delivered);
      all = all && delivered;
    }
    if (result) *result = 0;
    if (!all) t_last_error = ERROR_TIMEOUT;
    return all ? 1 : 0;
  }
  LRESULT r = SendCommon(hwnd, msg, wparam, lparam, timeout_ms, flags, &delivered);
  if (!delivered) return 0;
  if (result) *result = static_cast<uintptr_t>(r);
  return 1;
}

BOOL GetMessageW(MSG* msg, HWND, UINT, UINT) {
  DWORD self = GetCurrentThreadId();
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(g_mu);
      Queue& q = QueueOf(self);
      while (!TakeMessage(lock, q, self, msg, true)) {
        long in = NextTimerIn(self);
        bool manual;
        {
          std::lock_guard<std::mutex> clock(g_clock_mu);
          manual = g_manual;
        }
        ++q.waiting;
        if (in < 0 || manual)
          q.cv.wait(lock);
        else
          q.cv.wait_for(lock, std::chrono::milliseconds(in));
        --q.waiting;
      }
    }
    TrackKeyState(*msg);
    if (PassHooks(msg, true)) break;
  }
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageW(MSG* msg, HWND, UINT, UINT, UINT remove) {
  DWORD self = GetCurrentThreadId();
  bool take = (remove & PM_REMOVE) != 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(g_mu);
      Queue& q = QueueOf(self);
      if (!TakeMessage(lock, q, self, msg, take)) return FALSE;
    }
    if (take) TrackKeyState(*msg);
    if (PassHooks(msg, take)) return TRUE;
  }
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
  static std::mutex once_mu;
  std::lock_guard<std::mutex> once(once_mu);
  if (CrossProcess()) return true;
  if (!ConnectBroker()) return false;
  std::lock_guard<std::mutex> lock(g_mu);
  g_cross_process = true;
  return true;
}

// ---- screen, cursor and keyboard ---------------------------------------------------

BOOL SystemParametersInfoW(UINT action, UINT, void* data, UINT) {
  std::lock_guard<std::mutex> lock(g_mu);
  switch (action) {
    case SPI_GETWORKAREA:
      if (!data) return FALSE;
      *static_cast<RECT*>(data) = g_work_area;
      return TRUE;
    case SPI_GETFOREGROUNDLOCKTIMEOUT:
      if (!data) return FALSE;
      *static_cast<DWORD*>(data) = g_foreground_lock_timeout;
      return TRUE;
    case SPI_SETFOREGROUNDLOCKTIMEOUT:
      g_foreground_lock_timeout = static_cast<DWORD>(reinterpret_cast<uintptr_t>(data));
      return TRUE;
    default:
      return FALSE;
  }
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
  std::vector<std::pair<HWND, DWORD>> hits;  // topmost last
  {
    std::lock_guard<std::mutex> lock(g_mu);
    for (auto& [h, w] : g_windows)
      if (!(w.style & WS_CHILD) && (w.style & WS_VISIBLE) && Holds(w.rect, point))
        hits.emplace_back(h, w.thread);
  }
  // Procedures run outside the lock; only the caller's own windows are asked.
  for (size_t i = hits.size(); i-- > 0;) {
    auto [h, thread] = hits[i];
    if (thread != GetCurrentThreadId()) return h;
    LPARAM at = static_cast<LPARAM>((static_cast<uint32_t>(point.y) << 16) | (static_cast<uint32_t>(point.x) & 0xFFFF));
    if (CallProc(h, WM_NCHITTEST, 0, at) != HTTRANSPARENT) return h;
  }
  return 0;
}

int GetSystemMetrics(int index) {
  std::lock_guard<std::mutex> lock(g_mu);
  switch (index) {
    case SM_XVIRTUALSCREEN: return g_desktop.left;
    case SM_YVIRTUALSCREEN: return g_desktop.top;
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN: return g_desktop.right - g_desktop.left;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN: return g_desktop.bottom - g_desktop.top;
    case SM_CXHTHUMB: return 16;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 17;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    default: return 0;
  }
}

void SetDesktopRect(const RECT& desktop) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_desktop = desktop;
}

SIZE TextExtent(std::u16string_view text) {
  return SIZE{static_cast<LONG>(text.size()) * kCharAdvance, kLineHeight};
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

namespace {
std::atomic<HCURSOR> g_cursor_shape{0};
}  // namespace

HCURSOR GetCursor() { return g_cursor_shape.load(); }
HCURSOR SetCursor(HCURSOR cursor) { return g_cursor_shape.exchange(cursor); }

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

// ---- thread hooks ---------------------------------------------------------------

HHOOK SetWindowsHookExW(int id, HOOKPROC proc, HANDLE, DWORD thread_id) {
  if ((id != WH_CALLWNDPROC && id != WH_GETMESSAGE && id != WH_MOUSE) || !proc || thread_id == 0) {
    t_last_error = ERROR_INVALID_PARAMETER;
    return 0;
  }
  std::lock_guard<std::mutex> lock(g_hook_mu);
  HHOOK h = g_next_hook++;
  g_hooks.emplace(h, Hook{id, thread_id, std::move(proc)});
  ++g_hook_count;
  return h;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  std::lock_guard<std::mutex> lock(g_hook_mu);
  if (g_hooks.erase(hook) == 0) {
    t_last_error = ERROR_INVALID_HANDLE;
    return FALSE;
  }
  --g_hook_count;
  return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wparam, LPARAM lparam) {
  int id;
  DWORD thread;
  {
    std::lock_guard<std::mutex> lock(g_hook_mu);
    auto it = g_hooks.find(hook);
    if (it == g_hooks.end()) return 0;
    id = it->second.id;
    thread = it->second.thread;
  }
  HHOOK next;
  HOOKPROC proc;
  if (!NextHook(id, thread, hook, &next, &proc)) return 0;
  return proc(code, wparam, lparam);
}

// ---- input -----------------------------------------------------------------------

namespace {

std::mutex g_async_mu;
BYTE g_async_keys[256];  // guarded by g_async_mu

void SetAsync(BYTE vk, bool down) {
  std::lock_guard<std::mutex> lock(g_async_mu);
  g_async_keys[vk] = down ? 0x80 : 0;
}

bool AsyncDown(BYTE vk) {
  std::lock_guard<std::mutex> lock(g_async_mu);
  return g_async_keys[vk] & 0x80;
}

WPARAM MouseKeys() {
  WPARAM k = 0;
  if (AsyncDown(VK_LBUTTON)) k |= MK_LBUTTON;
  if (AsyncDown(VK_RBUTTON)) k |= MK_RBUTTON;
  if (AsyncDown(VK_MBUTTON)) k |= MK_MBUTTON;
  if (AsyncDown(VK_SHIFT)) k |= MK_SHIFT;
  if (AsyncDown(VK_CONTROL)) k |= MK_CONTROL;
  return k;
}

LPARAM PointParam(POINT p) {
  return static_cast<LPARAM>((static_cast<uint32_t>(p.y & 0xFFFF) << 16) | static_cast<uint32_t>(p.x & 0xFFFF));
}

}  // namespace

HWND DeepWindowFromPoint(POINT point) {
  HWND top = WindowFromPoint(point);
  if (!top) return 0;
  HWND at = top;
  for (int depth = 0; depth < 64; ++depth) {  // a parent chain that loops ends here
    POINT client = point;
    if (!ScreenToClient(at, &client)) break;
    HWND child = ChildWindowFromPoint(at, client);
    if (!child || child == at) break;
    at = child;
  }
  return at;
}

void mouse_event(DWORD flags, DWORD dx, DWORD dy, DWORD data, uintptr_t) {
  POINT cursor{};
  GetCursorPos(&cursor);
  if (flags & MOUSEEVENTF_MOVE) {
    if (flags & MOUSEEVENTF_ABSOLUTE) {
      // Absolute positions are given on a 0..65535 scale of the screen.
      int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
      cursor = POINT{static_cast<LONG>(int64_t{dx & 0xFFFF} * w / 65536),
                     static_cast<LONG>(int64_t{dy & 0xFFFF} * h / 65536)};
    } else {
      cursor.x += static_cast<int32_t>(dx);
      cursor.y += static_cast<int32_t>(dy);
    }
    SetCursorPos(cursor.x, cursor.y);
  }
  struct Button {
    DWORD flag;
    UINT msg;
    BYTE vk;
    bool down;
  };
  static const Button kButtons[] = {
      {MOUSEEVENTF_LEFTDOWN, WM_LBUTTONDOWN, VK_LBUTTON, true},
      {MOUSEEVENTF_LEFTUP, WM_LBUTTONUP, VK_LBUTTON, false},
      {MOUSEEVENTF_RIGHTDOWN, WM_RBUTTONDOWN, VK_RBUTTON, true},
      {MOUSEEVENTF_RIGHTUP, WM_RBUTTONUP, VK_RBUTTON, false},
      {MOUSEEVENTF_MIDDLEDOWN, WM_MBUTTONDOWN, VK_MBUTTON, true},
      {MOUSEEVENTF_MIDDLEUP, WM_MBUTTONUP, VK_MBUTTON, false},
  };
  HWND target = DeepWindowFromPoint(cursor);
  POINT client = cursor;
  if (target) ScreenToClient(target, &client);
  for (const Button& b : kButtons) {
    if (!(flags & b.flag)) continue;
    SetAsync(b.vk, b.down);
    if (target) PostMessageW(target, b.msg, MouseKeys(), PointParam(client));
  }
  if ((flags & MOUSEEVENTF_WHEEL) && target) {
    WPARAM w = MouseKeys() | (static_cast<WPARAM>(static_cast<WORD>(data)) << 16);
    PostMessageW(target, WM_MOUSEWHEEL, w, PointParam(cursor));
  }
}

void keybd_event(BYTE vk, BYTE scan, DWORD flags, uintptr_t) {
  bool up = (flags & KEYEVENTF_KEYUP) != 0;
  SetAsync(vk, !up);
  HWND target = GetFocus();
  if (!target) target = GetForegroundWindow();
  if (!target) return;
  // With Alt down (and not Ctrl), and for Alt and F10 themselves, keys come
  // as system keys.
  bool alt = AsyncDown(VK_MENU) || (vk == VK_MENU && up);
  bool sys = (alt && !AsyncDown(VK_CONTROL)) || vk == VK_F10;
  UINT msg = up ? (sys ? WM_SYSKEYUP : WM_KEYUP) : (sys ? WM_SYSKEYDOWN : WM_KEYDOWN);
  LPARAM l = 1 | (static_cast<LPARAM>(scan ? scan : MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) << 16);
  if (alt) l |= LPARAM{1} << 29;
  if (up) l |= LPARAM{3} << 30;
  PostMessageW(target, msg, vk, l);
}

int16_t GetKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  BYTE b = t_keys[vk];
  return static_cast<int16_t>(((b & 0x80) ? 0x8000 : 0) | (b & 1));
}

int16_t GetAsyncKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  return AsyncDown(static_cast<BYTE>(vk)) ? static_cast<int16_t>(0x8000) : 0;
}

}  // namespace win
