#include "npplugin/test.h"

#include <mutex>
#include <unordered_set>
#include <vector>

#include "core/corvessaids.h"
#include "core/uchannel.h"
#include "core/ufunction2.h"
#include "core/uregistry.h"
#include "npplugin/dllsync.h"
#include "platform/win/kernel.h"
#include "platform/win/paths.h"
#include "platform/win/registry.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

using namespace win;

namespace npc {

HWND KestrelMainWindow = 0;

namespace {
constexpr uintptr_t kTimer1 = 1001;  // watch for the container's exit, 2000 ms
constexpr uintptr_t kTimer2 = 1002;  // queue pump, 50 ms then 200 ms
bool g_old_folder_deleted = false;

// Starts a program; with a wait, up to wait_ms for it to end.
void Start(const std::u16string& line, int show, DWORD wait_ms) {
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(u"", line, show, &pi)) return;
  if (wait_ms) WaitForSingleObject(pi.hProcess, wait_ms);
  CloseHandle(pi.hProcess);
}

}  // namespace

// Parents may be set across processes, so a chain can loop and the walk
// would never end: it stops at the first window seen twice, and only there
// (a chain however deep that ends reaches its top).
HWND TopLevelOf(HWND h) {
  std::unordered_set<HWND> seen{h};
  for (HWND up = GetParent(h); up && seen.insert(up).second; up = GetParent(h)) h = up;
  return h;
}

void EnableHostWindows(HWND form) {
  DWORD pid = 0;
  GetWindowThreadProcessId(TopLevelOf(form), &pid);
  EnumWindows([&](HWND h) {
    DWORD owner = 0;
    GetWindowThreadProcessId(h, &owner);
    if (owner == pid && IsWindowVisible(h) && !IsWindowEnabled(h)) EnableWindow(h, TRUE);
    return true;
  });
}

void CloseHostPopups(HWND form) {
  DWORD pid = 0;
  GetWindowThreadProcessId(TopLevelOf(form), &pid);
  std::vector<HWND> popups;
  EnumWindows([&](HWND h) {
    DWORD owner = 0;
    GetWindowThreadProcessId(h, &owner);
    DWORD style = static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE));
    if (owner != pid || GetClassNameW(h).rfind(u"Kestrel_WidgetWin_", 0) != 0 || !(style & 0x80) ||
        (style & WS_POPUPWINDOW) != WS_POPUPWINDOW)
      return true;
    bool address_bar = false;
    EnumChildWindows(h, [&](HWND c) {
      std::u16string cls = GetClassNameW(c);
      address_bar = cls == u"Kestrel_OmniboxView" || cls == u"Kestrel_AutocompleteEditView";
      return !address_bar;
    });
    if (!address_bar) popups.push_back(h);
    return true;
  });
  for (HWND h : popups) SendMessageW(h, WM_CLOSE, 0, 0);
}

bool IsPageCommandText(std::string_view text) {
  for (char c : text) {
    bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
              c == '-' || c == '.' || c == '_' || c == '%';
    if (!ok) return false;
  }
  return true;
}

TPluginTestForm::TPluginTestForm(HWND parent, std::function<void(const std::string&)> evaluate,
                                 TFormPlugin* plugin)
    : TPluginForm(plugin, parent, cv::kPartnerClass, u"PluginTestForm"), evaluate_(std::move(evaluate)) {
  static std::once_flag once;
  std::call_once(once, [] { RegisterClassW(u"TCorvessaContainer", nullptr); });
  RECT r{0, 0, 0, 0};
  GetClientRect(handle_, &r);
  SetWindowProc(handle_, [this](HWND h, UINT m, WPARAM w, LPARAM l) { return WndProc(h, m, w, l); });
  container_ = CreateWindowExW(0, u"TCorvessaContainer", u"", WS_CHILD | WS_VISIBLE, 0, 0, r.right,
                               r.bottom, handle_);
  PluginFolder = cv::GetModuleFolder();
  InitForm();
}

