#include "npplugin/dllsync.h"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>

#include "core/ufunction2.h"
#include "core/uregistry.h"
#include "npplugin/npplugin.h"
#include "npplugin/test.h"
#include "platform/win/kernel.h"
#include "platform/win/paths.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

namespace npc {
namespace {

using namespace win;

HWND g_library_window = 0;
std::unique_ptr<TSyncHelper> g_sync;
TSyncHelper* g_current_sync = nullptr;

constexpr char16_t kLibraryWindowClass[] = u"TCorvessaLibraryWindow";
constexpr char16_t kSyncWindowClass[] = u"TCorvessaSyncHelper";

struct Pending {
  std::function<void()> call;
  bool done = false;
};
std::mutex g_mu;
std::condition_variable g_cv PF_WIN_EARLY;
std::deque<std::shared_ptr<Pending>> g_pending PF_WIN_EARLY;  // guarded by g_mu

std::u16string HostPathOf(std::u16string_view path) { return Utf8ToWide(MapPath(path)); }

std::u16string FileNameOf(const std::u16string& path) {
  size_t pos = path.find_last_of(u"\\/");
  return pos == std::u16string::npos ? path : path.substr(pos + 1);
}

}  // namespace

void LibraryMain() {
  RegisterPluginTestForm();
  g_sync = std::make_unique<TSyncHelper>();
  LibraryProc(DLL_PROCESS_ATTACH);
}

void LibraryEnd() {
  LibraryProc(DLL_PROCESS_DETACH);
  g_sync.reset();
  TPlugins::Clear();
  // The layer outlives the library in the host process; it must keep no
  // procedure of this library's code.
  UnregisterClassW(kLibraryWindowClass);
  UnregisterClassW(kSyncWindowClass);
}

void LibraryProc(int reason) {
  if (reason == DLL_PROCESS_ATTACH) {
    RegisterClassW(kLibraryWindowClass, DefWindowProcW);
    g_library_window = CreateWindowExW(0, kLibraryWindowClass, u"", 0, 0, 0, 0, 0, 0);
  } else if (reason == DLL_PROCESS_DETACH) {
    if (g_library_window) DestroyWindow(g_library_window);
    g_library_window = 0;
    cv::RegDeleteTree(HKEY_CURRENT_USER, "Software\\KestrelExtension\\corvessa\\temp\\p");
  }
}

HWND LibraryWindow() { return g_library_window; }

TSyncHelper::TSyncHelper() {
  RegisterClassW(kSyncWindowClass, DefWindowProcW);
  window_ = CreateWindowExW(0, kSyncWindowClass, u"", 0, 0, 0, 0, 0, 0);
  thread_ = GetCurrentThreadId();
  SetWindowProc(window_, [this](HWND h, UINT m, WPARAM w, LPARAM l) { return WndProc(h, m, w, l); });
  g_current_sync = this;
}

TSyncHelper::~TSyncHelper() {
  if (g_current_sync == this) g_current_sync = nullptr;
  // A worker whose call was queued but not yet run waited for it for ever
  // once the helper went with the library: its wake-up message dies with the
  // window. On the library's thread the calls still run here, as they would
  // have on that message.
  if (GetCurrentThreadId() == thread_) RunPending();
  DestroyWindow(window_);
}

TSyncHelper* TSyncHelper::Current() { return g_current_sync; }

void TSyncHelper::Wake() { PostMessageW(window_, WM_USER, 0, 0); }

void TSyncHelper::Synchronize(const std::function<void()>& call) {
  if (GetCurrentThreadId() == thread_) {
    call();
    return;
  }
  auto p = std::make_shared<Pending>();
  p->call = call;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    g_pending.push_back(p);
  }
  Wake();
  std::unique_lock<std::mutex> lock(g_mu);
  g_cv.wait(lock, [&] { return p->done; });
}

