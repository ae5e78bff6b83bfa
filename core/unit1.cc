#include "core/unit1.h"

#include <chrono>
#include <exception>
#include <memory>

#include "core/internetdocserver.h"
#include "core/oneinstance.h"
#include "core/test.h"
#include "core/uconfig.h"
#include "core/ufunction2.h"
#include "core/uhelper.h"
#include "core/uie_nshandler.h"
#include "core/uregistry.h"
#include "core/utokentools.h"
#include "platform/win/com.h"
#include "platform/win/dialogs.h"
#include "platform/win/kernel.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

using namespace win;

namespace cv {

std::atomic<bool> AllProgramDataDeleted{false};

// The unload schedule and the session's end terminate the process at once,
// without closing its tab forms: a tab form still open then (the session
// ends, or the host browser died with its documents open) would lose its
// open tabs, so the snapshot is saved for it. Once every tab form has saved
// its own list, the snapshot (the last one refreshed, of any form) would
// replace the last one's list: nothing is written then.
void SaveOpenTabsSnapshot() {
  if (AllProgramDataDeleted) return;
  std::lock_guard<std::mutex> lock(TabsSaveLock);
  if (UnsavedTabForms == 0) return;
  WriteCoreValue(u"c_lastopened", ReadOpenTabsSnapshot());
}

TUnloadSchedule::~TUnloadSchedule() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void TUnloadSchedule::Add(HWND window) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    for (HWND h : windows_)
      if (h == window) return;
    windows_.push_back(window);
  }
  // The thread starts with the first window in its list: started earlier, it
  // could find the list empty and end the process before any window came.
  if (!thread_.joinable()) thread_ = std::thread([this] { Execute(); });
}

size_t TUnloadSchedule::Count() {
  std::lock_guard<std::mutex> lock(mu_);
  return windows_.size();
}

