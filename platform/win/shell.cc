#include "platform/win/shell.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <mutex>
#include <cstdlib>
#include <vector>

#include "platform/win/kernel.h"
#include "platform/win/paths.h"
#include "platform/win/registry.h"
#include "platform/win/window.h"
#include "platform/win/text.h"

namespace win {
namespace {

std::atomic<int> g_elevations{0};

std::vector<std::u16string> Lines(const std::string& bytes) {
  std::u16string text = Utf8ToWide(bytes);
  std::vector<std::u16string> out;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i)
    if (i == text.size() || text[i] == u'\n') {
      std::u16string line = text.substr(start, i - start);
      if (!line.empty() && line.back() == u'\r') line.pop_back();
      out.push_back(line);
      start = i + 1;
    }
  return out;
}

constexpr char kLinkMagic[] = "[PFWIN-SHELLLINK]";

}  // namespace

bool GetFileVersionInfoW(std::u16string_view file, TFileVersionInfo* info) {
  std::string bytes;
  if (!FileExistsW(file) || !ReadFileBytes(std::u16string(file) + u".version", &bytes)) return false;
  auto lines = Lines(bytes);
  if (lines.empty()) return false;
  TFileVersionInfo out;
  int part = 0;
  unsigned v = 0;
  bool digits = false, ok = true;
  for (char16_t c : lines[0] + u".") {
    if (c >= u'0' && c <= u'9') {
      v = v * 10 + (c - u'0');
      digits = true;
      ok = ok && v <= 0xFFFF;
    } else if (c == u'.' && digits && part < 4) {
      out.fixed[part++] = static_cast<WORD>(v);
      v = 0;
      digits = false;
    } else {
      ok = false;
      break;
    }
  }
  out.has_fixed = ok && part == 4;
  for (size_t i = 1; i < lines.size(); ++i) {
    size_t eq = lines[i].find(u'=');
    if (eq != std::u16string::npos) out.strings[lines[i].substr(0, eq)] = lines[i].substr(eq + 1);
  }
  *info = std::move(out);
  return true;
}

BOOL ShellExecuteExW(std::u16string_view verb, std::u16string_view file,
                     std::u16string_view parameters, int show, HANDLE* process) {
  if (SameTextW(verb, u"runas")) ++g_elevations;
  std::u16string line = u"\"" + std::u16string(file) + u"\"";
  if (!parameters.empty()) line += u" " + std::u16string(parameters);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(file, line, show, &pi)) return FALSE;
  if (process)
    *process = pi.hProcess;
  else
    CloseHandle(pi.hProcess);
  return TRUE;
}

int ElevationRequests() { return g_elevations.load(); }

bool SaveShellLink(std::u16string_view path, const TShellLink& link) {
  std::u16string text = AsciiToWide(kLinkMagic) + u"\nTarget=" + link.target +
                        u"\nArguments=" + link.arguments + u"\nDescription=" + link.description +
                        u"\nWorkingFolder=" + link.working_folder + u"\nIconFile=" +
                        link.icon_file + u"\nIconIndex=" +
                        AsciiToWide(std::to_string(link.icon_index)) + u"\n";
  return WriteFileBytes(path, WideToUtf8(text));
}

bool LoadShellLink(std::u16string_view path, TShellLink* link) {
  std::string bytes;
  if (!ReadFileBytes(path, &bytes) || bytes.rfind(kLinkMagic, 0) != 0) return false;
  TShellLink out;
  for (const auto& line : Lines(bytes)) {
    size_t eq = line.find(u'=');
    if (eq == std::u16string::npos) continue;
    std::u16string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == u"Target") out.target = value;
    else if (key == u"Arguments") out.arguments = value;
    else if (key == u"Description") out.description = value;
    else if (key == u"WorkingFolder") out.working_folder = value;
    else if (key == u"IconFile") out.icon_file = value;
    else if (key == u"IconIndex") out.icon_index = std::atoi(WideToUtf8(value).c_str());
  }
  *link = std::move(out);
  return true;
}

}  // namespace win

// ---- the shell's view of files

