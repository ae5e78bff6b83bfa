#include "npplugin/npform.h"

#include <stdexcept>
#include <string>

#include "core/corvessaids.h"
#include "core/ufunction2.h"
#include "core/uregistry.h"
#include "core/utokentools.h"
#include "npplugin/dllsync.h"
#include "npplugin/test.h"
#include "platform/win/kernel.h"
#include "platform/win/paths.h"
#include "platform/win/shell.h"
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
    std::u16string mid = cv::NewTempStartId(GetTickCount());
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
    // Code 3 starts elevated through the shell's "runas" verb; on the old
    // systems an administrator starts normally.
    if (code == 2 || (os >= 0 && os <= 7 && cv::IsUserAdmin())) {
      StartShown(u"\"" + path + u"\" " + line);
    } else {
      HANDLE process = 0;
      if (ShellExecuteExW(u"runas", path, line, SW_SHOWNORMAL, &process) && process)
        CloseHandle(process);
    }
  }
}

// Opens url in the system browser; through the companion add-on (mode "1")
// the cookies and user agents travel as its exchange values and the browser
// gets a "Corvessa://" address. Answers the error text, empty on success.
std::u16string OpenBySystemBrowser(const std::vector<TVariant>& args) {
  try {
    std::u16string url = ArgText(args, 2), target = url;
    if (ArgText(args, 0) == u"1") {
      std::u16string error = cv::CheckCompanionAddon(ArgText(args, 6));
      if (!error.empty()) return error;
      cv::RegWriteString(HKEY_CURRENT_USER,
                         "Software\\Microsoft\\Internet Explorer\\Main\\Enable Browser Extensions", "yes");
      std::string settings = "Software\\Microsoft\\Windows\\CurrentVersion\\Ext\\Settings\\" +
                             WideToAnsi(cv::kCompanionAddonClassId);
      if (cv::RegPathKeyExists(HKEY_CURRENT_USER, settings + "\\")) cv::RegDeleteTree(HKEY_CURRENT_USER, settings);
      cv::WriteAddonExchangeValue(u"c_cookie", AnsiToWide(cv::EncryptExchangeValue(ArgText(args, 1))));
      cv::WriteAddonExchangeValue(u"c_url", AnsiToWide(cv::EncryptExchangeValue(url)));
      cv::WriteAddonExchangeValue(u"c_useragent", ArgText(args, 3));
      cv::WriteAddonExchangeValue(u"kestrel_useragent",
                                  AnsiToWide(cv::EncryptExchangeValue(ArgText(args, 4))));
      target = u"Corvessa://" + AnsiToWide(cv::UrlEncodeAnsi(WideToAnsi(url), false));
    }
    if (ArgText(args, 5) != u"0" || !cv::NavigateExistingIEWindow(target, false, true))
      cv::OpenInNewIEWindow(target);
    return std::u16string();
  } catch (const std::exception& e) {
    return AnsiToWide(e.what());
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
    t.methods["getieversion"] = [](TPlugin&, std::vector<TVariant>&, TVariant& result) {
      result = EscapeReturnText(cv::GetBrowserControlVersionText());
    };
    t.methods["openbyie"] = [](TPlugin&, std::vector<TVariant>& args, TVariant& result) {
      result = EscapeReturnText(OpenBySystemBrowser(args));
    };
    auto with_form = [](auto body) {
      return [body](TPlugin& p, std::vector<TVariant>& args, TVariant& result) {
        if (TPluginTestForm* f = static_cast<TFormPlugin&>(p).Form()) body(static_cast<TFormPlugin&>(p), *f, args, result);
      };
    };
    auto navigate = with_form([](TFormPlugin&, TPluginTestForm& f, std::vector<TVariant>& a, TVariant&) {
      std::u16string url = ArgText(a, 0);
      if (url.empty()) return;
      f.QueueNavigate(url, ArgText(a, 1), ArgInt(a, 2, 0), ArgText(a, 3), ArgInt(a, 4, 0),
                      a.size() >= 6 ? ArgText(a, 5) : std::u16string());
    });
    t.methods["navigate"] = navigate;
    t.methods["navigate7615"] = navigate;
    t.methods["inputdata"] = with_form([](TFormPlugin&, TPluginTestForm& f, std::vector<TVariant>& a, TVariant&) {
      f.ForwardInputData(ArgText(a, 0));
    });
    t.methods["setoption"] = with_form([](TFormPlugin&, TPluginTestForm& f, std::vector<TVariant>& a, TVariant&) {
      f.QueueOption(WideToUtf8(ArgText(a, 0)));
    });
    t.methods["closewb"] = with_form([](TFormPlugin&, TPluginTestForm& f, std::vector<TVariant>&, TVariant&) {
      HWND top = TopLevelOf(f.Handle());
      bool chain_shown = IsWindowVisible(f.Handle());
      if (IsWindowEnabled(top) || !chain_shown) {
        f.CloseCoreDocument();
        return;
      }
      // The host's window is disabled by one of the container's dialogs.
      CloseHostPopups(f.Handle());
      f.NotifyBeforeClose();
      EnableHostWindows(f.Handle());
      KillProcessesByPath(CorePath());
    });
    t.methods["beforeclosewb"] = with_form([](TFormPlugin&, TPluginTestForm& f, std::vector<TVariant>&, TVariant& r) {
      f.NotifyBeforeClose();
      r = int32_t{0};
    });
    t.methods["selectchanged"] = with_form([](TFormPlugin&, TPluginTestForm& f, std::vector<TVariant>&, TVariant& r) {
      f.NotifySelectChanged();
      r = int32_t{0};
    });
    t.methods["selectchangedxp"] = with_form([](TFormPlugin& p, TPluginTestForm& f, std::vector<TVariant>&, TVariant& r) {
      if (p.OsVersionIndex() >= 0 && p.OsVersionIndex() <= 7) f.NotifySelectChanged();
      r = int32_t{0};
    });
    t.methods["focuschanged"] = with_form([](TFormPlugin&, TPluginTestForm& f, std::vector<TVariant>& a, TVariant&) {
      f.ForwardFocusKey(ArgInt(a, 0, 0));
    });
    t.methods["mousewheel"] = with_form([](TFormPlugin&, TPluginTestForm& f, std::vector<TVariant>& a, TVariant&) {
      f.ForwardMouseWheel(ArgInt(a, 0, 0));
    });
    t.methods["setvisible"] = with_form([](TFormPlugin&, TPluginTestForm& f, std::vector<TVariant>&, TVariant& r) {
      HWND parent = GetParent(f.Handle());
      if (parent && !IsWindowVisible(parent)) ShowWindow(parent, SW_SHOW);
      r = int32_t{0};
    });
    t.methods["plugin_opencore"] = with_form([](TFormPlugin&, TPluginTestForm& f, std::vector<TVariant>& a, TVariant&) {
      f.StartCore(ArgInt(a, 0, 0));
    });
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
  size_t i = !t.empty() && (t[0] == u'-' || t[0] == u'+') ? 1 : 0;
  if (i == t.size()) return dflt;
  long long v = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < u'0' || t[i] > u'9') return dflt;
    v = v * 10 + (t[i] - u'0');
    if (v > 1LL + INT32_MAX) return dflt;  // leading zeros may run on, the value may not
  }
  if (t[0] == u'-') v = -v;
  // A number that does not fit is no number: the default, never a wrap.
  if (v > INT32_MAX || v < INT32_MIN) return dflt;
  return static_cast<int>(v);
}

