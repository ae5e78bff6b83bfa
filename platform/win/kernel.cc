#include "platform/win/kernel.h"

#include <dirent.h>
#include <fcntl.h>
#include <semaphore.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/win/kernel_internal.h"
#include "platform/win/paths.h"
#include "platform/win/session.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

extern char** environ;

namespace win {
namespace {

enum class Kind { kMapping, kSemaphore, kProcess, kToken };

struct Object {
  Kind kind = Kind::kMapping;
  int ref_fd = -1;      // shared flock held while the handle lives
  std::string posix;    // POSIX object name
  size_t size = 0;      // mapping size
  int shm_fd = -1;
  sem_t* sem = nullptr;
  LONG max = 0;
  pid_t pid = 0;
  bool exited = false;
  DWORD exit_code = STILL_ACTIVE;
  TokenState token;
};

std::mutex g_mu;
std::map<HANDLE, Object> g_objects PF_WIN_EARLY;         // guarded by g_mu
std::map<const void*, size_t> g_views PF_WIN_EARLY;       // guarded by g_mu
HANDLE g_next = 0x100;                       // guarded by g_mu
std::u16string g_command_line PF_WIN_EARLY;               // guarded by g_mu
bool g_command_line_set = false;             // guarded by g_mu

HANDLE Add(Object o) {
  std::lock_guard<std::mutex> lock(g_mu);
  HANDLE h = g_next;
  g_next += 4;
  g_objects.emplace(h, std::move(o));
  return h;
}

// Decides under a session-wide guard whether this process is the only holder
// of the named object (so it must be made anew) and takes a shared hold on
// it. Answers the hold's descriptor, or -1.
std::string HoldBase(const std::string& posix) { return SessionDir() + "/obj" + posix.substr(1); }

int Hold(const std::string& posix, bool* alone) {
  std::string base = HoldBase(posix);
  int guard = ::open((base + ".guard").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (guard < 0) return -1;
  ::flock(guard, LOCK_EX);
  int ref = ::open((base + ".ref").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (ref >= 0) {
    *alone = ::flock(ref, LOCK_EX | LOCK_NB) == 0;
    ::flock(ref, LOCK_SH);
  }
  return ref < 0 ? (::close(guard), -1) : (::flock(guard, LOCK_UN), ::close(guard), ref);
}

// Closes the object; the last holder in the session also removes the POSIX
// object, as the system frees a named object with its last handle.
void Release(Object& o) {
  if (o.sem) sem_close(o.sem);
  if (o.shm_fd >= 0) ::close(o.shm_fd);
  if (o.ref_fd < 0) return;
  std::string base = HoldBase(o.posix);
  int guard = ::open((base + ".guard").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (guard >= 0) ::flock(guard, LOCK_EX);
  if (::flock(o.ref_fd, LOCK_EX | LOCK_NB) == 0) {
    if (o.kind == Kind::kMapping) ::shm_unlink(o.posix.c_str());
    if (o.kind == Kind::kSemaphore) ::sem_unlink(o.posix.c_str());
  }
  ::close(o.ref_fd);
  if (guard >= 0) ::close(guard);
}

void Reap(Object& o, bool block) {
  if (o.kind != Kind::kProcess || o.exited) return;
  int status = 0;
  pid_t r = ::waitpid(o.pid, &status, block ? 0 : WNOHANG);
  if (r == o.pid) {
    o.exited = true;
    if (o.exit_code == STILL_ACTIVE)
      o.exit_code = WIFEXITED(status) ? static_cast<DWORD>(WEXITSTATUS(status))
                                      : static_cast<DWORD>(128 + WTERMSIG(status));
  } else if (r < 0 && errno == ECHILD) {
    o.exited = true;
    if (o.exit_code == STILL_ACTIVE) o.exit_code = 0;
  }
}

std::u16string QuoteArg(const std::u16string& a) {
  if (!a.empty() && a.find_first_of(u" \t\"") == std::u16string::npos) return a;
  std::u16string out = u"\"";
  for (char16_t c : a) {
    if (c == u'"') out += u'\\';
    out += c;
  }
  return out + u"\"";
}

}  // namespace

HANDLE AddToken(const TokenState& token) {
  Object o;
  o.kind = Kind::kToken;
  o.token = token;
  return Add(std::move(o));
}

bool FindToken(HANDLE handle, TokenState* token) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto it = g_objects.find(handle);
  if (it == g_objects.end() || it->second.kind != Kind::kToken) return false;
  *token = it->second.token;
  return true;
}

BOOL CloseHandle(HANDLE handle) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto it = g_objects.find(handle);
  if (it == g_objects.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Release(it->second);
  g_objects.erase(it);
  return TRUE;
}

HANDLE CreateFileMappingW(HANDLE file, DWORD, DWORD size_high, DWORD size_low,
                          std::u16string_view name) {
  if (file != INVALID_HANDLE_VALUE || name.empty() || size_high || !size_low) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Object o;
  o.kind = Kind::kMapping;
  o.posix = PosixObjectName("map", WideToUtf8(name));
  o.size = size_low;
  bool alone = false;
  o.ref_fd = Hold(o.posix, &alone);
  if (o.ref_fd < 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  if (alone) ::shm_unlink(o.posix.c_str());
  o.shm_fd = ::shm_open(o.posix.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  struct stat st{};
  if (o.shm_fd < 0 || ::fstat(o.shm_fd, &st) != 0 ||
      (static_cast<size_t>(st.st_size) < o.size && ::ftruncate(o.shm_fd, o.size) != 0)) {
    Release(o);
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  if (!alone) o.size = std::max<size_t>(o.size, static_cast<size_t>(st.st_size));
  HANDLE h = Add(std::move(o));
  SetLastError(alone ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
  return h;
}

void* MapViewOfFile(HANDLE mapping, DWORD, DWORD offset_high, DWORD offset_low,
                    size_t bytes) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto it = g_objects.find(mapping);
  if (it == g_objects.end() || it->second.kind != Kind::kMapping || offset_high ||
      offset_low) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  size_t len = bytes ? bytes : it->second.size;
  if (len > it->second.size) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  void* p = ::mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_SHARED, it->second.shm_fd, 0);
  if (p == MAP_FAILED) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  g_views[p] = len;
  return p;
}

BOOL UnmapViewOfFile(const void* view) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto it = g_views.find(view);
  if (it == g_views.end()) return FALSE;
  ::munmap(const_cast<void*>(view), it->second);
  g_views.erase(it);
  return TRUE;
}

HANDLE CreateSemaphoreW(LONG initial, LONG maximum, std::u16string_view name) {
  if (maximum <= 0 || initial < 0 || initial > maximum || name.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Object o;
  o.kind = Kind::kSemaphore;
  o.posix = PosixObjectName("sem", WideToUtf8(name));
  o.max = maximum;
  bool alone = false;
  o.ref_fd = Hold(o.posix, &alone);
  if (o.ref_fd < 0) return 0;
  if (alone) ::sem_unlink(o.posix.c_str());
  o.sem = ::sem_open(o.posix.c_str(), O_CREAT, 0600, static_cast<unsigned>(initial));
  if (o.sem == SEM_FAILED) {
    o.sem = nullptr;
    Release(o);
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  HANDLE h = Add(std::move(o));
  SetLastError(alone ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
  return h;
}

HANDLE OpenSemaphoreW(DWORD, BOOL, std::u16string_view name) {
  Object o;
  o.kind = Kind::kSemaphore;
  o.posix = PosixObjectName("sem", WideToUtf8(name));
  o.max = 0x7FFFFFFF;
  bool alone = false;
  o.ref_fd = Hold(o.posix, &alone);
  if (o.ref_fd < 0) return 0;
  if (alone) {  // nobody holds it: it does not exist
    Release(o);
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  o.sem = ::sem_open(o.posix.c_str(), 0);
  if (o.sem == SEM_FAILED) {
    o.sem = nullptr;
    Release(o);
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  return Add(std::move(o));
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG count, LONG* previous) {
  sem_t* sem;
  LONG max;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    auto it = g_objects.find(semaphore);
    if (it == g_objects.end() || it->second.kind != Kind::kSemaphore || count <= 0) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    sem = it->second.sem;
    max = it->second.max;
  }
  int value = 0;
  ::sem_getvalue(sem, &value);
  if (value + count > max) {
    SetLastError(298);  // too many posts
    return FALSE;
  }
  if (previous) *previous = value;
  for (LONG i = 0; i < count; ++i) ::sem_post(sem);
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD timeout_ms) {
  sem_t* sem = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    auto it = g_objects.find(handle);
    if (it == g_objects.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    if (it->second.kind == Kind::kSemaphore) sem = it->second.sem;
    else if (it->second.kind != Kind::kProcess) return WAIT_FAILED;
  }
  if (sem) {
    if (timeout_ms == INFINITE) {
      while (::sem_wait(sem) != 0)
        if (errno != EINTR) return WAIT_FAILED;
      return WAIT_OBJECT_0;
    }
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    ts.tv_sec += timeout_ms / 1000;
    ts.tv_nsec += static_cast<long>(timeout_ms % 1000) * 1000000L;
    if (ts.tv_nsec >= 1000000000L) ts.tv_sec++, ts.tv_nsec -= 1000000000L;
    while (::sem_timedwait(sem, &ts) != 0) {
      if (errno == ETIMEDOUT) return WAIT_TIMEOUT;
      if (errno != EINTR) return WAIT_FAILED;
    }
    return WAIT_OBJECT_0;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(g_mu);
      auto it = g_objects.find(handle);
      if (it == g_objects.end()) return WAIT_FAILED;
      Reap(it->second, false);
      if (it->second.exited) return WAIT_OBJECT_0;
    }
    if (timeout_ms != INFINITE && std::chrono::steady_clock::now() >= deadline)
      return WAIT_TIMEOUT;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

std::vector<std::u16string> CommandLineToArgvW(std::u16string_view s) {
  // Backslashes escape a quote (2n+1 backslashes + quote = n backslashes and
  // a literal quote); quotes group; blanks and tabs separate.
  std::vector<std::u16string> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == u' ' || s[i] == u'\t')) ++i;
    if (i >= s.size()) break;
    std::u16string arg;
    bool quoted = false;
    while (i < s.size() && (quoted || (s[i] != u' ' && s[i] != u'\t'))) {
      if (s[i] == u'\\') {
        size_t n = 0;
        while (i < s.size() && s[i] == u'\\') ++n, ++i;
        if (i < s.size() && s[i] == u'"') {
          arg.append(n / 2, u'\\');
          if (n % 2) {
            arg += u'"';
            ++i;
          }
        } else {
          arg.append(n, u'\\');
        }
      } else if (s[i] == u'"') {
        quoted = !quoted;
        ++i;
      } else {
        arg += s[i++];
      }
    }
    out.push_back(arg);
  }
  return out;
}

namespace {

// The session's process table: one file per process the layer started,
// named by its pid, holding the process's start time (so that a reused pid
// is not taken for it), its Windows image path and its command line,
// separated by NULs. Snapshots and termination see only these processes.
std::string ProcessTableDir() {
  std::string dir = SessionDir() + "/processes";
  ::mkdir(dir.c_str(), 0700);
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
    return std::string();
  return dir;
}

// The start time from /proc/<pid>/stat (field 22), empty for a process that
// is gone or a zombie.
std::string StartTimeOf(DWORD pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(f, stat);
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::string();
  std::istringstream fields(stat.substr(close + 1));
  std::string field, state;
  for (int i = 3; i <= 22 && fields >> field; ++i) {
    if (i == 3) state = field;
    if (i == 22) return state == "Z" || state == "X" ? std::string() : field;
  }
  return std::string();
}

struct SessionProcess {
  std::u16string image, command_line;
};

// The table's entry of a live process; an entry of a process that has gone
// (or whose pid now names another process) is removed.
bool ReadSessionProcess(DWORD pid, SessionProcess* out) {
  std::string dir = ProcessTableDir();
  if (dir.empty() || pid == 0) return false;
  std::string path = dir + "/" + std::to_string(pid);
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  size_t a = bytes.find('\0'), b = a == std::string::npos ? a : bytes.find('\0', a + 1);
  std::string start = StartTimeOf(pid);
  if (b == std::string::npos || start.empty() || bytes.compare(0, a, start) != 0) {
    ::unlink(path.c_str());
    return false;
  }
  out->image = Utf8ToWide(bytes.substr(a + 1, b - a - 1));
  out->command_line = Utf8ToWide(bytes.substr(b + 1));
  return true;
}

void WriteSessionProcess(DWORD pid, std::u16string_view image, std::u16string_view command_line) {
  std::string dir = ProcessTableDir();
  std::string start = StartTimeOf(pid);
  if (dir.empty() || start.empty()) return;
  std::string path = dir + "/" + std::to_string(pid);
  std::string tmp = path + ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f << start << '\0' << WideToUtf8(image) << '\0' << WideToUtf8(command_line);
    if (!f.flush()) return;
  }
  ::rename(tmp.c_str(), path.c_str());
}

}  // namespace

BOOL CreateProcessW(std::u16string_view application, std::u16string_view command_line,
                    int, PROCESS_INFORMATION* info) {
  auto args = CommandLineToArgvW(command_line);
  std::u16string program = application.empty() ? (args.empty() ? u"" : args[0])
                                               : std::u16string(application);
  if (program.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  std::string path = MapPath(program);
  std::vector<std::string> argv_s;
  argv_s.push_back(path);
  for (size_t i = 1; i < args.size(); ++i) argv_s.push_back(WideToUtf8(args[i]));
  std::vector<char*> argv;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The child reads the command line back in its Windows form.
  std::vector<std::string> env_s;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("PF_WIN_CMDLINE=", 0) != 0 && std::string(*e).rfind("PF_WIN_IMAGE=", 0) != 0)
      env_s.push_back(*e);
  std::u16string full = command_line.empty() ? QuoteArg(program) : std::u16string(command_line);
  env_s.push_back("PF_WIN_CMDLINE=" + WideToUtf8(full));
  env_s.push_back("PF_WIN_IMAGE=" + WideToUtf8(program));
  std::vector<char*> envp;
  for (auto& e : env_s) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  WriteSessionProcess(static_cast<DWORD>(pid), program, full);
  Object o;
  o.kind = Kind::kProcess;
  o.pid = pid;
  HANDLE h = Add(std::move(o));
  if (info) *info = PROCESS_INFORMATION{h, 0, static_cast<DWORD>(pid), 0};
  return TRUE;
}

BOOL GetExitCodeProcess(HANDLE process, DWORD* code) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto it = g_objects.find(process);
  if (it == g_objects.end() || it->second.kind != Kind::kProcess || !code) return FALSE;
  Reap(it->second, false);
  *code = it->second.exited ? it->second.exit_code : STILL_ACTIVE;
  return TRUE;
}

BOOL TerminateProcess(HANDLE process, UINT exit_code) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto it = g_objects.find(process);
  if (it == g_objects.end() || it->second.kind != Kind::kProcess) return FALSE;
  Object& o = it->second;
  Reap(o, false);
  if (o.exited) return FALSE;
  if (::kill(o.pid, SIGKILL) != 0) return FALSE;
  o.exit_code = exit_code;
  Reap(o, true);
  return TRUE;
}

std::u16string GetCommandLineW() {
  std::lock_guard<std::mutex> lock(g_mu);
  if (!g_command_line_set) {
    g_command_line_set = true;
    if (const char* env = std::getenv("PF_WIN_CMDLINE")) g_command_line = Utf8ToWide(env);
  }
  return g_command_line;
}

void SetCommandLineFromArgs(int argc, const char* const* argv) {
  if (std::getenv("PF_WIN_CMDLINE")) return;  // our creator's form wins
  std::u16string line;
  for (int i = 0; i < argc; ++i) {
    if (i) line += u' ';
    line += QuoteArg(Utf8ToWide(argv[i]));
  }
  std::lock_guard<std::mutex> lock(g_mu);
  g_command_line = line;
  g_command_line_set = true;
}

}  // namespace win

namespace win {
namespace {
std::mutex g_ver_mu;
OSVERSIONINFOEXA g_version{156, 6, 1, 7601, VER_PLATFORM_WIN32_NT, VER_NT_WORKSTATION};
bool g_version_fails = false;
}  // namespace

BOOL GetVersionExA(OSVERSIONINFOEXA* info) {
  std::lock_guard<std::mutex> lock(g_ver_mu);
  if (!info || info->dwOSVersionInfoSize != 156 || g_version_fails) return FALSE;
  *info = g_version;
  return TRUE;
}

void SetReportedVersion(DWORD platform, DWORD major, DWORD minor, BYTE product_type,
                        bool fails) {
  std::lock_guard<std::mutex> lock(g_ver_mu);
  g_version = OSVERSIONINFOEXA{156, major, minor, 0, platform, product_type};
  g_version_fails = fails;
}

}  // namespace win

namespace win {

std::vector<PROCESSENTRY> EnumProcessesSnapshot() {
  std::vector<PROCESSENTRY> out;
  std::string dir = ProcessTableDir();
  DIR* d = dir.empty() ? nullptr : ::opendir(dir.c_str());
  if (!d) return out;
  std::vector<DWORD> pids;
  while (dirent* e = ::readdir(d)) {
    char* end = nullptr;
    unsigned long pid = std::strtoul(e->d_name, &end, 10);
    if (end && !*end && pid > 0 && pid <= 0x7FFFFFFF) pids.push_back(static_cast<DWORD>(pid));
  }
  ::closedir(d);
  for (DWORD pid : pids) {
    SessionProcess p;
    if (!ReadSessionProcess(pid, &p)) continue;
    out.push_back(PROCESSENTRY{pid, p.image.substr(p.image.find_last_of(u"/\\") + 1)});
  }
  return out;
}

std::u16string GetProcessImagePathOf(DWORD pid) {
  SessionProcess p;
  if (pid != static_cast<DWORD>(::getpid()) && ReadSessionProcess(pid, &p)) return p.image;
  if (pid == static_cast<DWORD>(::getpid())) {
    // Started by the layer: the Windows path our creator gave, when it names
    // this very program.
    const char* image = std::getenv("PF_WIN_IMAGE");
    std::error_code ec;
    if (image && *image && std::filesystem::equivalent(MapPath(Utf8ToWide(image)), "/proc/self/exe", ec))
      return Utf8ToWide(image);
  }
  char buf[4096];
  std::string link = "/proc/" + std::to_string(pid) + "/exe";
  ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
  if (n <= 0) return std::u16string();
  std::string path(buf, static_cast<size_t>(n));
  const std::string deleted = " (deleted)";
  if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
    path.resize(path.size() - deleted.size());
  return Utf8ToWide(path);
}

std::u16string GetProcessCommandLineOf(DWORD pid) {
  SessionProcess p;
  if (pid == static_cast<DWORD>(::getpid())) return GetCommandLineW();
  if (ReadSessionProcess(pid, &p)) return p.command_line;
  auto read_all = [](const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  };
  std::string env = read_all("/proc/" + std::to_string(pid) + "/environ");
  const std::string key = "PF_WIN_CMDLINE=";
  for (size_t pos = 0; pos < env.size();) {
    size_t end = env.find('\0', pos);
    if (end == std::string::npos) end = env.size();
    if (env.compare(pos, key.size(), key) == 0)
      return Utf8ToWide(env.substr(pos + key.size(), end - pos - key.size()));
    pos = end + 1;
  }
  std::string raw = read_all("/proc/" + std::to_string(pid) + "/cmdline");
  std::u16string line;
  size_t start = 0;
  for (size_t i = 0; i <= raw.size(); ++i) {
    if (i == raw.size() || raw[i] == '\0') {
      if (i > start || i < raw.size()) {
        if (!line.empty()) line += u' ';
        line += QuoteArg(Utf8ToWide(raw.substr(start, i - start)));
      }
      start = i + 1;
      if (i + 1 >= raw.size()) break;
    }
  }
  return line;
}

BOOL TerminateProcessById(DWORD pid, UINT exit_code) {
  bool child = false;
  {
    // A child of ours keeps the exit code it was ended with.
    std::lock_guard<std::mutex> lock(g_mu);
    for (auto& [h, o] : g_objects)
      if (o.kind == Kind::kProcess && o.pid == static_cast<pid_t>(pid) && !o.exited) {
        o.exit_code = exit_code;
        child = true;
      }
  }
  // Only processes of the session: a pid from outside it (or one reused by
  // another program since) is not ours to end.
  SessionProcess p;
  if (pid == 0 || pid > 0x7FFFFFFF || (!child && !ReadSessionProcess(pid, &p))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return ::kill(static_cast<pid_t>(pid), SIGKILL) == 0 ? TRUE : FALSE;
}

std::u16string GetShortPathNameW(std::u16string_view path) { return std::u16string(path); }

}  // namespace win
