/*
 * Registers classes, creates objects and carries calls between processes over window messages, for
 * the serving side and the client side alike. A server advertises a class by a window owned by its
 * thread's call window; a client finds it, asks for an object and wraps the returned id in a Proxy
 * that forwards calls as WM_COPYDATA. The server keeps its objects in a table with references
 * counted per client. IUnknown class objects and memory streams are used directly within the
 * process. Factories, Invoke and QueryInterface run outside g_mu, because they may call back into
 * this code.
 */
#include "platform/win/com.h"

#include <chrono>
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "platform/win/kernel.h"
#include "platform/win/registry.h"
#include "platform/win/text.h"
#include "platform/win/window.h"
#include "platform/win/wire.h"

namespace win {

uint32_t IDispatch::Release() {
  uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

namespace {

// Requests to a thread's call window travel as WM_COPYDATA with the kind in
// dwData; answers that carry more than an HRESULT come back as WM_COPYDATA
// to the caller's reply window while the caller waits in its send.
enum Kind : uintptr_t { kCreate = 1, kInvoke, kRelease, kAddRef, kAnswer };
constexpr UINT kCallTimeoutMs = 60000;
constexpr DWORD kServerStartMs = 10000;
constexpr char16_t kCallClass[] = u"PfWinComCalls";
constexpr char16_t kClassClass[] = u"PfWinComClass";
constexpr char16_t kReplyClass[] = u"PfWinComReply";
constexpr char16_t kWatchClass[] = u"PfWinComWatch";

// Writes the index of the alternative as a tag, then its value, so the integer 5 goes as the words
// 1 and 5. An empty variant is the tag 0 alone. The tags follow the order of VARIANT's
// alternatives and have to agree with the cases in GetVariant.
void PutVariant(wire::Writer& w, const VARIANT& v) {
  w.U32(static_cast<uint32_t>(v.index()));
  if (auto* i = std::get_if<int32_t>(&v)) w.U32(static_cast<uint32_t>(*i));
  if (auto* b = std::get_if<bool>(&v)) w.U32(*b ? 1 : 0);
  if (auto* d = std::get_if<double>(&v)) {
    uint64_t bits;
    std::memcpy(&bits, d, 8);
    w.U64(bits);
  }
  if (auto* s = std::get_if<std::u16string>(&v)) w.Wide(*s);
}

// Reads what PutVariant writes. It returns false on a short message or an unknown tag and then
// leaves *v as it was.
bool GetVariant(wire::Reader& r, VARIANT* v) {
  uint32_t kind = 0, u = 0;
  uint64_t q = 0;
  std::u16string s;
  if (!r.U32(&kind)) return false;
  switch (kind) {
    case 0: *v = std::monostate{}; return true;
    case 1: if (!r.U32(&u)) return false; *v = static_cast<int32_t>(u); return true;
    case 2: if (!r.U32(&u)) return false; *v = u != 0; return true;
    case 3: {
      if (!r.U64(&q)) return false;
      double d;
      std::memcpy(&d, &q, 8);
      *v = d;
      return true;
    }
    case 4: if (!r.Wide(&s)) return false; *v = std::move(s); return true;
    default: return false;
  }
}

struct ClassEntry {
  std::u16string clsid;
  ClassFactory factory;
  DWORD flags;
  DWORD thread;
  HWND advert;  // the class's window in the session's table (0 once withdrawn)
};

// Stays in g_served as long as holders has an entry; DropHolder erases it with the last one. The
// key 0 stands for a token from LresultFromObject that no client has taken yet.
struct Served {
  DispatchPtr object;
  std::map<HWND, uint32_t> holders;  // client life window -> references
};

// An in-process class object (CoGetClassObject), with the table's reference.
struct ObjectClassEntry {
  std::u16string clsid;
  IUnknown* object;
  DWORD flags;
  DWORD thread;
};

std::mutex g_mu;
std::map<DWORD, ClassEntry> g_classes PF_WIN_EARLY;            // guarded by g_mu
std::map<DWORD, ObjectClassEntry> g_object_classes PF_WIN_EARLY;  // guarded by g_mu
// One counter numbers both class tables, so a cookie names a single entry and CoRevokeClassObject
// can search both. It starts at 1 because 0 means no registration.
DWORD g_next_cookie = 1;                                       // guarded by g_mu
std::map<DWORD, HWND> g_call_windows PF_WIN_EARLY;             // guarded by g_mu, by thread
std::map<uint64_t, Served> g_served PF_WIN_EARLY;              // guarded by g_mu
std::map<HWND, HWND> g_watchers PF_WIN_EARLY;                  // guarded by g_mu: watcher -> life window
uint64_t g_next_object = 1;                                    // guarded by g_mu
bool g_quit_on_release = false;                                // guarded by g_mu
bool g_had_clients = false;                                    // guarded by g_mu
HWND g_life_window = 0;                                        // guarded by g_mu
thread_local HWND t_reply = 0;
// Filled by the reply window's procedure while this thread waits in a send, and emptied by
// Proxy::Invoke. The call number as key keeps nested calls from taking each other's answers.
thread_local std::map<uint64_t, std::string> t_answers;
std::atomic<uint64_t> g_next_call{1};

void EnsureClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterClassW(kClassClass, nullptr);
    RegisterClassW(kWatchClass, nullptr);
    RegisterClassW(kReplyClass, [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m != WM_COPYDATA) return DefWindowProcW(h, m, w, l);
      auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(l);
      if (cds->dwData != kAnswer) return 0;
      std::string body(static_cast<const char*>(cds->lpData), cds->cbData);
      wire::Reader r(body);
      uint64_t call = 0;
      std::string rest;
      if (r.U64(&call) && r.Bytes(&rest)) t_answers[call] = std::move(rest);
      return 1;
    });
  });
}

