#include "platform/win/paths.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/win/session.h"
#include "platform/win/text.h"

namespace win {
namespace {

namespace fs = std::filesystem;

std::mutex g_mu;
std::string g_root PF_WIN_EARLY;           // guarded by g_mu
std::u16string g_module PF_WIN_EARLY;      // guarded by g_mu

std::string Root() {
  std::lock_guard<std::mutex> lock(g_mu);
  if (g_root.empty()) {
    const char* env = std::getenv("PF_WIN_ROOT");
    g_root = env && *env ? env : SessionDir() + "/root";
  }
  return g_root;
}

}  // namespace

void SetSandboxRoot(const std::string& host_folder) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_root = host_folder;
}

std::string MapPath(std::u16string_view p) {
  std::string s = WideToUtf8(p);
  if (!s.empty() && s[0] == '/') return s;
  for (auto& c : s)
    if (c == '\\') c = '/';
  if (s.size() >= 2 && s[1] == ':') {
    char drive = static_cast<char>(s[0] >= 'a' && s[0] <= 'z' ? s[0] - 32 : s[0]);
    std::string rest = s.substr(2);
    if (!rest.empty() && rest[0] != '/') rest = "/" + rest;
    return Root() + "/" + std::string(1, drive) + rest;
  }
  return s;
}

bool SHGetSpecialFolderPathW(int csidl, std::u16string* path) {
  const char16_t* p = nullptr;
  switch (csidl) {
    case CSIDL_APPDATA: p = u"C:\\Users\\user\\AppData\\Roaming"; break;
    case CSIDL_FAVORITES: p = u"C:\\Users\\user\\Favorites"; break;
    case CSIDL_DESKTOPDIRECTORY: p = u"C:\\Users\\user\\Desktop"; break;
    case CSIDL_SYSTEM: p = u"C:\\Windows\\System32"; break;
    default: return false;
  }
  if (path) *path = p;
  return true;
}

std::u16string GetModuleFileNameW() {
  {
    std::lock_guard<std::mutex> lock(g_mu);
    if (!g_module.empty()) return g_module;
  }
  std::error_code ec;
  auto exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::u16string() : Utf8ToWide(exe.string());
}

void SetModuleFileName(std::u16string_view path) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_module = std::u16string(path);
}

bool FileExistsW(std::u16string_view path) {
  std::error_code ec;
  return fs::is_regular_file(MapPath(path), ec);
}

bool DirectoryExistsW(std::u16string_view path) {
  std::error_code ec;
  return fs::is_directory(MapPath(path), ec);
}

bool ForceDirectoriesW(std::u16string_view path) {
  std::error_code ec;
  fs::create_directories(MapPath(path), ec);
  return fs::is_directory(MapPath(path), ec);
}

bool DeleteFileW(std::u16string_view path) {
  std::string p = MapPath(path);
  std::error_code ec;
  return fs::is_regular_file(p, ec) && fs::remove(p, ec);
}

bool DeleteTreeW(std::u16string_view path) {
  std::error_code ec;
  return fs::remove_all(MapPath(path), ec) > 0 && !ec;
}

bool ReadFileBytes(std::u16string_view path, std::string* bytes) {
  std::ifstream f(MapPath(path), std::ios::binary);
  if (!f) return false;
  std::stringstream ss;
  ss << f.rdbuf();
  *bytes = ss.str();
  return true;
}

bool WritePrivateFileBytes(std::u16string_view path, std::string_view bytes) {
  if (!WriteFileBytes(path, bytes)) return false;
  std::error_code ec;
  fs::permissions(MapPath(path), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
  return !ec;
}

bool GetFileSizeW(std::u16string_view path, uint64_t* size) {
  std::error_code ec;
  fs::path p(MapPath(path));
  if (!fs::is_regular_file(p, ec)) return false;
  uintmax_t n = fs::file_size(p, ec);
  if (ec) return false;
  *size = n;
  return true;
}

bool WriteFileBytes(std::u16string_view path, std::string_view bytes) {
  std::string p = MapPath(path);
  std::error_code ec;
  if (!fs::is_directory(fs::path(p).parent_path(), ec)) return false;
  // One temporary file per write: two threads writing the same path would
  // otherwise truncate each other's temporary file, and the loser's rename
  // would find it gone.
  static std::atomic<unsigned> writes{0};
  std::string tmp = p + ".tmp" + std::to_string(getpid()) + "." + std::to_string(writes.fetch_add(1));
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f.flush()) {
      fs::remove(tmp, ec);
      return false;
    }
  }
  fs::rename(tmp, p, ec);
  if (ec) {
    // A rename that fails (the path is a folder, say) is a failed write even when the temporary file
    // goes away cleanly: its own error code must not clear the rename's.
    std::error_code ignored;
    fs::remove(tmp, ignored);
    return false;
  }
  return true;
}

std::vector<DirEntry> ListDirectoryW(std::u16string_view folder) {
  std::vector<DirEntry> out;
  std::error_code ec;
  for (auto it = fs::directory_iterator(MapPath(folder), ec); !ec && it != fs::directory_iterator();
       it.increment(ec))
    out.push_back(DirEntry{Utf8ToWide(it->path().filename().string()), it->is_directory(ec)});
  return out;
}

}  // namespace win