namespace win {
namespace {

std::u16string Extension(std::u16string_view path) {
  size_t slash = path.find_last_of(u"\\/");
  size_t dot = path.rfind(u'.');
  if (dot == std::u16string_view::npos || (slash != std::u16string_view::npos && dot < slash)) return u"";
  return WideLower(path.substr(dot));
}

// The default value of an HKCR key, empty when missing.
std::u16string ClassDefault(std::u16string_view key) {
  HKEY k;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key, KEY_READ, &k) != ERROR_SUCCESS) return u"";
  DWORD type = 0, size = 0;
  std::u16string out;
  if (RegQueryValueExW(k, u"", &type, nullptr, &size) == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ) &&
      size >= 2) {
    std::u16string buffer(size / 2, u'\0');
    if (RegQueryValueExW(k, u"", &type, reinterpret_cast<BYTE*>(buffer.data()), &size) == ERROR_SUCCESS) {
      buffer.resize(size / 2);
      while (!buffer.empty() && buffer.back() == u'\0') buffer.pop_back();
      out = buffer;
    }
  }
  RegCloseKey(k);
  return out;
}

struct TOrganizeRecord {
  std::mutex mu;
  std::vector<TOrganizeCall> calls;
};
TOrganizeRecord& Organize() {
  static TOrganizeRecord r;
  return r;
}

// Watches live on the forms' thread (their events are delivered there).
std::vector<TShellChangeNotifier*>& Watches() {
  static std::vector<TShellChangeNotifier*> watches;
  return watches;
}

bool UnderFolder(std::u16string_view root, std::u16string_view path) {
  if (root.empty() || path.size() < root.size()) return false;
  if (WideLower(path.substr(0, root.size())) != WideLower(root)) return false;
  return path.size() == root.size() || root.back() == u'\\' || path[root.size()] == u'\\';
}

}  // namespace

std::u16string SHGetDisplayName(std::u16string_view path) {
  std::u16string_view p = path;
  while (p.size() > 3 && p.back() == u'\\') p.remove_suffix(1);
  size_t slash = p.find_last_of(u"\\/");
  std::u16string name(slash == std::u16string_view::npos ? p : p.substr(slash + 1));
  std::u16string ext = Extension(name);
  if ((ext == u".url" || ext == u".lnk") && !DirectoryExistsW(path)) name.resize(name.size() - ext.size());
  return name;
}

std::u16string SHGetTypeName(std::u16string_view path) {
  if (DirectoryExistsW(path)) return u"File folder";
  std::u16string ext = Extension(path);
  if (!ext.empty()) {
    std::u16string cls = ClassDefault(ext);
    if (!cls.empty()) {
      std::u16string name = ClassDefault(cls);
      if (!name.empty()) return name;
    }
  }
  if (ext == u".url") return u"Internet Shortcut";
  if (ext == u".lnk") return u"Shortcut";
  if (ext.empty()) return u"File";
  std::u16string upper;
  for (char16_t c : ext.substr(1)) upper += (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
  return upper + u" File";
}

int SHGetSmallIconIndex(std::u16string_view path) {
  if (DirectoryExistsW(path)) return 3;
  if (!FileExistsW(path)) return -1;
  return SHGetSmallIconIndexOf(path, false);
}

int SHGetSmallIconIndexOf(std::u16string_view path, bool directory) {
  if (directory) return 3;
  std::u16string ext = Extension(path);
  if (ext == u".url") return 14;
  if (ext == u".lnk") return 29;
  return 0;
}

bool GetFileDosDateTime(std::u16string_view path, uint32_t* dos) {
  struct stat st;
  if (::stat(MapPath(path).c_str(), &st) != 0) return false;
  time_t t = st.st_mtime;
  struct tm local;
  if (!localtime_r(&t, &local) || local.tm_year < 80) return false;
  uint32_t date = static_cast<uint32_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  uint32_t time = static_cast<uint32_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  *dos = (date << 16) | time;
  return true;
}

bool DoOrganizeFavDlg(std::u16string_view library, HWND owner, std::string_view folder) {
  std::lock_guard<std::mutex> lock(Organize().mu);
  Organize().calls.push_back(TOrganizeCall{std::u16string(library), owner, std::string(folder)});
  return true;
}

std::vector<TOrganizeCall> OrganizeFavDlgCalls() {
  std::lock_guard<std::mutex> lock(Organize().mu);
  return Organize().calls;
}

TShellChangeNotifier::TShellChangeNotifier() { Watches().push_back(this); }

TShellChangeNotifier::~TShellChangeNotifier() {
  auto& w = Watches();
  w.erase(std::remove(w.begin(), w.end(), this), w.end());
  if (timer_window_) DestroyWindow(timer_window_);
  if (inotify_ >= 0) ::close(inotify_);
}

void TShellChangeNotifier::AddDiskWatch(const std::string& host, const std::u16string& folder, int depth) {
  if (depth > 32) return;
  int wd = inotify_add_watch(inotify_, host.c_str(),
                             IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ONLYDIR);
  if (wd < 0) return;
  watched_[wd] = folder;
  for (const DirEntry& e : ListDirectoryW(folder))
    if (e.directory) AddDiskWatch(host + "/" + WideToUtf8(e.name), folder + u"\\" + e.name, depth + 1);
}

bool TShellChangeNotifier::WatchDisk() {
  if (inotify_ >= 0) return true;
  inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify_ < 0) return false;
  std::u16string root = Root;
  while (root.size() > 3 && root.back() == u'\\') root.pop_back();
  AddDiskWatch(MapPath(root), root, 0);
  if (watched_.empty()) return false;
  RegisterClassW(u"TShellWatch", nullptr);
  timer_window_ = CreateWindowExW(0, u"TShellWatch", u"", 0, 0, 0, 0, 0, 0);
  SetWindowProc(timer_window_, [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == 0x0113 /* WM_TIMER */) {
      PollDisk();
      return 0;
    }
    return DefWindowProcW(h, m, w, l);
  });
  SetTimer(timer_window_, 1, 200, nullptr);
  return true;
}

