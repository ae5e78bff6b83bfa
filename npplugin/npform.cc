#include "npplugin/npform.h"

#include "core/ufunction2.h"
#include "core/uregistry.h"
#include "core/utokentools.h"
#include "npplugin/dllsync.h"
#include "platform/win/kernel.h"
#include "platform/win/paths.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

namespace npc {
namespace {

using namespace win;

bool g_pid_written = false;

constexpr char kEmulationKey[] =
    "Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION"
    "\\corvessa_core.exe";
constexpr char kGmodePath[] = "Software\\KestrelExtension\\corvessa\\c_gmode";

std::u16string CorePath() { return cv::GetModuleFolder() + u"corvessa_core.exe"; }

std::string MissingCoreText(const std::u16string& path) {
  return EscapeReturnText(path + u"\r\nCan't find core file. Install again or Check your system.");
}

bool StartShown(const std::u16string& command_line) {
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(u"", command_line, SW_SHOW, &pi)) return false;
  CloseHandle(pi.hProcess);
  return true;
}

void OtherUtils(TPlugin& self, std::vector<TVariant>& args, TVariant& result) {
  auto& plugin = static_cast<TFormPlugin&>(self);
  int code = ArgInt(args, 0, -1);
  if (code == 0) {
    DWORD v = 0;
    cv::RegReadDword(HKEY_CURRENT_USER, kGmodePath, &v);
    result = static_cast<int32_t>(v);
  } else if (code == 1) {
    DWORD v = ArgInt(args, 1, 0) == 1 ? 1 : 0;
    cv::RegWriteDword(HKEY_CURRENT_USER, kGmodePath, v);
    std::u16string path = CorePath();
    if (!FileExistsW(path)) {
      result = MissingCoreText(path);
      return;
    }
    if (KillProcessesByPathAndArg(path, u"run")) Sleep(50);
    PROCESS_INFORMATION pi{};
    if (CreateProcessW(u"", u"\"" + path + u"\" \"install\"", SW_SHOW, &pi)) {
      WaitForSingleObject(pi.hProcess, 7000);
      CloseHandle(pi.hProcess);
    }
  } else if (code == 2 || code == 3) {
    std::u16string path = CorePath();
    if (!FileExistsW(path)) {
      result = MissingCoreText(path);
      return;
    }
    std::u16string mid = AsciiToWide(std::to_string(GetTickCount()));
    std::u16string line = std::u16string(ArgInt(args, 4, 0) ? u"smpa" : u"sspa") + u" -mid \"" +
                          mid + u"\"";
    std::u16string folder = cv::GetModuleFolder();
    if (!folder.empty()) cv::WriteTempValue(mid + u"-rootdir", folder);
    if (!ArgText(args, 1).empty())
      cv::WriteTempValue(mid + u"-url", AnsiToWide(cv::EncryptExchangeValue(ArgText(args, 1))));
    if (!ArgText(args, 2).empty())
      cv::WriteTempValue(mid + u"-cookies", AnsiToWide(cv::EncryptExchangeValue(ArgText(args, 2))));
    cv::WriteTempValue(mid + u"-option", ArgText(args, 3));
    cv::WriteTempValue(mid + u"-exefilename", GetProcessImagePath(GetCurrentProcessId(), true));
    cv::WriteTempValue(mid + u"-exeparams", GetCommandLineW());
    int os = plugin.OsVersionIndex();
    // An elevated start needs the shell's "runas" verb, which this system
    // does not have; on the old systems an administrator starts normally.
    if (code == 2 || (os >= 0 && os <= 7 && cv::IsUserAdmin()))
      StartShown(u"\"" + path + u"\" " + line);
  }
}

const TScriptTable& Table() {
  static const TScriptTable table = [] {
    TScriptTable t;
    t.properties["nativeProperty"] = TScriptProperty{
        [](TPlugin& p) { return static_cast<TFormPlugin&>(p).nativeProperty; },
        [](TPlugin& p, const TVariant& v) { static_cast<TFormPlugin&>(p).nativeProperty = v; }};
    t.methods["getrendering"] = [](TPlugin&, std::vector<TVariant>&, TVariant& result) {
      DWORD v = 0;
      cv::RegReadDword(HKEY_CURRENT_USER, kEmulationKey, &v);
      result = static_cast<int32_t>(v);
    };
    t.methods["setrendering"] = [](TPlugin&, std::vector<TVariant>& args, TVariant&) {
      int n = ArgInt(args, 0, 0);
      if (n != 0)
        cv::RegWriteDword(HKEY_CURRENT_USER, kEmulationKey, static_cast<DWORD>(n));
      else
        cv::RegDeleteValuePath(HKEY_CURRENT_USER, kEmulationKey);
    };
    t.methods["otherutils"] = OtherUtils;
    return t;
  }();
  return table;
}

}  // namespace

std::u16string ArgText(const std::vector<TVariant>& args, size_t n) {
  if (n >= args.size()) return std::u16string();
  return cv::UrlUnescape(VariantToText(args[n]), true);
}

int ArgInt(const std::vector<TVariant>& args, size_t n, int dflt) {
  std::u16string t = ArgText(args, n);
  if (t.empty() || t.size() > 10) return dflt;
  long long v = 0;
  size_t i = t[0] == u'-' ? 1 : 0;
  if (i == t.size()) return dflt;
  for (; i < t.size(); ++i) {
    if (t[i] < u'0' || t[i] > u'9') return dflt;
    v = v * 10 + (t[i] - u'0');
  }
  return static_cast<int>(t[0] == u'-' ? -v : v);
}

TFormPlugin::TFormPlugin(const TPluginCreateArgs& args) : TPlugin(args) {
  try {
    os_index_ = cv::GetOSVersionIndex();
  } catch (...) {
    os_index_ = -1;
  }
  if (!g_pid_written) {
    g_pid_written = true;
    cv::RegWriteDword(HKEY_CURRENT_USER, "Software\\KestrelExtension\\corvessa\\lastpidspa",
                      GetCurrentProcessId());
  }
}

const TScriptTable* TFormPlugin::ScriptTable() const { return &Table(); }

void RegisterFormPlugin() {
  RegisterPluginClass(
      [](const TPluginCreateArgs& a) { return std::unique_ptr<TPlugin>(new TFormPlugin(a)); }, "",
      std::make_unique<TPluginFormInfo>());
}

}  // namespace npc