TPluginTestForm::~TPluginTestForm() {
  KillTimer(handle_, kTimer1);
  KillTimer(handle_, kTimer2);
  queue_.clear();
  interface_.reset();
  document_.reset();
  // Gone before the members its procedure uses.
  if (IsWindow(handle_)) DestroyWindow(handle_);
}

void TPluginTestForm::AlignControls() {
  RECT client{};
  GetClientRect(handle_, &client);
  int width = client.right - client.left, height = client.bottom - client.top;
  if (container_aligned_) MoveWindow(container_, 0, 0, width, height, TRUE);
  if (frameinfo_) {
    frameinfo_->Left = frameinfo_->Top = 0;
    frameinfo_->Panel1->Width = frameinfo_->Width = width;
    frameinfo_->Panel1->Height = frameinfo_->Height = height;
  }
}

bool TPluginTestForm::CheckCoreFile() {
  try {
    std::u16string path = PluginFolder + u"corvessa_core.exe";
    if (FileExistsW(path)) {
      if (!g_old_folder_deleted) {
        g_old_folder_deleted = true;
        DeleteOldCoreFolder();
      }
      return true;
    }
    if (!frameinfo_) frameinfo_ = std::make_unique<Tframeinfo>(handle_);
    AlignControls();  // the frame fills the form, its panel the frame
    frameinfo_->ShowMissing(u"It can not find core file!! Install again or Check your system.", path);
  } catch (...) {
  }
  return false;
}

void TPluginTestForm::StartCore(int flag) {
  try {
    if (flag == 1 || !CheckCoreFile() || frameinfo_) return;
    container_aligned_ = true;
    AlignControls();
    std::u16string path = PluginFolder + u"corvessa_core.exe";
    DWORD gmode = 0;
    cv::RegReadDword(HKEY_CURRENT_USER, "Software\\KestrelExtension\\corvessa\\c_gmode", &gmode);
    if (gmode == 1) {
      std::string server;
      cv::RegReadString(HKEY_CLASSES_ROOT,
                        "CLSID\\" + WideToAnsi(cv::kDocumentClassId) + "\\LocalServer32\\", &server);
      if (AnsiToWide(server).find(path) == std::u16string::npos) {
        if (KillProcessesByPathAndArg(path, u"run")) Sleep(50);
        Start(u"\"" + path + u"\" \"install\"", SW_SHOW, 7000);
      }
      CreateCoreDocument();
      return;
    }
    if (KestrelMainWindow && IsWindow(KestrelMainWindow)) {
      CreateCoreDocument();
      return;
    }
    // The handles in unsigned decimal: a signed text of a handle above 2^31
    // would be negative, and the container reads only digits.
    std::u16string line = u"\"" + path + u"\" \"run\" \"" + AsciiToWide(std::to_string(handle_)) +
                          u"\" \"" + AsciiToWide(std::to_string(LibraryWindow())) + u"\"";
    Start(line, SW_SHOWNORMAL, 0);
  } catch (...) {
  }
}

void TPluginTestForm::CreateCoreDocument() {
  try {
    if (!MissingPanelShown()) {
      DispatchPtr doc;
      if (SUCCEEDED(CoCreateInstance(cv::kDocumentClassId, container_,
                                     CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, &doc)))
        document_ = doc;
    }
  } catch (...) {
  }
  timer2_on_ = true;
  SetTimer(handle_, kTimer2, 50, nullptr);
}

void TPluginTestForm::CloseCoreDocument() {
  try {
    KillTimer(handle_, kTimer1);
    KillTimer(handle_, kTimer2);
    timer1_on_ = timer2_on_ = false;
    if (document_ && document_->Supports(cv::kInterfaceId)) {
      VARIANT r;
      document_->Invoke(cv::kDispClosewb, {}, &r);
    }
  } catch (...) {
  }
}