LRESULT TFormPlugin::WindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_ERASEBKGND) return 0;
  return TSubclassedPlugin::WindowProc(hwnd, msg, wparam, lparam);
}

TPluginForm::TPluginForm(TFormPlugin* plugin, HWND plugin_window, std::u16string_view window_class,
                         std::u16string_view caption)
    : plugin_(plugin) {
  RegisterClassW(window_class, nullptr);  // the first form registers it
  RECT r{0, 0, 0, 0};
  if (plugin_window) GetClientRect(plugin_window, &r);
  // Inside the plug-in window: a plain child at its origin.
  handle_ = CreateWindowExW(0, window_class, caption,
                            plugin_window ? WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN : 0, 0, 0,
                            r.right, r.bottom, plugin_window);
  InitForm();
}

TPluginForm::~TPluginForm() {
  if (IsWindow(handle_)) DestroyWindow(handle_);
}

void TPluginForm::SetBounds(int left, int top, int width, int height) {
  MoveWindow(handle_, left, top, width, height, TRUE);
  AlignControls();
}

TFormPlugin::TFormPlugin(const TPluginCreateArgs& args) : TSubclassedPlugin(args) {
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

TFormPlugin::~TFormPlugin() {
  try {
    form_.reset();
  } catch (...) {
  }
}

const TScriptTable* TFormPlugin::ScriptTable() const { return &Table(); }

void TFormPlugin::WindowAttached() {
  TSubclassedPlugin::WindowAttached();
  HWND window = static_cast<HWND>(Window());
  if (window) SetWindowLongW(window, GWL_STYLE, GetWindowLongW(window, GWL_STYLE) | WS_CLIPCHILDREN);
  for (size_t i = 0; i < ArgNames().size() && i < ArgValues().size(); ++i)
    if (ArgNames()[i] == "blank" && ArgValues()[i] == "1") return;  // script methods only
  try {
    form_ = CreateForm();
    ResizeForm();
    ShowWindow(form_->Handle(), SW_SHOW);
  } catch (...) {
    form_.reset();
  }
}

void TFormPlugin::WindowResized() {
  if (form_) ResizeForm();
}

void TFormPlugin::ResizeForm() {
  RECT r{};
  if (form_ && GetClientRect(static_cast<HWND>(Window()), &r))
    form_->SetBounds(0, 0, r.right - r.left, r.bottom - r.top);
}

TPluginTestForm* TFormPlugin::Form() const { return dynamic_cast<TPluginTestForm*>(form_.get()); }

std::unique_ptr<TPluginForm> TFormPlugin::CreateForm() {
  nativeProperty = int32_t{47};
  TPluginFormInfo* info = FormInfo();
  if (!info || !info->FormClass) throw std::runtime_error("no form class registered");
  std::unique_ptr<TPluginForm> form = info->FormClass(*this);
  if (!form) throw std::runtime_error("the form class made no form");
  return form;
}

void RegisterPluginForm(const std::string& mime_list, TPluginFormClass form_class) {
  RegisterPluginClass(
      [](const TPluginCreateArgs& a) { return std::unique_ptr<TPlugin>(new TFormPlugin(a)); }, mime_list,
      std::make_unique<TPluginFormInfo>(std::move(form_class)));
}

}  // namespace npc