HWND ReplyWindow() {
  EnsureClasses();
  // Each thread needs its own window, because a sent message is handled by the thread that created
  // the window, and the answer must land in the calling thread's t_answers.
  if (!t_reply || !IsWindow(t_reply))
    t_reply = CreateWindowExW(0, kReplyClass, u"", 0, 0, 0, 0, 0, 0);
  return t_reply;
}

// Stands for this process towards servers: when it ends, the broker destroys
// the watchers servers keep owned by it.
HWND LifeWindow() {
  EnsureClasses();
  std::lock_guard<std::mutex> lock(g_mu);
  if (!g_life_window) g_life_window = CreateWindowExW(0, kWatchClass, u"life", 0, 0, 0, 0, 0, 0);
  return g_life_window;
}

void MaybeQuit() {  // on the serving thread
  bool quit;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    // Without g_had_clients, a server that has just started and serves nothing yet would look like
    // one whose last client has gone.
    quit = g_quit_on_release && g_had_clients && g_served.empty();
  }
  if (quit) PostQuitMessage(0);
}

// Drops references a client holds; objects nobody holds any more go.
void DropHolder(uint64_t id, HWND life, bool all) {
  DispatchPtr gone;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    auto it = g_served.find(id);
    if (it == g_served.end()) return;
    auto h = it->second.holders.find(life);
    if (h == it->second.holders.end()) return;
    // With a count of 2, the first release leaves 1 and keeps the entry, and the second removes
    // it. The all flag drops the entry whatever its count, as when the client has ended.
    if (all || --h->second == 0) it->second.holders.erase(h);
    if (it->second.holders.empty()) {
      gone = it->second.object;
      g_served.erase(it);
    }
  }
  // gone releases outside the lock: the object's destructor may call back.
}

// Arranges for one client process's references to be dropped when it ends. A single watcher covers
// every object that client holds, so a life window that is already watched is left alone.
void Watch(HWND life) {  // g_mu not held; serving thread
  {
    std::lock_guard<std::mutex> lock(g_mu);
    for (auto& [w, l] : g_watchers)
      if (l == life) return;
  }
  HWND watcher = CreateWindowExW(0, kWatchClass, u"", 0, 0, 0, 0, 0, life);
  if (!watcher) return;
  SetWindowProc(watcher, [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_DESTROY) {
      HWND life = 0;
      std::vector<uint64_t> ids;
      {
        std::lock_guard<std::mutex> lock(g_mu);
        auto it = g_watchers.find(h);
        if (it != g_watchers.end()) {
          life = it->second;
          g_watchers.erase(it);
        }
        // The ids are gathered first because DropHolder takes g_mu itself and can erase entries
        // from the map being walked.
        for (auto& [id, s] : g_served)
          if (s.holders.count(life)) ids.push_back(id);
      }
      for (uint64_t id : ids) DropHolder(id, life, true);
      MaybeQuit();
    }
    return DefWindowProcW(h, m, w, l);
  });
  std::lock_guard<std::mutex> lock(g_mu);
  g_watchers[watcher] = life;
}