void TPluginTestForm::QueueNavigate(std::u16string_view url, std::u16string_view cookies, int mode,
                                   std::u16string_view text3, int dialog, std::u16string_view text6) {
  // The document splits the request at U+0001: a text holding one shifted
  // every later field (cookies read as the mode, the mode as the dialog
  // flag), so such a request is not queued.
  for (std::u16string_view text : {url, cookies, text3, text6})
    if (text.find(u'\u0001') != std::u16string_view::npos) return;
  std::u16string joined = std::u16string(url) + u'\u0001' + std::u16string(cookies) + u'\u0001' +
                          AsciiToWide(std::to_string(mode)) + u'\u0001' + std::u16string(text3) +
                          u'\u0001' + AsciiToWide(std::to_string(dialog));
  if (!text6.empty()) joined += u'\u0001' + std::u16string(text6);
  queue_.push_back(Tmsgrec{cv::WM_GOWEB, joined});
}

void TPluginTestForm::QueueOption(std::string_view utf8) {
  queue_.push_back(Tmsgrec{cv::WM_SET_OPTION, AnsiToWide(utf8)});
}

void TPluginTestForm::NotifySelectChanged() { SendCoreMessage(cv::WM_SELECT_CHANGED); }
void TPluginTestForm::NotifyBeforeClose() {
  if (core_) SendCoreMessage(cv::WM_BEFORE_CLOSE);
}
void TPluginTestForm::ForwardFocusKey(int key) {
  PostCoreMessage(cv::WM_FOCUS_CHANGED, static_cast<WPARAM>(key), 0);
}
void TPluginTestForm::ForwardMouseWheel(int delta) {
  PostCoreMessage(cv::WM_MOUSE_WHEEL_FWD, static_cast<WPARAM>(delta), 0);
}

HWND TPluginTestForm::FindCoreWindow() {
  if (!core_) core_ = cv::FindTabFormWindow(handle_);
  return core_;
}

void TPluginTestForm::SendCopyData(UINT code, std::u16string_view text) {
  if (HWND core = FindCoreWindow())
    cv::SendCopyData(core, code, cv::UrlEscape(text, false), false);
  else
    queue_.push_back(Tmsgrec{code, std::u16string(text)});
}

LRESULT TPluginTestForm::SendCoreMessage(UINT msg) {
  HWND core = FindCoreWindow();
  if (!core) {
    queue_.push_back(Tmsgrec{msg, u""});
    return 0;
  }
  uintptr_t r = 0;
  return SendMessageTimeoutW(core, msg, 0, 0, SMTO_NORMAL, cv::kChannelTimeoutMs, &r);
}

void TPluginTestForm::PostCoreMessage(UINT msg, WPARAM w, LPARAM l) {
  if (HWND core = FindCoreWindow()) PostMessageW(core, msg, w, l);
}

bool TPluginTestForm::GetCoreInterface() {
  if (!interface_ && document_ && document_->Supports(cv::kInterfaceId)) interface_ = document_;
  return static_cast<bool>(interface_);
}

void TPluginTestForm::Timer2Timer() {
  if (queue_.empty()) {
    if (timer2_ticks_ < 40 && ++timer2_ticks_ == 40) SetTimer(handle_, kTimer2, 200, nullptr);
    return;
  }
  if (!FindCoreWindow()) return;
  interface_.reset();
  // Newest first, as the system delivers them.
  for (size_t i = queue_.size(); i-- > 0;) {
    Tmsgrec rec = queue_[i];
    try {
      VARIANT r;
      if (rec.code == cv::WM_GOWEB) {
        if (!GetCoreInterface()) continue;
        interface_->Invoke(cv::kDispGoweb2, {VARIANT(rec.text)}, &r);
      } else if (rec.code == cv::WM_SET_OPTION) {
        if (!GetCoreInterface()) continue;
        interface_->Invoke(cv::kDispSetoption,
                           {VARIANT(rec.text), VARIANT(GetProcessImagePath(GetCurrentProcessId(), true)),
                            VARIANT(GetCommandLineW())},
                           &r);
      } else if (rec.code == kInputData) {
        SendCopyData(rec.code, rec.text);
      } else {
        SendCoreMessage(rec.code);
      }
    } catch (...) {
    }
    queue_.erase(queue_.begin() + static_cast<long>(i));
  }
  if (!timer1_on_) {
    timer1_on_ = true;
    SetTimer(handle_, kTimer1, 2000, nullptr);
  }
}

