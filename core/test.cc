#include "core/test.h"

#include <json/json.h>

#include <algorithm>
#include <cstdint>
#include <chrono>

#include "core/testtexts.h"
#include "core/uconfig.h"
#include "core/udialogs.h"
#include "core/ugesture.h"
#include "core/ufrmwb.h"
#include "core/ufunction2.h"
#include "core/umyctrls.h"
#include "core/uhelper.h"
#include "core/uie_nshandler.h"
#include "core/uregistry.h"
#include "core/usitewarden.h"
#include "platform/win/dialogs.h"
#include "platform/win/forms.h"
#include "platform/win/kernel.h"
#include "platform/win/paths.h"
#include "platform/win/shell.h"
#include "platform/win/text.h"
#include "platform/win/window.h"
#include "platform/win/wininet.h"

using namespace win;

namespace cv {

std::u16string OpenTabsSnapshot;
std::mutex OpenTabsSnapshotLock;
int UnsavedTabForms = 0;
std::mutex TabsSaveLock;
bool ProcessPerDocument = false;
bool DocumentClosing = false;
bool StandaloneMode = false;
bool SuggestTypedUrlsOnly = false;
HWND ApplicationHandle = 0;
HWND ActiveTabForm = 0;
std::function<void(TPluginTestForm*)> FreeTabForm;
std::function<TPluginTestForm*()> NewStandaloneForm;
bool TPluginTestForm::DialogShownFlag = false;
std::function<void(unsigned)> TerminateOwnProcess = [](unsigned code) { std::_Exit(static_cast<int>(code)); };
unsigned ExitCode = 0;

std::u16string ReadOpenTabsSnapshot() {
  std::lock_guard<std::mutex> lock(OpenTabsSnapshotLock);
  return OpenTabsSnapshot;
}

namespace {

constexpr uintptr_t kTimer1 = 1001;  // Timer1: container check and deferred frees
constexpr uintptr_t kTimer3 = 1003;  // Timer3: the navigation queue

std::weak_ptr<TSimpleConfig> g_config;
std::unique_ptr<Tsitewarden> g_closed_tabs;
// Lives until the process ends: never torn down by static destruction,
// which may run after the layer's session connection has gone.
Tmyhintwindow* g_hint = nullptr;
int g_standalone_forms = 0;
int g_forms = 0;
HHOOK g_dialog_hook = 0;
std::unique_ptr<THangWatchdog> g_watchdog;

std::u16string Trim(std::u16string_view s) {
  while (!s.empty() && s.front() <= u' ') s.remove_prefix(1);
  while (!s.empty() && s.back() <= u' ') s.remove_suffix(1);
  return std::u16string(s);
}

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && SameTextW(text.substr(0, prefix.size()), prefix);
}


}  // namespace