uint64_t Keep(const DispatchPtr& object, HWND life) {
  // Watch comes before the lock because it takes g_mu itself. The object then starts with one
  // reference for the client, which the client's Proxy later gives back.
  Watch(life);
  std::lock_guard<std::mutex> lock(g_mu);
  uint64_t id = g_next_object++;
  g_served[id] = Served{object, {{life, 1}}};
  g_had_clients = true;
  return id;
}

// A send returns only a number, so a result goes back as a message of its own, led by the call
// number. It arrives while the caller still waits in its own send, where SMTO_NORMAL lets the
// waiting thread handle it.
void Answer(HWND reply, uint64_t call, const wire::Writer& payload) {
  wire::Writer w;
  w.U64(call).Bytes(payload.Body());
  std::string body = w.Body();
  COPYDATASTRUCT cds{kAnswer, static_cast<DWORD>(body.size()), body.data()};
  uintptr_t ignored;
  SendMessageTimeoutW(reply, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL,
                      kCallTimeoutMs, &ignored);
}

// Runs on the thread that owns the call window, so factories and objects are used on the thread
// that offered them. Malformed requests end in E_INVALIDARG before anything is changed.
LRESULT ServeCall(const COPYDATASTRUCT* cds) {
  std::string body(static_cast<const char*>(cds->lpData), cds->cbData);
  wire::Reader r(body);
  switch (cds->dwData) {
    case kCreate: {
      std::u16string clsid;
      uint32_t host = 0, life = 0;
      if (!(r.Wide(&clsid) && r.U32(&host) && r.U32(&life))) return E_INVALIDARG;
      ClassFactory factory;
      HWND withdraw = 0;
      {
        std::lock_guard<std::mutex> lock(g_mu);
        for (auto& [cookie, c] : g_classes)
          if (SameTextW(c.clsid, clsid) && c.advert && c.thread == GetCurrentThreadId()) {
            factory = c.factory;
            // Clearing advert here stops a second request from using the same single-use
            // registration; the window itself is destroyed after the lock is released. The entry
            // stays, so its cookie can still be revoked.
            if (c.flags == REGCLS_SINGLEUSE) std::swap(withdraw, c.advert);
            break;
          }
      }
      if (withdraw) DestroyWindow(withdraw);
      if (!factory) return REGDB_E_CLASSNOTREG;
      DispatchPtr object = factory(host);
      if (!object) return E_FAIL;
      return static_cast<LRESULT>(Keep(object, life));
    }
    case kInvoke: {
      uint64_t id = 0, call = 0;
      uint32_t dispid = 0, reply = 0, count = 0;
      if (!(r.U64(&id) && r.U32(&dispid) && r.U32(&reply) && r.U64(&call) && r.U32(&count)))
        return E_INVALIDARG;
      std::vector<VARIANT> args;
      for (uint32_t i = 0; i < count; ++i) {
        VARIANT v;
        if (!GetVariant(r, &v)) return E_INVALIDARG;
        args.push_back(std::move(v));
      }
      DispatchPtr object;
      {
        std::lock_guard<std::mutex> lock(g_mu);
        auto it = g_served.find(id);
        if (it == g_served.end()) return RPC_E_DISCONNECTED;
        // This copy holds a reference of its own, so a release that arrives during Invoke can drop
        // the table's entry without deleting the object under the call.
        object = it->second.object;
      }
      VARIANT result;
      HRESULT hr = object->Invoke(static_cast<DISPID>(dispid), args, &result);
      wire::Writer out;
      PutVariant(out, result);
      // Sent before this handler returns, so the result is already in the caller's t_answers when
      // its request completes.
      Answer(reply, call, out);
      return hr;
    }
    case kRelease:
    case kAddRef: {
      uint64_t id = 0;
      uint32_t life = 0;
      if (!(r.U64(&id) && r.U32(&life))) return E_INVALIDARG;
      if (cds->dwData == kRelease) {
        DropHolder(id, life, false);
        MaybeQuit();
        return S_OK;
      }
      Watch(life);
      std::lock_guard<std::mutex> lock(g_mu);
      auto it = g_served.find(id);
      if (it == g_served.end()) return RPC_E_DISCONNECTED;
      ++it->second.holders[life];
      // The reference a token held passes to its first taker.
      auto token = it->second.holders.find(HWND{0});
      // Removed only after the new holder is in, so holders isn't empty in between. A second taker
      // finds no token entry and just adds its own count.
      if (token != it->second.holders.end()) it->second.holders.erase(token);
      g_had_clients = true;
      return S_OK;
    }
    default:
      return E_INVALIDARG;
  }
}