void TSyncHelper::RunPending() {
  for (;;) {
    std::shared_ptr<Pending> p;
    {
      std::lock_guard<std::mutex> lock(g_mu);
      if (g_pending.empty()) return;
      p = g_pending.front();
      g_pending.pop_front();
    }
    try {
      p->call();
    } catch (...) {
    }
    {
      std::lock_guard<std::mutex> lock(g_mu);
      p->done = true;
    }
    g_cv.notify_all();
  }
}

LRESULT TSyncHelper::WndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_USER) {
    RunPending();
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

std::u16string GetProcessImagePath(DWORD pid, bool full) {
  // The whole path, however long: one cut at 260 units would never match
  // the path it is compared with, and that process would never be ended.
  std::u16string path = GetProcessImagePathOf(pid);
  return full ? path : FileNameOf(path);
}

bool KillProcessesByPath(std::u16string_view path) {
  try {
    std::u16string wanted = GetShortPathNameW(HostPathOf(path));
    bool result = false;
    for (const auto& e : EnumProcessesSnapshot()) {
      // Never the host itself: ending it would kill the browser.
      if (e.pid == GetCurrentProcessId()) continue;
      std::u16string image = GetProcessImagePath(e.pid, true);
      if (image.empty()) image = e.exe_file;
      if (SameTextW(GetShortPathNameW(HostPathOf(image)), wanted)) result = TerminateProcessById(e.pid, 0);
    }
    return result;
  } catch (...) {
    return false;
  }
}

std::u16string CommandLineArgument(std::u16string_view line, int index) {
  size_t i = 0;
  for (int n = 0;; ++n) {
    while (i < line.size() && line[i] >= 1 && line[i] <= 32) ++i;
    if (i >= line.size()) return std::u16string();
    if (i + 1 < line.size() && line[i] == u'"' && line[i + 1] == u'"') i += 2;
    std::u16string arg;
    while (i < line.size() && !(line[i] >= 1 && line[i] <= 32)) {
      if (line[i] == u'"') {
        size_t close = line.find(u'"', i + 1);
        if (close == std::u16string_view::npos) close = line.size();
        arg.append(line.substr(i + 1, close - i - 1));
        i = close + 1;
      } else {
        arg.push_back(line[i++]);
      }
    }
    if (n == index) return arg;
  }
}

bool KillProcessesByPathAndArg(std::u16string_view path, std::u16string_view argument) {
  try {
    std::u16string wanted = FileNameOf(GetShortPathNameW(HostPathOf(path)));
    bool result = false;
    for (const auto& e : EnumProcessesSnapshot()) {
      if (e.pid == GetCurrentProcessId()) continue;  // never the host itself
      std::u16string image = GetProcessImagePath(e.pid, true);
      if (!SameTextW(FileNameOf(GetShortPathNameW(HostPathOf(image))), wanted)) continue;
      std::u16string arg = TrimW(CommandLineArgument(GetProcessCommandLine(e.pid), 1));
      if (SameTextW(arg, argument)) result = TerminateProcessById(e.pid, 0);
    }
    return result;
  } catch (...) {
    return false;
  }
}

std::u16string GetProcessCommandLine(DWORD pid) { return GetProcessCommandLineOf(pid); }

bool DeleteFolderSilently(std::u16string_view path) {
  try {
    return DeleteTreeW(path);
  } catch (...) {
    return false;
  }
}

void DeleteOldCoreFolder() {
  try {
    std::u16string folder =
        cv::GetSpecialFolderPath(CSIDL_APPDATA) + u"Kestrel\\Extension\\corvessa\\core";
    if (DirectoryExistsW(folder)) DeleteFolderSilently(folder);
  } catch (...) {
  }
}

std::string EscapeReturnText(std::u16string_view text) {
  std::string out;
  char buf[8];
  for (char16_t c : text) {
    if (c < 128) {
      out.push_back(static_cast<char>(c));
    } else {
      std::snprintf(buf, sizeof buf, "%%u%04X", static_cast<unsigned>(c));
      out += buf;
    }
  }
  return out;
}

}  // namespace npc