void TUnloadSchedule::Execute() {
  while (!stop_) {
    size_t left;
    {
      std::lock_guard<std::mutex> lock(mu_);
      for (size_t i = windows_.size(); i-- > 0;)
        if (!IsWindow(windows_[i])) windows_.erase(windows_.begin() + static_cast<long>(i));
      left = windows_.size();
    }
    if (left == 0) {
      SaveOpenTabsSnapshot();
      TerminateOwnProcess(ExitCode);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

void ApplicationException(std::u16string_view message, bool access_violation) {
  try {
    // As at the other sudden ends: written unconditionally, the snapshot
    // replaced the list the last tab form had saved for itself, and brought
    // c_lastopened back after all program data was deleted.
    SaveOpenTabsSnapshot();
    SaveClosedTabStore();
    std::u16string text = message.empty() ? std::u16string(u"Unknown error") : std::u16string(message);
    HWND owner = 0;
    if (StandaloneMode) {
      owner = GetActiveWindow();
      if (!owner) owner = ApplicationHandle;
    } else {
      owner = ActiveTabForm && IsWindow(ActiveTabForm) ? ActiveTabForm : GetActiveWindow();
    }
    if (!access_violation) {
      MessageBoxW(owner, text, u"Error", MB_OK | MB_ICONERROR);
      return;
    }
    text += u"\r\n\r\nError has occurred.\r\nThis program may be unstable.\r\n"
            u"Do you want to terminate \"Corvessa process\" now?";
    if (MessageBoxW(owner, text, u"Error", MB_YESNO | MB_ICONERROR) != IDYES) return;
    std::vector<TPluginTestForm*> forms = TPluginTestForm::Forms();
    if (!forms.empty()) EnableProcessWindows(TopLevelAncestor(forms.front()->Handle()), 0);
    TerminateOwnProcess(ExitCode);
  } catch (...) {
  }
}

bool CoreServerRegistered() {
  std::string value;
  RegReadString(HKEY_CLASSES_ROOT, "CLSID\\" + WideToAnsi(kDocumentClassId) + "\\LocalServer32\\", &value);
  return AnsiToWide(value).find(GetModuleFolder() + u"corvessa_core.exe") != std::u16string::npos;
}

int CountTabForms() { return TPluginTestForm::FormCount(); }

void TBXSwitcherThemeChange() {
  try {
    for (TPluginTestForm* form : TPluginTestForm::Forms()) form->SwitcherThemeChange();
  } catch (...) {
  }
}

HWND HandleArgument(std::u16string_view text) {
  if (text.empty() || text.size() > 10) return 0;
  uint64_t v = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return 0;
    v = v * 10 + (c - u'0');
  }
  return v > 0xFFFFFFFFu ? 0 : static_cast<HWND>(v);
}

void SetFeatureControls() {
  try {
    std::string base = "Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\";
    std::string exe = WideToAnsi(GetExeFileName());
    size_t slash = exe.find_last_of("\\/");
    if (slash != std::string::npos) exe = exe.substr(slash + 1);
    DWORD gpu = 1;
    if (RegReadDword(HKEY_CURRENT_USER, base + "FEATURE_GPU_RENDERING\\" + exe, &gpu) && gpu == 0) return;
    auto path = [&](const char* feature) { return base + feature + "\\" + exe; };
    RegDeleteValuePath(HKEY_CURRENT_USER, path("FEATURE_RESTRICT_ACTIVEXINSTALL"));
    RegWriteDword(HKEY_CURRENT_USER, path("FEATURE_SECURITYBAND"), 1);
    RegDeleteValuePath(HKEY_CURRENT_USER, path("FEATURE_WEBOC_POPUPMANAGEMENT"));
    RegDeleteValuePath(HKEY_CURRENT_USER, path("FEATURE_ADDON_MANAGEMENT"));
    RegWriteDword(HKEY_CURRENT_USER, path("FEATURE_BLOCK_LMZ_SCRIPT"), 0);
    RegWriteDword(HKEY_CURRENT_USER, path("FEATURE_ENABLE_SCRIPT_PASTE_URLACTION_IF_PROMPT"), 0);
    RegWriteDword(HKEY_CURRENT_USER, path("FEATURE_SCRIPTURL_MITIGATION"), 1);
    RegWriteDword(HKEY_CURRENT_USER, path("FEATURE_GPU_RENDERING"), 0);
  } catch (...) {
  }
}

namespace {

std::unique_ptr<TUnloadSchedule> g_unload;

void ScheduleUnload(HWND library_window) {
  if (!library_window) return;
  if (!g_unload) g_unload = std::make_unique<TUnloadSchedule>();
  g_unload->Add(library_window);
}

}  // namespace

TForm1::TForm1(std::u16string mode, std::vector<std::u16string> args)
    : mode_(std::move(mode)), args_(std::move(args)) {}

TForm1::~TForm1() { FormDestroy(); }

void TForm1::FormCreate() {
  RegisterClassW(u"TForm1", nullptr);
  handle_ = CreateWindowExW(WS_EX_TOOLWINDOW, u"TForm1", kProductTitle, 0, -1000, 0, 1, 1, 0);
  TabFormUnitStart(handle_);
  // The pages' namespace handler can be registered from now on (not for
  // "newrendering", which ends before any form).
  RegisterNSHandlerFactory();
  // A closed standalone form is freed from the main form's queue, outside
  // its own window procedure.
  HWND self = handle_;
  FreeTabForm = [self](TPluginTestForm* form) {
    PostMessageW(self, kFreeForm, 0, reinterpret_cast<LPARAM>(form));
  };
  SetWindowProc(handle_, [this](HWND h, UINT m, WPARAM w, LPARAM l) { return WndProc(h, m, w, l); });
  NewStandaloneForm = [this]() {
    standalone_forms_.push_back(std::make_unique<TPluginTestForm>(0, true));
    ShowWindow(standalone_forms_.back()->Handle(), SW_SHOW);
    standalone_forms_.back()->FormShow();
    return standalone_forms_.back().get();
  };
  if (StandaloneMode) NewStandaloneForm();
}

void TForm1::FormShow() {
  shown_at_ = GetTickCount();
  if (mode_ == u"install") SetTimer(handle_, 1, 50, nullptr);
  if (mode_ == u"run") {
    SetFeatureControls();
    if (args_.size() > 3) ScheduleUnload(HandleArgument(args_[3]));
    if (args_.size() > 2)
      PostMessageW(HandleArgument(args_[2]), WM_CORE_READY, static_cast<WPARAM>(handle_), 0);
  }
}

LRESULT TForm1::WndProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_QUERYENDSESSION && !StandaloneMode) {
    SaveOpenTabsSnapshot();
    TerminateOwnProcess(ExitCode);
    return 1;
  }
  if (m == kFreeForm) {
    std::erase_if(standalone_forms_, [&](const std::unique_ptr<TPluginTestForm>& f) {
      return reinterpret_cast<LPARAM>(f.get()) == l;
    });
    return 0;
  }
  if (m == WM_TIMER && w == 99) {
    if (CountTabForms() == 0) {
      KillTimer(h, 99);
      TerminateOwnProcess(0);
    }
    return 0;
  }
  if (m == WM_TIMER && w == 1 && mode_ == u"install") {
    Timer1Timer();
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

void TForm1::Timer1Timer() {
  if (GetTickCount() - shown_at_ > 2000 || CoreServerRegistered()) {
    KillTimer(handle_, 1);
    SetFeatureControls();
    PostQuitMessage(0);
  }
}

void TForm1::InstanceStarted(const std::vector<std::u16string>& params) {
  try {
    if (!params.empty() && params[0] == u"run") {
      if (params.size() > 2) ScheduleUnload(HandleArgument(params[2]));
      if (params.size() > 1)
        PostMessageW(HandleArgument(params[1]), WM_CORE_READY, static_cast<WPARAM>(handle_), 0);
    } else if (!params.empty() && params[0] == u"sspa" && !standalone_forms_.empty()) {
      standalone_forms_.front()->StandaloneCommand(u"openinstance", params);
    }
  } catch (...) {
  }
}

void TForm1::FormDestroy() {
  if (!handle_) return;
  NewStandaloneForm = nullptr;
  standalone_forms_.clear();
  FreeTabForm = nullptr;
  TabFormUnitEnd();
  handle_ = 0;
}

int CoreMain(int argc, const char* const* argv) {
  SetCommandLineFromArgs(argc, argv);
  auto args = CommandLineToArgvW(GetCommandLineW());
  std::u16string mode = args.size() > 1 ? args[1] : u"";
  bool automation = StartedByAutomation();
  if (mode != u"run" && mode != u"install" && mode != u"smpa" && mode != u"sspa" && !automation)
    return 0;
  EnableCrossProcessWindows();
  DWORD gmode = 0;
  RegReadDword(HKEY_CURRENT_USER, "Software\\KestrelExtension\\corvessa\\c_gmode", &gmode);
  ProcessPerDocument = gmode == 1;
  RegisterPerMachine = IsUserAdmin();
  StandaloneMode = mode == u"smpa" || mode == u"sspa";

  std::unique_ptr<TOneInstance> guard;
  if (mode == u"run" || mode == u"sspa") {
    guard = std::make_unique<TOneInstance>();
    if (!guard->CheckInstance()) return 0;  // handed over to the first instance
  }
  try {
    RegisterComServer(GetExeFileName());
  } catch (...) {
    // Registration errors are tolerated at start.
  }
  DWORD factory = RegisterTabDocFactory(mode);
  if (automation) QuitOnLastRelease(true);

  TForm1 form(mode, args);
  form.FormCreate();
  if (guard) {
    // A later start restores the application and brings its last active form
    // forward before the parameters are handled.
    guard->ApplicationWindow = form.Handle();
    guard->OnInstanceStarted = [&form](TOneInstance*, const std::vector<std::u16string>& params) {
      form.InstanceStarted(params);
    };
  }
  form.FormShow();
  MSG msg;
  while (GetMessageW(&msg, 0, 0, 0)) {
    // What a handler lets escape reaches the program's handler; the loop goes on.
    try {
      DispatchMessageW(&msg);
    } catch (const EAccessViolation& e) {
      ApplicationException(Utf8ToWide(e.what()), true);
    } catch (const std::exception& e) {
      ApplicationException(Utf8ToWide(e.what()));
    } catch (...) {
      ApplicationException(u"");
    }
  }
  if (factory) CoRevokeClassObject(factory);
  form.FormDestroy();
  return 0;
}

}  // namespace cv
