#include "platform/win/session.h"

#include "platform/win/wintypes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace win {
namespace {

std::mutex g_mu;
std::string g_name PF_WIN_EARLY;  // guarded by g_mu

uint64_t Fnv1a(const std::string& s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

std::string Sanitize(const std::string& s) {
  std::string clean;
  for (char c : s) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '_' || c == '-';
    clean.push_back(ok ? c : '_');
  }
  return clean;
}

}  // namespace

void SetSessionName(const std::string& name) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_name = name;
}

std::string SessionName() {
  std::lock_guard<std::mutex> lock(g_mu);
  if (g_name.empty()) {
    const char* env = std::getenv("PF_WIN_SESSION");
    g_name = env && *env ? env : "u" + std::to_string(getuid());
  }
  return g_name;
}

std::string SessionDir() {
  std::string dir = "/tmp/pfwin-" + Sanitize(SessionName());
  ::mkdir(dir.c_str(), 0700);
  // The session's trust boundary: a folder of ours that only we can enter.
  // One of another user is left alone (and the layer then refuses to share
  // windows through it).
  struct stat st {};
  if (::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
      (st.st_mode & 077))
    ::chmod(dir.c_str(), 0700);
  return dir;
}

void RemoveSessionDirAtExit() {
  static const bool once = [] {
    return std::atexit([] {
      std::string dir = SessionDir();
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }) == 0;
  }();
  (void)once;
}

std::string PosixObjectName(const std::string& kind, const std::string& name) {
  std::string out = "/pfwin-" + Sanitize(SessionName()) + "-" + kind + "-" + Sanitize(name);
  // POSIX names are limited (semaphore names to about 250 bytes).
  if (out.size() > 200) {
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx",
                  static_cast<unsigned long long>(Fnv1a(out)));
    out = out.substr(0, 180) + hash;
  }
  return out;
}

}  // namespace win