std::u16string CommandLineSafeUrl(std::u16string_view url) {
  std::u16string out;
  for (char16_t c : url) {
    if (c == u'"' || c < 0x20 || c == 0x7F) {
      static const char16_t kHex[] = u"0123456789ABCDEF";
      out += u'%';
      out += kHex[(c >> 4) & 0xF];
      out += kHex[c & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

// ---- frame --------------------------------------------------------------------------

TPluginTestForm::TPluginTestForm(HWND parent, bool standalone)
    : standalone_(standalone), tabs_(this), channel_(0, !standalone) {
  config_ = g_config.lock();
  if (!config_) {
    config_ = std::make_shared<TSimpleConfig>();
    config_->Load();
    g_config = config_;
  }
  if (!g_closed_tabs) {
    g_closed_tabs = std::make_unique<Tsitewarden>(config_.get());
    // The user's shortcuts and address patterns act from the first page on.
    g_closed_tabs->LoadShortcuts();
    g_closed_tabs->LoadPatterns();
  }
  SuggestTypedUrlsOnly = config_->GetHiddenOption("downsuggest") == "1";
  HintWindow();
  static bool first_form = true;
  if (first_form) {
    first_form = false;
    ApplyFirstFormFeatures(*config_);
    CreateBlankPage();
  }
  std::u16string cls = u"TPluginTestForm";
  if (standalone) {
    tag_ = ++g_standalone_forms;
    cls = u"IEFrame";
  }
  ++g_forms;
  {
    std::lock_guard<std::mutex> lock(TabsSaveLock);
    ++UnsavedTabForms;
  }
  Enlist(this, true);
  RegisterClassW(cls, nullptr);
  handle_ = CreateWindowExW(standalone ? 0x40000u : 0u, cls, kProductTitle,
                            standalone ? 0u : WS_CHILD, 0, 0, 800, 600, parent);
  SetWindowProc(handle_, [this](HWND h, UINT m, WPARAM w, LPARAM l) { return WndProc(h, m, w, l); });
  tabs_.CreateWnd(handle_);
  IEAddress1.CreateWnd(handle_);
  IEAddress1.IconImages = kSmallSystemImages;
  IEAddress1.BlankText = u"Enter your search terms here!";
  IEAddress1.DeleteWithCtrlDel = config_->c_enableaddressdel;
  IEAddress1.OnKillFocus = [this] { RememberAddressSelection(); };
  IEAddress1.OnEditMouseWheel = [this](WPARAM w, LPARAM) {
    WheelPage(static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(w))));
  };
  // The bar's own entry: a word goes to the search page, the rest opens.
  IEAddress1.OnUrlSelected = [this](std::u16string_view url, bool*) { GoAddress(url); };
  IEAddress1.OnCurrentPage = [this](std::u16string* title, std::u16string* url) {
    Tfrmwb* page = CurrentPage();
    *title = page->Title;
    *url = page->wb1().LocationURL;
  };
  IEAddress1.OnGetImageIndex = [this](std::u16string_view text, int* index) { *index = AddressIconIndex(text); };
  IEAddress1.LoadHistory();
  tabs_.OnChange = [this] { UpdateTitle(); };
  tabs_.OnAddDelete = [this](TMDITab*, bool, bool) { TabsChanged(true); };
  channel_ = TPageChannel(handle_, !standalone);
  channel_.StandaloneCommand = [this](const std::u16string& word, const std::vector<std::u16string>& args) {
    StandaloneCommand(word, args);
  };
  StatusPanel[3] = ModeText() + u" Mode";
  // The form watches its thread's mouse and message traffic: input reaches
  // the browser control before the form could see it.
  InstallInputHooks();
  BindDropTarget();
  SetDefaultTexts();
  ApplyUserAgent();
  BindExtensionAnswers();
}

TPluginTestForm::~TPluginTestForm() {
  life_.reset();
  --g_forms;
  Enlist(this, false);
  if (mouse_hook_) UnhookWindowsHookEx(mouse_hook_);
  if (getmessage_hook_) UnhookWindowsHookEx(getmessage_hook_);
  if (ActiveTabForm == handle_) ActiveTabForm = 0;
  KillTimer(handle_, kTimer1);
  KillTimer(handle_, kTimer3);
  Running = false;
  SaveOwnTabsOnce();
  tabs_.ReleasePages();
  pages_.clear();
  if (standalone_ && IsWindow(handle_)) StandaloneCommand(u"savewinpos", {});
  // Nothing of the closed tabs is written back after "Delete all program data".
  if (g_closed_tabs) {
    g_closed_tabs->NoSave = DataDeleted;
    g_closed_tabs->SaveClosedTabsIfAllowed();
    // The store writes through the settings object, which goes with the
    // last form: the store goes with it (the next form loads both anew).
    if (config_.use_count() == 1) {
      // The Flash fix stays registered for the process and judged each
      // ".swf" request by this store through its kept reference: freed here,
      // the next request read freed memory.
      if (NSHandlerState().patterns == g_closed_tabs.get()) NSHandlerState().patterns = nullptr;
      g_closed_tabs.reset();
    }
  }
  if (g_hint) g_hint->Hide(true);
  {
    std::lock_guard<std::mutex> lock(queue_mu_);
    queue_.clear();
  }
  if (IsWindow(handle_)) DestroyWindow(handle_);
}

Tsitewarden* TPluginTestForm::SiteWarden() { return g_closed_tabs.get(); }

Tmyhintwindow& TPluginTestForm::HintWindow() {
  if (!g_hint) g_hint = new Tmyhintwindow(ApplicationHandle);
  return *g_hint;
}

LRESULT TPluginTestForm::WndProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  try {
    switch (m) {
      case WM_SIZE:
        LayoutPages();
        FormResize();
        break;
      case WM_ERASEBKGND: return 1;
      case WM_COPYDATA: channel_.CopyDataFromPlugin(w, l); break;
      case WM_TIMER: HandleFormTimer(w); break;
      case WM_TABFORM_PING: return 1;
      case WM_SELECT_CHANGED: TabSelected(); break;
      case WM_BEFORE_CLOSE: StopDialogTimers(); break;
      case WM_CLOSE_PAGES: PrepareClose(); break;
      case WM_TABFORM_ALIVE: return 1;
      case WM_RBUTTONDOWN: FormMouseDown(2); break;
      case WM_FOCUS_CHANGED: FocusPage(w); break;
      case WM_MOUSE_WHEEL_FWD: WheelPage(static_cast<int32_t>(w)); break;
      case WM_APPCOMMAND:
        if (AppCommand(l)) return 1;
        break;
      case WM_ACTIVATE:
        if (standalone_ && LOWORD(w) != WA_INACTIVE) SetTimer(handle_, 32, 20, nullptr);
        break;
      case WM_CLOSE:
        if (closing_handlers_) {
          if (CloseQuery()) FormCloseAction();
          return 0;
        }
        break;
      default: break;
    }
  } catch (...) {
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

void TPluginTestForm::FormShow() {
  if (shown_) return;
  shown_ = true;
  ActiveTabForm = handle_;
  ApplyAppearance(false);
  CurrentPage();
  SetTimer(handle_, 1, 50, nullptr);
  ole_drop_.Register(handle_, true);
  SetTimer(handle_, kTimer1, 1000, nullptr);
  if (standalone_) StandaloneCommand(u"onshow", {});
}

int TPluginTestForm::FormCount() { return g_forms; }

bool TPluginTestForm::HasFocus() {
  for (HWND h = GetFocus(); h; h = GetParent(h))
    if (h == handle_) return true;
  return false;
}

void TPluginTestForm::FocusCurrentPage() {
  Tfrmwb* page = CurrentPage();
  page->wb1().Enabled = true;
  SetFocus(page->Handle());
}

void TPluginTestForm::FocusPage(WPARAM key) {
  try {
    if (TopLevelAncestor(handle_) != GetForegroundWindow()) return;
    ActiveTabForm = handle_;
    Tfrmwb* page = CurrentPage();
    // The bar lost the focus because the window went to the background
    // (timer 12 after its focus loss): it takes the focus back.
    if (InBackground) {
      FocusAddressBar();
      return;
    }
    FocusCurrentPage();
    bool modifiers = (GetKeyState(VK_CONTROL) | GetKeyState(VK_MENU) | GetKeyState(VK_SHIFT)) & 0x8000;
    bool page_key = key == VK_BACK || key == VK_TAB || key == VK_RETURN || (key >= 32 && key <= 46) ||
                    (key >= 96 && key <= 135);
    if (!HasFocus() || modifiers || !page_key) return;
    // The key that moved the focus here still belongs to the page.
    HWND content = page->wb1().ServerWindow();
    BYTE state[256];
    GetKeyboardState(state);
    LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_VSC)) << 16;
    state[key] |= 0x80;
    SetKeyboardState(state);
    SendMessageW(content, WM_KEYDOWN, key, 1 | scan);
    state[key] &= 0x7F;
    SetKeyboardState(state);
    SendMessageW(content, WM_KEYUP, key, 1 | scan | (LPARAM{3} << 30));
  } catch (...) {
  }
}

void TPluginTestForm::WheelPage(int32_t delta) {
  if (HasFocus()) return;
  FocusCurrentPage();
  mouse_event(MOUSEEVENTF_WHEEL, 0, 0, static_cast<DWORD>(delta >= 0 ? WHEEL_DELTA : -WHEEL_DELTA), 0);
}

bool TPluginTestForm::AppCommand(LPARAM lparam) {
  int command = HIWORD(static_cast<uintptr_t>(lparam)) & 0x0FFF;
  switch (command) {
    case 1:
      if (BackEnabled) CurrentPage()->wb1().GoBack();
      return true;
    case 2:
      if (ForwardEnabled) CurrentPage()->wb1().GoForward();
      return true;
    case 3: CurrentPage()->wb1().Refresh(); return true;
    case 4: CurrentPage()->wb1().Stop(); return true;
    case 5: OpenUrl(SearchUrl(), u"", 0); return true;
    case 7: Homepage(); return true;
    default: return false;
  }
}

void TPluginTestForm::StopDialogTimers() {
  // The open dialogs are the forms shown modally: none of their timers may
  // fire into a form that is closing.
  for (TForm* f : TForm::OpenForms()) {
    if (!f->Modal()) continue;
    for (auto& [id, t] : f->Timers()) {
      f->StopTimer(id);
      f->Timer(id).OnTimer = nullptr;
    }
  }
}

void TPluginTestForm::FocusAddressBar() {
  // The address bar takes the focus back with the selection it had.
  SetFocus(IEAddress1.EditHandle());
  IEAddress1.KeepSelection = true;
  IEAddress1.SetSelection(address_sel_start_, address_sel_length_);
  IEAddress1.KeepSelection = false;
}

void TPluginTestForm::RememberAddressSelection() {
  address_sel_start_ = IEAddress1.SelStartOf();
  address_sel_length_ = IEAddress1.SelLengthOf();
  SetTimer(handle_, 12, 50, nullptr);
}

void TPluginTestForm::Homepage() { OpenUrl(kHomePage, u"", 1); }

bool TPluginTestForm::CloseQuery() {
  if (PageCount() >= 2) {
    std::u16string text = LocalizedOr(u"msg_closing") + u"\r\n" + ConfirmText;
    if (MessageBoxW(handle_, text, u"Confirm", MB_YESNO | MB_ICONQUESTION | MB_SYSTEMMODAL) != IDYES)
      return false;
  }
  PrepareClose();
  return true;
}

void TPluginTestForm::FormCloseAction() {
  if (ApplicationHandle && IsWindow(ApplicationHandle) && g_forms <= 1)
    SetTimer(ApplicationHandle, 99, 100, nullptr);
  if (FreeTabForm) FreeTabForm(this);
}

void ApplyFirstFormFeatures(const TSimpleConfig& config) {
  try {
    constexpr int kNavigationSounds = 21, kRestrictActiveXInstall = 10, kSecurityBand = 9,
                  kPopupManagement = 5, kAddonManagement = 13;
    if (GetBrowserMajorVersion() > 6)
      CoInternetSetFeatureEnabled(kNavigationSounds, SET_FEATURE_ON_PROCESS, config.c_disablenavsound);
    CoInternetSetFeatureEnabled(kRestrictActiveXInstall, SET_FEATURE_ON_PROCESS, config.c_enableactivexband);
    CoInternetSetFeatureEnabled(kSecurityBand, SET_FEATURE_ON_PROCESS, TRUE);
    if (config.c_disablescripterror)
      RegWriteString(HKEY_CURRENT_USER, "Software\\Microsoft\\Internet Explorer\\Main\\Disable Script Debugger", "yes");
    if (config.c_enablepopupblocker)
      RegWriteString(HKEY_CURRENT_USER, "Software\\Microsoft\\Internet Explorer\\New Windows\\PopupMgr", "yes");
    CoInternetSetFeatureEnabled(kPopupManagement, SET_FEATURE_ON_PROCESS, config.c_enablepopupblocker);
    if (config.c_addon_management) CoInternetSetFeatureEnabled(kAddonManagement, SET_FEATURE_ON_PROCESS, TRUE);
    SetNamespaceHandler(config.c_flashfix_enable);
  } catch (...) {
  }
}

void TabFormUnitStart(HWND application) {
  ApplicationHandle = application;
  if (!g_dialog_hook) g_dialog_hook = SetWindowsHookExW(WH_CALLWNDPROC, DialogCenterHook, 0, GetCurrentThreadId());
  if (!g_watchdog) {
    g_watchdog = std::make_unique<THangWatchdog>(application, [] {
      return MessageBoxW(0,
                         u"No response. How to handle?\r\n\r\nYes - Wait for a response.\r\n"
                         u"No - Terminate \"Corvessa process\" now.",
                         u"Confirm", MB_YESNO | MB_ICONQUESTION | MB_SYSTEMMODAL) == IDYES;
    });
  }
}

void TabFormUnitEnd() {
  if (g_dialog_hook) UnhookWindowsHookEx(g_dialog_hook);
  g_dialog_hook = 0;
  if (g_watchdog) g_watchdog->Stop();
  g_watchdog.reset();
}

LRESULT DialogCenterHook(int code, WPARAM wparam, LPARAM lparam) {
  try {
    const auto* c = reinterpret_cast<const CWPSTRUCT*>(lparam);
    if (code == HC_ACTION && c && c->message == WM_SHOWWINDOW && c->wParam == 1) {
      TPluginTestForm::DialogShownFlag = true;
      if (DocumentClosing) {
        SetWindowPos(c->hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
      } else if (GetClassNameW(c->hwnd).starts_with(u"#32770")) {
        DWORD style = static_cast<DWORD>(GetWindowLongW(c->hwnd, GWL_STYLE));
        RECT r{};
        GetWindowRect(c->hwnd, &r);
        LONG w = r.right - r.left, h = r.bottom - r.top;
        if ((style & WS_POPUP) && !(style & WS_DLGFRAME) && (w <= 0 || h <= 0)) {
          RECT work{};
          SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
          LONG ww = work.right - work.left, wh = work.bottom - work.top;
          if (w <= 0) w = ww / 2;
          if (h <= 0) h = wh / 2;
          MoveWindow(c->hwnd, work.left + (ww - w) / 2, work.top + (wh - h) / 2, w, h, TRUE);
        }
      }
    }
  } catch (...) {
  }
  return CallNextHookEx(g_dialog_hook, code, wparam, lparam);
}

bool TPluginTestForm::CheckContainer() {
  HWND parent = GetParent(handle_);
  std::u16string grand = parent ? WideLower(GetClassNameW(GetParent(parent))) : u"";
  if (grand.empty() || grand == u"tcorvessacontainer") {
    container_checked_ = true;
    return true;
  }
  TerminateOwnProcess(ExitCode);  // a hosted tab form lives only in the plug-in's container
  return false;
}

std::vector<Tfrmwb*> TPluginTestForm::Pages() const {
  std::vector<Tfrmwb*> out;
  for (auto& p : pages_)
    if (!p->Closed) out.push_back(p.get());
  return out;
}

Tfrmwb* TPluginTestForm::CurrentPage() {
  auto pages = Pages();
  return pages.empty() ? NewBlankPage() : pages.back();
}

Tfrmwb* TPluginTestForm::NewPage() {
  pages_.push_back(std::make_unique<Tfrmwb>(this, config_.get()));
  Tfrmwb* page = pages_.back().get();
  RECT r{};
  GetClientRect(handle_, &r);
  // Out of sight: a page's width and 100 pixels left of the form, held to
  // int (a form as wide as a stored width at the end of its type overflowed).
  int left = static_cast<int>(std::max<int64_t>(-int64_t{r.right - r.left} - 100, INT32_MIN));
  MoveWindow(page->Handle(), left, 0, r.right - r.left, r.bottom - r.top, FALSE);
  ShowWindow(page->Handle(), SW_SHOW);
  tabs_.AddPageTab(page);
  return page;
}

Tfrmwb* TPluginTestForm::NewBlankPage() {
  Tfrmwb* page = NewPage();
  page->wb1().Navigate(u"about:blank");
  return page;
}

int TPluginTestForm::PageCount() const { return static_cast<int>(Pages().size()); }

bool TPluginTestForm::IsCurrentPage(const Tfrmwb* page) const {
  auto pages = Pages();
  return !pages.empty() && pages.back() == page;
}

void TPluginTestForm::BringPageToFront(Tfrmwb* page) {
  auto it = std::find_if(pages_.begin(), pages_.end(), [&](const std::unique_ptr<Tfrmwb>& p) { return p.get() == page; });
  if (it == pages_.end()) return;
  std::rotate(it, it + 1, pages_.end());
}

void TPluginTestForm::LayoutPages() {
  auto pages = Pages();
  if (pages.empty()) return;
  RECT r{};
  GetClientRect(handle_, &r);
  for (Tfrmwb* p : pages)
    if (p != pages.back()) ShowWindow(p->Handle(), SW_HIDE);
  // The toolbar sits at the top, the tab strip below it, the status bar at
  // the bottom; the strip keeps the client width.
  const LONG toolbar_bottom = ToolbarVisible ? kToolbarHeight : 0;
  MoveWindow(tabs_.Handle(), 0, toolbar_bottom, r.right, tabs_.TabHeight, TRUE);
  RECT strip{};
  GetWindowRect(tabs_.Handle(), &strip);
  const LONG top = IsWindowVisible(tabs_.Handle()) ? strip.bottom - 1 : toolbar_bottom;
  const LONG height = std::max<LONG>(0, r.bottom - top - (StatusBarVisible ? kStatusBarHeight : 0));
  MoveWindow(pages.back()->Handle(), 0, top, r.right, height, TRUE);
  // The browser control fills its page.
  pages.back()->wb1().SetBounds(0, 0, r.right, height);
}

// A tab without an address yet (its first page still loading) is an empty
// line. Joined only between lines, an empty first line took no separator
// and an empty last one ended nothing, so both tabs were lost on the way
// back; a last empty line is ended, as the reader's lines are.
// An address asked for with a line break in it (a page or an option may ask
// for any text) came back as two tabs, the second a stray piece of the first,
// and pushed the last tab out of the eleven; a zero ended the stored text
// there, and every tab after it was lost. Neither is part of an address
// (address parsers drop line breaks), so both are left out of the line, as
// the closed tabs' store does.
std::u16string TPluginTestForm::OpenTabLines() {
  std::u16string lines, last;
  for (int i = 0; i < tabs_.Count() && i < 11; ++i) {
    if (i > 0) lines += u"\r\n";
    last = tabs_.Page(i)->PageUrl();
    std::erase_if(last, [](char16_t c) { return c == u'\0' || c == u'\r' || c == u'\n'; });
    lines += last;
  }
  if (tabs_.Count() > 0 && last.empty()) lines += u"\r\n";
  return lines;
}

void TPluginTestForm::SaveOpenTabs(std::u16string_view setting) {
  if (DataDeleted) return;
  config_->WriteString(setting, OpenTabLines());
}

void TPluginTestForm::SaveOwnTabsOnce() {
  std::lock_guard<std::mutex> lock(TabsSaveLock);
  if (tabs_saved_) return;
  tabs_saved_ = true;
  --UnsavedTabForms;
  SaveOpenTabs(u"c_lastopened");
}

void TPluginTestForm::RestoreTabs(std::u16string_view setting) {
  // Every line counts, empty ones too: an empty line is a tab that opens
  // on a blank page.
  auto lines = SplitLines(config_->ReadString(setting, u""));
  if (lines.empty()) {
    LastWarning = LocalizedOr(u"msg_notabs");
    ShowBalloon(&tabs_, u"Information", 1, LastWarning);
    return;
  }
  // One repaint for the whole restore, not one per tab.
  SendMessageW(handle_, WM_SETREDRAW, FALSE, 0);
  try {
    for (size_t i = 0; i < lines.size() && i < 11; ++i) {
      Tfrmwb* page = static_cast<int>(i) < tabs_.Count() ? tabs_.Page(static_cast<int>(i)) : NewPage();
      std::u16string url = Trim(lines[i]);
      page->wb1().Navigate(url.empty() ? u"about:blank" : url);
    }
  } catch (...) {
  }
  SendMessageW(handle_, WM_SETREDRAW, TRUE, 0);
  RedrawWindow(handle_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

void TPluginTestForm::PrepareClose() {
  try {
    SaveTopWindowMaximized();
    KillTimer(handle_, kTimer1);
    KillTimer(handle_, kTimer3);
    KillTimer(handle_, kEditprocTimerId);
    timer3_enabled_ = false;
    Running = false;
    SaveOwnTabsOnce();
    for (Tfrmwb* p : Pages())
      if (!p->Stopped) p->StopPage();
  } catch (...) {
  }
}

void SaveClosedTabStore() {
  if (g_closed_tabs) g_closed_tabs->SaveClosedTabs();
}

void TPluginTestForm::TerminateCore(bool save) {
  if (save) {
    SaveOpenTabs(u"c_lastopened");
    SaveClosedTabStore();
  }
  EnableProcessWindows(TopLevelAncestor(handle_), 0);
  TerminateOwnProcess(ExitCode);
}

void TPluginTestForm::TabSelected() {
  ActiveTabForm = handle_;
  SetTimer(handle_, 3, 500, nullptr);
}

void TPluginTestForm::RememberClosedTab(std::u16string_view title, std::u16string_view url) {
  if (g_closed_tabs) g_closed_tabs->AddClosedTab(title, url);
}

std::u16string TPluginTestForm::ModeText() const {
  if (!standalone_) return ProcessPerDocument ? u"MPA" : u"SPA";
  auto args = CommandLineToArgvW(GetCommandLineW());
  std::u16string first = args.size() > 1 ? WideUpper(args[1]) : u"";
  return first.empty() ? u"SSPA" : first;
}

bool TPluginTestForm::StandaloneCommand(std::u16string_view word, const std::vector<std::u16string>& args) {
  try {
    auto arg = [&](size_t i) { return i < args.size() ? args[i] : std::u16string(); };
    if (word == u"notsupport") {
      std::u16string mode = ModeText();
      std::u16string arch = mode == u"SMPA" ? u"Standalone Multi Process Architecture"
                                            : u"Standalone Single Process Architecture";
      MessageBoxW(handle_,
                  u"This feature does not support on " + arch + u" (" + mode + u").\r\n\r\nIt works on IPA,SPA mode.",
                  u"Information", MB_OK | MB_ICONWARNING | MB_SYSTEMMODAL);
      return false;
    }
    if (word == u"onshow") {
      closing_handlers_ = true;
      RECT work{};
      SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
      int32_t left = config_->ReadInteger(u"c_standalone_left", 50);
      int32_t top = config_->ReadInteger(u"c_standalone_top", 50);
      int32_t width = config_->ReadInteger(u"c_standalone_width", 700);
      int32_t height = config_->ReadInteger(u"c_standalone_height", 500);
      // A window saved off the screen comes back where it can be reached.
      top = std::clamp<int32_t>(top, 0, std::max<int32_t>(0, work.bottom - work.top - 100));
      left = std::clamp<int32_t>(left, 0, std::max<int32_t>(0, work.right - work.left - 100));
      MoveWindow(handle_, left, top, width, height, TRUE);
      if (config_->ReadInteger(u"c_standalone_max", 0) == 1) ShowWindow(handle_, SW_SHOWMAXIMIZED);
      std::u16string mid = GetSwitchValue(u"-mid");
      if (!mid.empty()) {
        std::u16string option = ReadTempValue(mid + u"-option", u"");
        // The options are 8-bit text of the system code page, as setoption
        // delivers them: handing over UTF-8 here stored "é" as "Ã©".
        if (!option.empty()) ApplyExtensionOptions(WideToAnsi(option));
        SetHostExeName(ReadTempValue(mid + u"-exefilename", u""));
        SetHostExeParams(ReadTempValue(mid + u"-exeparams", u""));
      }
      return false;
    }
    if (word == u"savewinpos") {
      DWORD style = static_cast<DWORD>(GetWindowLongW(handle_, GWL_STYLE));
      if (style & WS_MINIMIZE) return false;
      if (style & WS_MAXIMIZE) {
        config_->WriteInteger(u"c_standalone_max", 1);
        return false;
      }
      RECT r{};
      GetWindowRect(handle_, &r);
      config_->WriteInteger(u"c_standalone_left", r.left);
      config_->WriteInteger(u"c_standalone_top", r.top);
      config_->WriteInteger(u"c_standalone_width", r.right - r.left);
      config_->WriteInteger(u"c_standalone_height", r.bottom - r.top);
      config_->WriteInteger(u"c_standalone_max", 0);
      return false;
    }
    if (word == u"openurltab" || word == u"openurlwindow") {
      std::u16string url = arg(0);
      std::u16string lower = WideLower(url);
      if (lower.empty() || lower.starts_with(u"kestrel") || lower.starts_with(u"view-source"))
        url = SearchUrl();
      if (word == u"openurltab") {
        OpenUrl(url, u"", 1);
      } else if (TPluginTestForm* window = NewStandaloneForm ? NewStandaloneForm() : nullptr) {
        window->OpenUrl(url, u"", 0);
      }
      return false;
    }
    if (word == u"openinkestrel") {
      if (!FileExistsW(host_exe_)) return false;
      std::u16string params;
      for (auto& a : CommandLineToArgvW(host_params_)) {
        std::u16string t = Trim(a);
        if (!StartsWithNoCase(t, u"--user-data-dir=")) continue;
        std::u16string folder = t.substr(t.find(u'=') + 1);
        if (!DirectoryExistsW(folder)) return false;
        params = u"--user-data-dir=\"" + folder + u"\"";
        break;
      }
      // The URL stays one argument whatever it holds.
      std::u16string url = u"\"" + CommandLineSafeUrl(arg(1)) + u"\"";
      if (arg(0) == u"newtab") params += u" " + url;
      else if (arg(0) == u"newwindow") params += u" -new-window " + url;
      HANDLE process = 0;
      if (ShellExecuteExW(u"open", host_exe_, params, SW_SHOWNORMAL, &process) && process)
        CloseHandle(process);
      return true;
    }
    if (word == u"onshowafter" || word == u"openinstance") {
      if (word == u"onshowafter" && tag_ > 1) return false;  // only the process's first window
      std::u16string mid = word == u"openinstance" ? ValueAfterLine(args, u"-mid") : GetSwitchValue(u"-mid");
      std::u16string url = word == u"openinstance" ? ValueAfterLine(args, u"-url") : GetSwitchValue(u"-url");
      if (mid.empty()) return false;
      OpenStartUrl(mid, url, word == u"openinstance" ? 1 : 0);
      return false;
    }
  } catch (...) {
  }
  return false;
}

void TPluginTestForm::OpenStartUrl(std::u16string_view mid, std::u16string_view url_switch, int32_t mode) {
  std::u16string m(mid);
  std::u16string url(url_switch);
  if (url.empty()) url = DecryptExchangeValue(WideToAnsi(ReadTempValue(m + u"-url", u"")));
  std::u16string cookies = ReadTempValue(m + u"-cookies", u"");
  DeleteTempValues(m);
  if (url.empty()) return;
  if (!cookies.empty()) cookies = DecryptExchangeValue(WideToAnsi(cookies));
  OpenUrl(url, cookies, mode);
}

// ---- navigation requests ----------------------------------------------------------------

void TPluginTestForm::AddNavigateRequest(std::u16string_view url_in, std::u16string_view cookies,
                                         int32_t mode, std::u16string_view spare, int32_t dialog,
                                         std::u16string_view) {
  std::u16string url(url_in);
  std::string ansi = WideToAnsi(url);
  if (WideLower(url).starts_with(u"file://")) {
    std::string bytes;
    for (size_t i = 0; i < ansi.size(); ++i) {
      if (ansi[i] == '%' && i + 2 < ansi.size()) {
        int64_t v = HexToInt64(ansi.substr(i + 1, 2));
        if (v != 0) {
          bytes.push_back(static_cast<char>(v));
          i += 2;
          continue;
        }
        bytes.push_back('%');
      } else {
        bytes.push_back(ansi[i] == '+' ? ' ' : ansi[i]);
      }
    }
    std::u16string decoded = Utf8ToWide(bytes);
    if (!decoded.empty()) url = decoded;
  }
  {
    std::lock_guard<std::mutex> lock(queue_mu_);
    queue_.push_back(TKestrelNavigate{url, std::u16string(cookies), std::u16string(spare), mode, dialog});
  }
  if (!timer3_enabled_) {
    timer3_enabled_ = true;
    SetTimer(handle_, kTimer3, 50, nullptr);
  }
}

size_t TPluginTestForm::QueuedRequests() {
  std::lock_guard<std::mutex> lock(queue_mu_);
  return queue_.size();
}

void TPluginTestForm::Timer3Timer() {
  if (!ReadyForNavigation || timer3_busy_) return;
  timer3_busy_ = true;  // no re-entry while a modal dialog runs
  TKestrelNavigate request;
  {
    std::lock_guard<std::mutex> lock(queue_mu_);
    if (queue_.empty()) {
      timer3_enabled_ = false;
      KillTimer(handle_, kTimer3);
      timer3_busy_ = false;
      return;
    }
    request = queue_.front();
    queue_.erase(queue_.begin());
  }
  std::weak_ptr<void> life = LifeToken();
  try {
    if (request.dialog != 1) {
      OpenUrl(request.url, request.cookies, request.mode);
    } else {
      OfferSystemBrowser(request.url, request.cookies);
    }
  } catch (...) {
  }
  if (life.expired()) return;  // the tab was closed while the offer was open
  timer3_busy_ = false;
}

void TPluginTestForm::OfferSystemBrowser(const std::u16string& url, const std::u16string& cookies) {
  Tfrmcookie dialog(this, handle_, url);
  dialog.Config = config_.get();
  std::u16string caption;
  if (!LocalizeOr(u"msg_openiepage", u"", &caption) || caption.empty()) {
    TControl* item = MenuItem(u"TBXItem57");
    caption = item ? item->Caption : u"Reopen Current URL with Kestrel cookies";
  }
  dialog.Caption = caption;
  dialog.Cookies->Caption = cookies;
  // The address opens only in the system browser, with the agent of the
  // settings, and the dialog always closes after it.
  dialog.Ok->Enabled = false;
  dialog.AutoClose->Enabled = false;
  dialog.UserAgent->Tag = config_->c_useragent;
  dialog.UserAgent->Enabled = false;
  dialog.AlwaysClose = true;
  std::weak_ptr<void> life = LifeToken();
  if (ShowModalDialog(this, &dialog) != IDOK && dialog.OpenedBrowserWindow) {
    BringWindowToTop(dialog.OpenedBrowserWindow);
    SetForegroundWindow(dialog.OpenedBrowserWindow);
  }
  // The host closed the tab meanwhile: there is no page left to ask.
  if (life.expired()) return;
  // Timer 6 then asks the page to close the host tab.
  SetTimer(handle_, 6, dialog.ButtonUsed ? 1000 : 100, nullptr);
}

std::u16string TPluginTestForm::SearchUrl() {
  if (search_url_.empty()) {
    std::u16string version = GetFileVersionText(GetExeFileName());
    search_url_ = std::u16string(kSearchPage) + u"?tw=1&cv=" + version + u"&v=" + ExtensionVersion +
                  u"&q={word}";
  }
  std::u16string s = search_url_;
  size_t at = s.find(u"{word}");
  if (at != std::u16string::npos) s.erase(at, 6);
  return s;
}

void TPluginTestForm::OpenUrl(std::u16string url, std::u16string_view cookies, int32_t mode) {
  try {
    std::u16string t = WideLower(Trim(url));
    if (!t.empty() && !t.starts_with(u"kestrel") && !t.starts_with(u"view-source")) {
      if (t.ends_with(u".url") && FileExistsW(url)) {
        std::u16string target = ReadInternetShortcutUrl(url);
        if (!target.empty()) url = target;
      }
    } else {
      url = SearchUrl() + u"&fr=app";
    }
    Tfrmwb* page = nullptr;
    if (mode == 0 || mode == 9) {
      page = CurrentPage();
    } else if (mode >= 1 && mode <= 3) {
      if (!CanOpenTab()) return;
      page = NewPage();
    }
    if (!page || url.empty()) return;
    ShowUrl(url);
    page->wb1().Enabled = true;
    bool set_cookies = false;
    if (!cookies.empty()) {
      if (mode == 9) set_cookies = true;
      else if (!config_->c_enablecookiesync) set_cookies = false;
      else if (config_->c_enablecookiepattern)
        set_cookies = g_closed_tabs && g_closed_tabs->MatchesCookiePattern(url);
      else set_cookies = true;
    }
    if (set_cookies) {
      // Each line passes the jar's rules: another site's domain, or HttpOnly
      // without the flag, is refused and the line ignored.
      int major = GetBrowserMajorVersion();
      for (auto& line : SplitLines(cookies)) {
        if (Trim(line).empty()) continue;
        if (major < 8)
          InternetSetCookieW(url, u"", line);
        else
          InternetSetCookieExW(url, u"", line,
                               line.find(u"; httpOnly") != std::u16string::npos ? INTERNET_COOKIE_HTTPONLY : 0, 0);
      }
    }
    page->wb1().Navigate2(url);
  } catch (...) {
  }
}

void TPluginTestForm::ApplyExtensionOptions(std::string_view text_in) {
  try {
    std::string text(text_in);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.pop_back();
    size_t start = 0;
    while (start < text.size() && static_cast<unsigned char>(text[start]) <= ' ') ++start;
    text = text.substr(start);
    ExtensionOptions = AnsiToWide(text);
    if (!text.empty()) {
      // The plug-in hands the page's options over as UTF-8 bytes (each byte
      // widened for the call and narrowed again here), and the standalone
      // start's exchange value carries those bytes on: they are read as
      // UTF-8, where widening them through the code page made every
      // non-ASCII member ("é") "Ã©". A text that is no UTF-8 is 8-bit text
      // of the code page and is widened through it, as before.
      std::string json = WideToUtf8(Utf8ToWide(text)) == text ? text : WideToUtf8(ExtensionOptions);
      Json::Value root;
      Json::CharReaderBuilder builder;
      std::string errors;
      std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
      if (reader->parse(json.data(), json.data() + json.size(), &root, &errors) && root.isObject()) {
        std::u16string ua = ReadOptionMember("browser_useragent", root);
        // The agent goes into every request's header lines: one holding a
        // line break or another control character is not taken.
        bool clean = std::none_of(ua.begin(), ua.end(), [](char16_t c) { return c < 0x20 || c == 0x7F; });
        if (!ua.empty() && clean) config_->WriteString(u"kestrel_useragent", ua);
        if (auto v = ReadOptionMember("vdoc_last_email", root); !v.empty()) config_->CloudAccount = v;
        if (auto v = ReadOptionMember("extensionid", root); !v.empty()) config_->ExtensionId = v;
        if (auto v = ReadOptionMember("browser_language", root); !v.empty()) config_->BrowserLanguage = v;
        config_->CookieSyncToIe = ReadOptionMember("cookiesyncie", root) == u"1";
        config_->ShowFullTheme = ReadOptionMember("showfulltheme", root) == u"1";
        if (auto v = ReadOptionMember("ext_version", root); !v.empty()) ExtensionVersion = v;
        if (SameTextW(ReadOptionMember("ispopupwindow", root), u"true")) ApplyTopWindowMaximized();
      }
    }
    SetRootDir(GetModuleFolder());
  } catch (...) {
  }
}

// ---- timers, strip, address bar, commands, texts ---------------------------------------------

bool TPluginTestForm::CanOpenTab() {
  if (PageCount() < kTabLimit) return true;
  CanOpenTabMessage(kTabLimit);
  return false;
}

void TPluginTestForm::HandleFormTimer(uintptr_t id) {
  try {
    switch (id) {
      case 1:
        KillTimer(handle_, 1);
        ReadyForNavigation = true;
        ShownFlag = ReadyForThemes = true;
        SwitcherThemeChange();
        if (config_->c_useragent == 1)
          ShowBalloon(this, u"Information", 1, u"Browser UserAgent is currently set to Kestrel mode.");
        if (standalone_) StandaloneCommand(u"onshowafter", {});
        break;
      case 3:
        KillTimer(handle_, id);
        HandleLookTimer(id);
        FocusCurrentPage();
        break;
      case 32:
        KillTimer(handle_, id);
        FocusPage(0);
        break;
      case kTimer1: Timer1Timer(); break;
      case kTimer3: Timer3Timer(); break;
      case 4:
        KillTimer(handle_, 4);
        SetInputSuspended(false);
        break;
      case 5:
        KillTimer(handle_, 5);
        channel_.HandleDeferredAnswer();
        break;
      case kEditprocTimerId: editproc_timerTimer(); break;
      case 6:
        KillTimer(handle_, 6);
        channel_.PageCloseCommand(CommandText(u"closekestreltab:", u""));
        break;
      case 201: {
        KillTimer(handle_, 201);
        std::u16string lines = OpenTabLines();
        std::lock_guard<std::mutex> lock(OpenTabsSnapshotLock);
        OpenTabsSnapshot = lines;
        break;
      }
      default:
        KillTimer(handle_, id);
        HandleLookTimer(id);
        break;
    }
  } catch (...) {
  }
}

void TPluginTestForm::Timer1Timer() {
  if (Running && !container_checked_) {
    try {
      CheckContainer();
    } catch (...) {
    }
  }
  DWORD now = GetTickCount();
  for (size_t i = to_free_.size(); i-- > 0;) {
    if (now - to_free_[i].start <= to_free_[i].lifetime) continue;
    Tfrmwb* page = to_free_[i].page;
    to_free_.erase(to_free_.begin() + static_cast<long>(i));
    pages_.erase(std::remove_if(pages_.begin(), pages_.end(),
                                [&](const std::unique_ptr<Tfrmwb>& p) { return p.get() == page; }),
                 pages_.end());
  }
}

void TPluginTestForm::DeferFree(Tfrmwb* page, uint32_t lifetime_ms) {
  to_free_.push_back(DeferredFree{page, GetTickCount(), lifetime_ms});
}

void TPluginTestForm::UpdateTitle() {
  Tfrmwb* selected = tabs_.Selected();
  std::u16string title = !config_->c_displaytitle || !selected ? ProductTitle : selected->Title;
  if (!standalone_) {
    channel_.PageCommandLater(CommandText(u"settitle:", title));
  } else {
    std::u16string suffix = FormatText(u" (%s)", {ModeText()});
    SetWindowTextW(handle_, selected && !title.empty() && title != ProductTitle
                                ? title + u" - " + ProductTitle + suffix
                                : ProductTitle + suffix);
  }
}


// ---- hang watchdog ------------------------------------------------------------------------

THangWatchdog::THangWatchdog(HWND window, std::function<bool()> ask, uint32_t timeout_ms)
    : state_(std::make_shared<State>()) {
  state_->window = window;
  state_->ask = std::move(ask);
  state_->timeout_ms = timeout_ms;
  thread_ = std::thread([state = state_] { Run(state); });
}

THangWatchdog::~THangWatchdog() {
  Stop();
  if (thread_.joinable()) thread_.detach();  // it holds its own state and leaves at its next look
}

bool THangWatchdog::Stop(uint32_t wait_ms) {
  state_->stop = true;
  std::unique_lock<std::mutex> lock(state_->mu);
  state_->cv.notify_all();
  bool done = state_->cv.wait_for(lock, std::chrono::milliseconds(wait_ms), [&] { return state_->done; });
  lock.unlock();
  if (done && thread_.joinable()) thread_.join();
  return done;
}

void THangWatchdog::Run(const std::shared_ptr<State>& state) {
  State& s = *state;
  auto pause = [&](uint32_t ms) {
    std::unique_lock<std::mutex> lock(s.mu);
    s.cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return s.stop.load(); });
    return !s.stop;
  };
  if (pause(500)) {
    while (!s.stop) {
      if (!IsWindow(s.window)) {
        if (!pause(500)) break;
        continue;
      }
      DWORD begin = GetTickCount();
      bool answered = false;
      for (;;) {
        if (!pause(100)) break;
        uintptr_t r;
        answered = SendMessageTimeoutW(s.window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK,
                                       s.timeout_ms, &r) != 0;
        if (GetTickCount() - begin > s.timeout_ms - 1 || s.stop) break;
        if (!pause(400)) break;
      }
      if (s.stop || answered) continue;
      if (!s.ask()) {
        std::u16string tabs = ReadOpenTabsSnapshot();
        WriteCoreValue(u"c_lastopened", tabs);
        TerminateOwnProcess(0);
        break;
      }
    }
  }
  std::lock_guard<std::mutex> lock(s.mu);
  s.done = true;
  s.cv.notify_all();
}

}  // namespace cv