HWND CallWindow() {
  EnsureClasses();
  DWORD self = GetCurrentThreadId();
  {
    std::lock_guard<std::mutex> lock(g_mu);
    auto it = g_call_windows.find(self);
    if (it != g_call_windows.end()) return it->second;
  }
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterClassW(kCallClass, [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == WM_COPYDATA && l) return ServeCall(reinterpret_cast<const COPYDATASTRUCT*>(l));
      return DefWindowProcW(h, m, w, l);
    });
  });
  HWND h = CreateWindowExW(0, kCallClass, u"", 0, 0, 0, 0, 0, 0);
  std::lock_guard<std::mutex> lock(g_mu);
  g_call_windows[self] = h;
  return h;
}

// The result means something only if *delivered is true. A send that fails or times out clears it,
// which Proxy::Invoke and the creating functions report as RPC_E_DISCONNECTED.
LRESULT Request(HWND target, Kind kind, const wire::Writer& w, bool* delivered) {
  std::string body = w.Body();
  COPYDATASTRUCT cds{kind, static_cast<DWORD>(body.size()), body.data()};
  uintptr_t r = 0;
  *delivered = SendMessageTimeoutW(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds),
                                   SMTO_NORMAL, kCallTimeoutMs, &r) != 0;
  return static_cast<LRESULT>(r);
}

// Another process's object.
class Proxy : public IDispatch {
 public:
  // Takes over a reference the server has already counted for this process's life window. Holders
  // within this process share the proxy's own count, so the server sees a single release, sent by
  // the destructor.
  Proxy(HWND calls, uint64_t id) : calls_(calls), id_(id) {}
  ~Proxy() override {
    bool delivered;
    Request(calls_, kRelease, wire::Writer().U64(id_).U32(LifeWindow()), &delivered);
  }
  HRESULT Invoke(DISPID id, const std::vector<VARIANT>& args, VARIANT* result) override {
    uint64_t call = g_next_call++;
    wire::Writer w;
    w.U64(id_).U32(static_cast<uint32_t>(id)).U32(ReplyWindow()).U64(call);
    w.U32(static_cast<uint32_t>(args.size()));
    for (auto& a : args) PutVariant(w, a);
    bool delivered;
    LRESULT r = Request(calls_, kInvoke, w, &delivered);
    auto answer = t_answers.find(call);
    std::string payload;
    if (answer != t_answers.end()) {
      payload = std::move(answer->second);
      t_answers.erase(answer);
    }
    if (!delivered) return RPC_E_DISCONNECTED;
    if (result) {
      wire::Reader rr(payload);
      VARIANT v;
      *result = GetVariant(rr, &v) ? v : VARIANT();
    }
    return static_cast<HRESULT>(r);
  }

 private:
  HWND calls_;
  uint64_t id_;
};

// Reads a key's unnamed value as text. A missing key, a value of another type or a failed read
// gives an empty string, which CoCreateInstance treats as not registered.
std::u16string ReadDefault(const std::u16string& key) {
  HKEY k;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key, KEY_READ, &k) != ERROR_SUCCESS) return {};
  DWORD type = 0, size = 0;
  std::u16string out;
  if (RegQueryValueExW(k, u"", &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ &&
      size >= 2) {
    std::vector<BYTE> data(size);
    if (RegQueryValueExW(k, u"", &type, data.data(), &size) == ERROR_SUCCESS) {
      // size counts bytes, two to a character. REG_SZ data usually carries its terminator: "ab"
      // takes 6 bytes, giving 3 characters, of which the zero is trimmed.
      out.assign(reinterpret_cast<const char16_t*>(data.data()), size / 2);
      while (!out.empty() && out.back() == 0) out.pop_back();
    }
  }
  RegCloseKey(k);
  return out;
}