void TPluginTestForm::Timer1Timer() {
  bool alive = false;
  EnumChildWindows(handle_, [&](HWND h) {
    alive = GetClassNameW(h) == cv::kPartnerClass && cv::IsPartnerWindow(h, false);
    return !alive;
  });
  if (alive) return;
  KillTimer(handle_, kTimer1);
  timer1_on_ = false;
  // A container that ended during one of its modal dialogs leaves no
  // disabled host window behind.
  EnableHostWindows(handle_);
}

void TPluginTestForm::CallPageScript(const std::string& text) {
  try {
    // The text goes into a script literal: only the channel's escaped form
    // passes, so a quote or backslash from another process can never end the
    // literal and run the rest as the page's script.
    if (!IsPageCommandText(text) || !evaluate_) return;
    evaluate_("check_kestreltourl(\"" + text + "\")");
  } catch (...) {
  }
}

void TPluginTestForm::CallPageScriptSoon(const std::string& text) {
  soon_text_ = text;
  SetTimer(handle_, 21, 5, nullptr);
}

void TPluginTestForm::CallPageScriptLater(const std::string& text) {
  late_text_ = text;
  SetTimer(handle_, 1, 400, nullptr);
}

void TPluginTestForm::CopyDataFromCore(WPARAM code, LPARAM l) {
  std::string text = cv::ReadCopyData(l);
  if (code == cv::WM_PAGE_COMMAND || code == cv::WM_PAGE_CLOSE_COMMAND)
    CallPageScript(text);
  else if (code == cv::WM_PAGE_COMMAND_SOON)
    CallPageScriptSoon(text);
  else if (code == cv::WM_PAGE_COMMAND_LATER)
    CallPageScriptLater(text);
}

LRESULT TPluginTestForm::WndProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  try {
    switch (m) {
      case WM_ERASEBKGND: return 1;
      case WM_COPYDATA: CopyDataFromCore(w, l); break;
      case WM_TIMER:
        switch (w) {
          case kTimer2: Timer2Timer(); return 0;
          case kTimer1: Timer1Timer(); return 0;
          case 1: KillTimer(h, 1); CallPageScript(late_text_); return 0;
          case 21: KillTimer(h, 21); CallPageScript(soon_text_); return 0;
          case 10: KillTimer(h, 10); CallPageScriptSoon(cv::UrlEscape(u"reload:", false)); return 0;
          case 2:
            KillTimer(h, 2);
            DeleteOldCoreFolder();
            CallPageScriptSoon(cv::UrlEscape(u"opencurrentab:http://www.corvessa.test/", false));
            return 0;
          default: break;
        }
        break;
      case cv::WM_TABFORM_PING: return 1;
      case cv::WM_CORE_READY:
        KestrelMainWindow = static_cast<HWND>(w);
        PostMessageW(h, cv::WM_CREATE_DOCUMENT, 0, 0);
        return 0;
      case cv::WM_CREATE_DOCUMENT: CreateCoreDocument(); return 0;
      case cv::WM_RELAYOUT: {
        frameinfo_.reset();
        // One pixel wider and back: the document lays its tab out anew. (Its
        // show verb has no counterpart here: a document shows itself when made.)
        RECT r{};
        GetClientRect(container_, &r);
        MoveWindow(container_, 0, 0, r.right + 1, r.bottom, TRUE);
        container_aligned_ = true;
        AlignControls();
        break;
      }
      case cv::WM_DATA_DELETED: SetTimer(h, 2, 350, nullptr); break;
      case cv::WM_RELOAD_PAGE: SetTimer(h, 10, 500, nullptr); break;
      default: break;
    }
  } catch (...) {
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

TPluginFormClass PluginTestFormClass() {
  return [](TFormPlugin& plugin) -> std::unique_ptr<TPluginForm> {
    return std::make_unique<TPluginTestForm>(
        static_cast<HWND>(plugin.Window()),
        [&plugin](const std::string& script) {
          if (TBrowserRef page = plugin.GetWindowObject()) {
            TVariant ignored;
            page->Evaluate(script, &ignored);
          }
        },
        &plugin);
  };
}

void RegisterPluginTestForm() { RegisterPluginForm("", PluginTestFormClass()); }

}  // namespace npc
