#include "platform/win/modules.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win/com.h"
#include "platform/win/security.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

namespace win {
namespace {

constexpr HMODULE kShell32 = 0x7C000000u;
constexpr HMODULE kAdvapi32 = 0x77D00000u;
constexpr HMODULE kOleacc = 0x74C80000u;

struct Module {
  std::u16string_view name;  // lower case, without ".dll"
  HMODULE handle;
};
constexpr Module kModules[] = {
    {u"shell32", kShell32}, {u"advapi32", kAdvapi32}, {u"oleacc", kOleacc}};

struct Export {
  HMODULE module;
  std::string_view name;
  FARPROC proc;
};

const std::vector<Export>& Exports() {
  static const std::vector<Export> exports = {
      {kShell32, "IsUserAnAdmin", reinterpret_cast<FARPROC>(&IsUserAnAdmin)},
      {kShell32, "SHTestTokenMembership", reinterpret_cast<FARPROC>(&SHTestTokenMembership)},
      {kAdvapi32, "CheckTokenMembership", reinterpret_cast<FARPROC>(&CheckTokenMembership)},
      {kOleacc, "ObjectFromLresult", reinterpret_cast<FARPROC>(&ObjectFromLresult)},
  };
  return exports;
}

std::mutex g_mu;
std::map<std::string, FARPROC, std::less<>> g_replaced PF_WIN_EARLY;  // guarded by g_mu
std::map<std::string, unsigned, std::less<>> g_lookups PF_WIN_EARLY;  // guarded by g_mu

}  // namespace

HMODULE LoadLibraryW(std::u16string_view name) {
  std::u16string lower = WideLower(name);
  if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, u".dll") == 0)
    lower.resize(lower.size() - 4);
  for (const Module& m : kModules)
    if (lower == m.name) return m.handle;
  SetLastError(ERROR_MOD_NOT_FOUND);
  return 0;
}

FARPROC GetProcAddress(HMODULE module, std::string_view name) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto counted = g_lookups.find(name);
  if (counted == g_lookups.end()) counted = g_lookups.emplace(std::string(name), 0).first;
  ++counted->second;
  bool known = false;
  for (const Module& m : kModules) known = known || m.handle == module;
  if (!known) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  for (const Export& e : Exports()) {
    if (e.module != module || e.name != name) continue;
    auto replaced = g_replaced.find(name);
    FARPROC proc = replaced == g_replaced.end() ? e.proc : replaced->second;
    if (proc) return proc;
    break;
  }
  SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}

void ReplaceEntryPoint(std::string_view name, FARPROC proc) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_replaced[std::string(name)] = proc;
}

void RestoreEntryPoints() {
  std::lock_guard<std::mutex> lock(g_mu);
  g_replaced.clear();
}

unsigned EntryPointLookups(std::string_view name) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto it = g_lookups.find(name);
  return it == g_lookups.end() ? 0 : it->second;
}

}  // namespace win