// The class window of a class id anywhere in the session (0: none).
HWND FindClassWindow(const std::u16string& clsid) {
  // Matches the title CoRegisterClassObject gives the class window. Both sides use upper case, so
  // the letter case of the id doesn't matter.
  return FindWindowExW(0, 0, kClassClass, WideUpper(clsid));
}

}  // namespace

DWORD CoRegisterClassObject(const std::u16string& clsid, ClassFactory factory, DWORD cls_flags) {
  if (clsid.empty() || !factory) return 0;
  HWND calls = CallWindow();
  // Owned by the call window, so a client reaches the calls from the class.
  HWND advert = CreateWindowExW(0, kClassClass, WideUpper(clsid), 0, 0, 0, 0, 0, calls);
  if (!advert) return 0;
  std::lock_guard<std::mutex> lock(g_mu);
  DWORD cookie = g_next_cookie++;
  g_classes[cookie] = ClassEntry{clsid, std::move(factory), cls_flags, GetCurrentThreadId(), advert};
  return cookie;
}

// Serves both kinds of registration. An unknown cookie is ignored, which covers a single-use class
// object that has already been handed out and so left the table.
void CoRevokeClassObject(DWORD cookie) {
  HWND advert = 0;
  IUnknown* object = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    if (auto o = g_object_classes.find(cookie); o != g_object_classes.end()) {
      object = o->second.object;
      g_object_classes.erase(o);
    } else {
      auto it = g_classes.find(cookie);
      if (it == g_classes.end()) return;
      advert = it->second.advert;
      g_classes.erase(it);
    }
  }
  // Released outside the lock: the object may call back.
  if (object) object->Release();
  if (advert) DestroyWindow(advert);
}

std::u16string CLSIDFromProgID(const std::u16string& prog_id) {
  if (!prog_id.empty() && prog_id.front() == u'{') return prog_id;
  return ReadDefault(prog_id + u"\\CLSID");
}

// Tries up to three sources in order, as cls_context allows: a factory of this thread, the window
// of a running server, then a server started from the LocalServer32 command. A factory registered
// on another thread of this process is reached through its window, like any other server.
HRESULT CoCreateInstance(const std::u16string& clsid_in, HWND host, DWORD cls_context,
                         DispatchPtr* out) {
  out->reset();
  std::u16string clsid = CLSIDFromProgID(clsid_in);
  if (clsid.empty()) return REGDB_E_CLASSNOTREG;
  // A class object of this process is used directly.
  if (cls_context & CLSCTX_INPROC_SERVER) {
    ClassFactory factory;
    {
      std::lock_guard<std::mutex> lock(g_mu);
      for (auto& [cookie, c] : g_classes)
        if (SameTextW(c.clsid, clsid) && c.advert && c.thread == GetCurrentThreadId()) {
          factory = c.factory;
          break;
        }
    }
    if (factory) {
      *out = factory(host);
      return *out ? S_OK : E_FAIL;
    }
  }
  if (!(cls_context & CLSCTX_LOCAL_SERVER)) return REGDB_E_CLASSNOTREG;
  HWND advert = FindClassWindow(clsid);
  if (!advert) {
    std::u16string command = ReadDefault(u"CLSID\\" + clsid + u"\\LocalServer32");
    if (command.empty()) return REGDB_E_CLASSNOTREG;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(u"", command + u" -Embedding", SW_SHOW, &pi))
      return CO_E_SERVER_EXEC_FAILURE;
    // The unsigned subtraction below stays right when the tick count wraps: from 0xFFFFFF00 to
    // 0x100 is 0x200, or 512 ms.
    DWORD start = GetTickCount();
    while (!(advert = FindClassWindow(clsid))) {
      DWORD code = 0;
      if ((GetExitCodeProcess(pi.hProcess, &code) && code != STILL_ACTIVE) ||
          GetTickCount() - start > kServerStartMs) {
        CloseHandle(pi.hProcess);
        return CO_E_SERVER_EXEC_FAILURE;
      }
      // Keeps this thread's windows answering while the server starts, which may take up to
      // kServerStartMs.
      PumpPendingMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    CloseHandle(pi.hProcess);
  }
  HWND calls = GetWindow(advert, GW_OWNER);
  bool delivered;
  LRESULT r = Request(calls, kCreate, wire::Writer().Wide(clsid).U32(host).U32(LifeWindow()),
                      &delivered);
  if (!delivered) return RPC_E_DISCONNECTED;
  // Positive is the new object's id and negative a failure code. Ids start at 1, so 0 names no
  // object and becomes E_FAIL.
  if (r <= 0) return r < 0 ? static_cast<HRESULT>(r) : E_FAIL;
  *out = DispatchPtr(new Proxy(calls, static_cast<uint64_t>(r)));
  return S_OK;
}