void TShellChangeNotifier::PollDisk() {
  if (inotify_ < 0) return;
  struct Seen {
    TShellEvent event;
    std::u16string a, b;
  };
  std::vector<Seen> seen;
  std::map<uint32_t, size_t> moves;  // cookie -> index of its move-from
  alignas(struct inotify_event) char buffer[16384];
  for (;;) {
    ssize_t n = ::read(inotify_, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(struct inotify_event)) <= n;) {
      const auto* ev = reinterpret_cast<const struct inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(struct inotify_event) + ev->len);
      if (at > n) break;
      auto folder = watched_.find(ev->wd);
      if (folder == watched_.end() || ev->len == 0) continue;
      std::u16string path = folder->second + u"\\" + Utf8ToWide(std::string(ev->name, strnlen(ev->name, ev->len)));
      bool dir = ev->mask & IN_ISDIR;
      if (ev->mask & IN_CREATE) {
        seen.push_back({dir ? neFolderCreate : neFileCreate, path, u""});
        if (dir) AddDiskWatch(MapPath(path), path, 1);
      } else if (ev->mask & IN_DELETE) {
        seen.push_back({dir ? neFolderDelete : neFileDelete, path, u""});
      } else if (ev->mask & IN_MOVED_FROM) {
        moves[ev->cookie] = seen.size();
        seen.push_back({dir ? neFolderDelete : neFileDelete, path, u""});
      } else if (ev->mask & IN_MOVED_TO) {
        auto from = moves.find(ev->cookie);
        if (from != moves.end()) {
          Seen& s = seen[from->second];
          s.event = dir ? neFolderRename : neFileRename;
          s.b = path;
          moves.erase(from);
        } else {
          seen.push_back({dir ? neFolderCreate : neFileCreate, path, u""});
        }
        if (dir) AddDiskWatch(MapPath(path), path, 1);
      } else if (ev->mask & IN_CLOSE_WRITE) {
        seen.push_back({neFileChange, path, u""});
      }
    }
  }
  for (const Seen& s : seen)
    if (Enabled && (Filter & s.event) && OnChange) OnChange(s.event, s.a, s.b);
}

void SHChangeNotify(TShellEvent event, std::u16string_view item1, std::u16string_view item2) {
  // A handler may free watches: deliver to those still registered.
  std::vector<TShellChangeNotifier*> targets = Watches();
  std::u16string a(item1), b(item2);
  for (TShellChangeNotifier* n : targets) {
    auto& live = Watches();
    if (std::find(live.begin(), live.end(), n) == live.end()) continue;
    if (!n->Enabled || !(n->Filter & event) || !n->OnChange) continue;
    if (!UnderFolder(n->Root, a) && !UnderFolder(n->Root, b)) continue;
    n->OnChange(event, a, b);
  }
}

}  // namespace win