bool StartedByAutomation() {
  for (auto& a : CommandLineToArgvW(GetCommandLineW()))
    if (SameTextW(a, u"-Embedding") || SameTextW(a, u"/Embedding")) return true;
  return false;
}

void QuitOnLastRelease(bool on) {
  // Takes effect at the next release or client exit; setting it doesn't quit by itself, even if
  // nothing is served.
  std::lock_guard<std::mutex> lock(g_mu);
  g_quit_on_release = on;
}

size_t ExternalObjectCount() {
  std::lock_guard<std::mutex> lock(g_mu);
  return g_served.size();
}

LRESULT LresultFromObject(const DispatchPtr& object) {
  if (!object) return 0;
  HWND calls = CallWindow();
  uint64_t id;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    id = g_next_object++;
    // Held by the token itself until a client takes it over.
    g_served[id] = Served{object, {{HWND{0}, 1}}};
  }
  // The window goes in the upper half and the id in the lower: window 0x10 and id 3 give
  // 0x1000000003.
  return static_cast<LRESULT>((static_cast<uint64_t>(calls) << 32) | (id & 0xFFFFFFFFu));
}

HRESULT ObjectFromLresult(LRESULT token, DispatchPtr* out) {
  out->reset();
  HWND calls = static_cast<HWND>(static_cast<uint64_t>(token) >> 32);
  uint64_t id = static_cast<uint64_t>(token) & 0xFFFFFFFFu;
  // LresultFromObject returns 0 for no object, so that fails here, as does a token whose call
  // window is gone.
  if (!calls || !id || !IsWindow(calls)) return E_INVALIDARG;
  bool delivered;
  LRESULT r = Request(calls, kAddRef, wire::Writer().U64(id).U32(LifeWindow()), &delivered);
  if (!delivered) return RPC_E_DISCONNECTED;
  if (FAILED(static_cast<HRESULT>(r))) return static_cast<HRESULT>(r);
  *out = DispatchPtr(new Proxy(calls, id));
  return S_OK;
}

// ---- in-process objects ----------------------------------------------------

namespace {

// Reads from its own copy of the bytes, so the caller's buffer may go once SHCreateMemStream
// returns. The lock makes copying and advancing one step, so reads from several threads don't get
// the same stretch.
class TMemStream final : public IStream, public TRefCount<TMemStream> {
 public:
  explicit TMemStream(std::string bytes) : bytes_(std::move(bytes)) {}
  HRESULT QueryInterface(std::u16string_view iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!SameTextW(iid, IID_IUnknown) && !SameTextW(iid, IID_IStream)) return E_NOINTERFACE;
    AddRef();
    *out = static_cast<IStream*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return AddRefCount(); }
  ULONG Release() override { return ReleaseCount(); }
  HRESULT Read(void* buffer, ULONG size, ULONG* read) override {
    std::lock_guard<std::mutex> lock(mu_);
    // position_ never passes the end, so the subtraction can't wrap. With 5 bytes, reads of 4 give
    // 4 with S_OK, then 1 with S_FALSE, then 0 with S_FALSE.
    size_t n = std::min<size_t>(size, bytes_.size() - position_);
    if (n) std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    if (read) *read = static_cast<ULONG>(n);
    return n == size ? S_OK : S_FALSE;
  }

 private:
  std::mutex mu_;
  std::string bytes_;
  size_t position_ = 0;  // guarded by mu_
};

}  // namespace

IStream* SHCreateMemStream(const BYTE* data, UINT size) {
  if (!data && size) return nullptr;
  return new TMemStream(std::string(reinterpret_cast<const char*>(data), size));
}

HRESULT CoRegisterClassObject(const std::u16string& clsid, IUnknown* class_object,
                              DWORD cls_context, DWORD cls_flags, DWORD* cookie) {
  if (cookie) *cookie = 0;
  if (clsid.empty() || !class_object || !cookie) return E_INVALIDARG;
  (void)cls_context;  // every registration serves the process's own clients
  class_object->AddRef();
  std::lock_guard<std::mutex> lock(g_mu);
  *cookie = g_next_cookie++;
  g_object_classes[*cookie] = ObjectClassEntry{clsid, class_object, cls_flags, GetCurrentThreadId()};
  return S_OK;
}

HRESULT CoGetClassObject(const std::u16string& clsid, DWORD cls_context, void* server_info,
                         std::u16string_view iid, void** out) {
  (void)server_info;
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!(cls_context & (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER))) return REGDB_E_CLASSNOTREG;
  IUnknown* object = nullptr;
  bool withdrawn = false;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    for (auto it = g_object_classes.begin(); it != g_object_classes.end(); ++it) {
      if (!SameTextW(it->second.clsid, clsid) || it->second.thread != GetCurrentThreadId()) continue;
      object = it->second.object;
      // A single-use class object serves one client; the table's reference
      // passes to the query below.
      if (it->second.flags == REGCLS_SINGLEUSE) {
        g_object_classes.erase(it);
        withdrawn = true;
      }
      break;
    }
    // Taken under the lock, so that a revoke on another thread can't drop the last reference
    // first. A withdrawn entry passes on the table's own reference instead, and the Release below
    // balances either.
    if (object && !withdrawn) object->AddRef();
  }
  if (!object) return REGDB_E_CLASSNOTREG;
  HRESULT hr = object->QueryInterface(iid, out);
  object->Release();
  return hr;
}

TComObjectFactory::TComObjectFactory(std::u16string class_id, std::u16string class_name,
                                     std::u16string description, TClassInstancing instancing,
                                     TThreadingModel threading_model, TCreator creator)
    : class_id_(std::move(class_id)),
      class_name_(std::move(class_name)),
      description_(std::move(description)),
      instancing_(instancing),
      threading_model_(threading_model),
      creator_(std::move(creator)) {
  // An internal factory stays out of the table, so CoGetClassObject doesn't find it. A
  // ciSingleInstance factory is found once, since the first CoGetClassObject takes it out.
  if (instancing_ != ciInternal)
    CoRegisterClassObject(class_id_, this, CLSCTX_LOCAL_SERVER | CLSCTX_INPROC_SERVER,
                          instancing_ == ciSingleInstance ? REGCLS_SINGLEUSE : REGCLS_MULTIPLEUSE,
                          &cookie_);
}

TComObjectFactory::~TComObjectFactory() {
  if (cookie_) CoRevokeClassObject(cookie_);
}

HRESULT TComObjectFactory::QueryInterface(std::u16string_view iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!SameTextW(iid, IID_IUnknown) && !SameTextW(iid, IID_IClassFactory)) return E_NOINTERFACE;
  AddRef();
  *out = static_cast<IClassFactory*>(this);
  return S_OK;
}

HRESULT TComObjectFactory::CreateInstance(IUnknown* outer, std::u16string_view iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  IUnknown* object = creator_ ? creator_() : nullptr;
  if (!object) return E_FAIL;
  // The object comes with the creator's reference, and a successful query adds the caller's.
  // Releasing the first leaves the caller with its own, or gives the object up if the query
  // failed.
  HRESULT hr = object->QueryInterface(iid, out);
  object->Release();
  return hr;
}

HRESULT TComObjectFactory::LockServer(BOOL lock) {
  locks_ += lock ? 1 : -1;
  return S_OK;
}

}  // namespace win
