/*
 * Hosts one web-browser control in a child window of the tab form and turns the control's events
 * into tab, address, progress and menu updates. Back and forward state, zoom and script errors are
 * kept per page, and PageActivated writes them to the form when the page is shown. Work that has
 * to wait for the running call to end goes through posted messages and timers. Closing detaches
 * handlers, unloads the document, hides the window and leaves the deletion to the form's
 * DeferFree.
 */
#include "core/ufrmwb.h"

#include <algorithm>
#include <mutex>

#include "core/test.h"
#include "core/uconfig.h"
#include "core/ufunction2.h"
#include "core/uhelper.h"
#include "core/uie_external.h"
#include "core/uie_nshandler.h"
#include "core/usitewarden.h"
#include "core/uwbhelper.h"
#include "platform/win/forms.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

using namespace win;

namespace cv {

namespace {
// Private messages the page posts to its own window, so that the work runs after the current call
// has returned.
constexpr UINT WM_PAGE_FOCUS = 2025;
constexpr UINT WM_PAGE_ACTIVATED = 2026;
constexpr UINT WM_PAGE_CLICK = 2027;

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && SameTextW(text.substr(0, prefix.size()), prefix);
}

// Strips everything up to and including the space character at both ends, so tabs and line breaks
// go too.
std::u16string TrimmedW(std::u16string_view s) {
  while (!s.empty() && s.front() <= u' ') s.remove_prefix(1);
  while (!s.empty() && s.back() <= u' ') s.remove_suffix(1);
  return std::u16string(s);
}
}  // namespace

// Gives -1 when there is no usable maximum, else 0 to 100: 50 of 200 gives 25, and 300 of 200
// gives 150, cut to 100. The product is taken in 64 bits because a progress of 30,000,000 times
// 100 no longer fits in 32.
int32_t ProgressPercent(int32_t progress, int32_t progress_max) {
  if (progress_max <= 0) return -1;
  int64_t value = int64_t{progress} * 100 / progress_max;
  return static_cast<int32_t>(std::clamp<int64_t>(value, 0, 100));
}

Tfrmwb::Tfrmwb(TPluginTestForm* form, TSimpleConfig* settings) : form_(form), settings_(settings) {
  static std::once_flag once;
  // The window class is registered once per process, however many pages are made.
  std::call_once(once, [] { RegisterClassW(u"Tfrmwb", nullptr); });
  handle_ = CreateWindowExW(0, u"Tfrmwb", u"", WS_CHILD, 0, 0, 433, 242, form->Handle());
  SetWindowProc(handle_, [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    // No exception may leave a window procedure, so a handler that throws counts as a handled
    // message.
    try {
      switch (m) {
        // Tells the system that the background is already erased, so it paints nothing under the
        // browser control.
        case WM_ERASEBKGND: return 1;
        case WM_PAGE_FOCUS:
          // An auto-refresh tick may have disabled the control while the page was in the back. It
          // must take input again before it gets the focus.
          if (AutoRefreshTimer) wb1_->Enabled = true;
          FocusPageBrowser();
          return 0;
        case WM_PAGE_ACTIVATED: PageActivated(); return 0;
        case WM_PAGE_CLICK: {
          // The injected left click makes the control start the link's
          // navigation, which BeforeNavigate2 turns into a new tab.
          MiddleClickTick = GetTickCount();
          mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
          mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
          return 0;
        }
        case WM_TIMER:
          // A one-shot timer, started by wb1ProgressChange when the load reaches 100 percent.
          if (w == 1) {
            KillTimer(h, 1);
            form_->Tabs().RefreshPageTab(this);
            return 0;
          }
          if (w == kTimer1Id) {
            Timer1Timer();
            return 0;
          }
          if (w == kAutoRefreshTimerId) {
            AutoRefreshTick();
            return 0;
          }
          break;
        default: break;
      }
    } catch (...) {
      return 0;
    }
    return DefWindowProcW(h, m, w, l);
  });
  // The default close action. Close and wb1CloseQuery call whatever OnClose holds and fall back to
  // FormClose when it is empty.
  OnClose = [this](Tfrmwb*) { FormClose(); };
  wb1_ = std::make_unique<WebBrowser>(handle_);
  TravelLog.Bind(wb1_.get());
  DWORD dl = wb1_->DownloadOptions;
  // Each setting drives its flag both ways: off clears a bit the control may have started with.
  // Bits without a setting keep their value.
  auto bit = [&](bool on, DWORD flag) { dl = on ? (dl | flag) : (dl & ~flag); };
  bit(settings->c_norunactivex, 0x20);
  bit(settings->c_nodownactvex, 0x40);
  bit(settings->c_nojava, 0x10);
  bit(settings->c_nojavascript, 0x08);
  bit(settings->c_enableimage, 0x01);
  wb1_->DownloadOptions = dl;
  WebBrowser& wb = *wb1_;
  wb.OnTitleChange = [this](const std::u16string& t) { wb1TitleChange(t); };
  wb.OnStatusTextChange = [this](const std::u16string& t) { wb1StatusTextChange(t); };
  wb.OnProgressChange = [this](int32_t p, int32_t m) { wb1ProgressChange(p, m); };
  wb.OnCommandStateChange = [this](int c, bool e) { wb1CommandStateChange(c, e); };
  wb.OnBeforeNavigate2 = [this](WebBrowser* d, const std::u16string& url, int, const std::u16string&,
                                const std::u16string& headers, bool* cancel) {
    wb1BeforeNavigate2(d, url, headers, cancel);
  };
  wb.OnNewWindow2 = [this](WebBrowser** d, bool* cancel) { wb1NewWindow2(d, cancel); };
  wb.OnNavigateComplete2 = [this](WebBrowser* d, const std::u16string& u) { wb1NavigateComplete2(d, u); };
  wb.OnDocumentComplete = [this](WebBrowser* d, const std::u16string& u) { wb1DocumentComplete(d, u); };
  wb.OnScriptError = [this](int line, int ch, int code, const std::u16string& msg,
                            const std::u16string& url, bool* cont, bool* show) {
    wb1ScriptError(line, ch, code, msg, url, cont, show);
  };
  wb.OnRefresh = [this] { wb1Refresh(); };
  wb.OnWindowChanged = [this](const WINDOWPOS& pos) { wb1WindowChanged(pos); };
  wb.OnCloseQuery = [this] { return wb1CloseQuery(); };
  wb.OnShowMessage = [this](HWND w, const std::u16string& text, const std::u16string& caption, DWORD type,
                            const std::u16string& help_file, DWORD help_context) {
    return wb1ShowMessage(w, text, caption, type, help_file, help_context);
  };
  wb.OnShowContextMenu = [this](DWORD kind, POINT point) { return wb1ShowContextMenu(kind, point); };
  wb.OnGetDropTarget = [this](IDropTarget*, IDropTarget**) { return wb1GetDropTarget(); };
  wb.OnGetExternal = [this](DispatchPtr* external) { return GetExternal(external); };
  wb.AttachFocusNotification([this] { BrowserFocused(); });
}

Tfrmwb::~Tfrmwb() {
  *alive_ = nullptr;
  // The control goes before the window that contains it. By now alive_ holds null, so whoever
  // shares it can see that the page is gone.
  wb1_.reset();
  if (IsWindow(handle_)) DestroyWindow(handle_);
}

// Prefers the address last asked for, which is known before the control reports its location.
// Other schemes, such as "about:", fall through to the control's own address.
std::u16string Tfrmwb::PageUrl() const {
  for (const char16_t* scheme : {u"http://", u"https://", u"ftp://", u"file://"})
    if (!RequestedUrl.empty() && StartsWithNoCase(RequestedUrl, scheme)) return RequestedUrl;
  return wb1_->LocationURL;
}

void Tfrmwb::ShowPage() {
  ShowWindow(handle_, SW_SHOW);
  // Posted rather than called, so the activation work runs once the switch to this page has
  // finished.
  PostMessageW(handle_, WM_PAGE_ACTIVATED, 0, 0);
}

void Tfrmwb::PageActivated() {
  // The message was posted, and another page may have become current in the meantime.
  if (!form_->IsCurrentPage(this)) return;
  // The form has one set of buttons and panels for all its pages, so the values this page
  // remembered are put back here.
  form_->BackEnabled = CanGoBack;
  form_->ForwardEnabled = CanGoForward;
  form_->ShowUrl(wb1_->LocationURL);
  form_->StatusPanel[0].clear();
  form_->Progress = 0;
  // Controls before version 7 have no page zoom to show.
  if (GetBrowserMajorVersion() > 6) form_->StatusPanel[4] = Utf8ToWide(std::to_string(ZoomPercent) + " %");
  form_->Tabs().SelectPageTab(this);
  if (form_->ScriptErrorIconCreated()) form_->ShowScriptErrorIcon(HasScriptError);
  // Focus moves in a further message, after the tab selection above is done.
  PostMessageW(handle_, WM_PAGE_FOCUS, 0, 0);
}

bool Tfrmwb::FormCloseQuery() {
  if (form_->PageCount() <= 1) return false;  // the last page never closes this way
  // Handlers are detached before the move to about:blank, so that this last navigation does not
  // reach the tab or the address bar.
  StopPage();
  TPluginTestForm::DialogShownFlag = false;
  wb1_->Navigate(u"about:blank");
  // Waits at most about 100 ms for the blank page (ReadyState 4 is complete), pumping messages so
  // that the load can go on. The unsigned subtraction stays right when the tick count wraps.
  DWORD start = GetTickCount();
  while (wb1_->ReadyState != 4 && GetTickCount() - start < 100) PumpPendingMessages();
  if (TPluginTestForm::DialogShownFlag) {
    // A dialog the page showed while it unloaded: the tab strip froze the
    // form's drawing for the close, so drawing comes back for it.
    TPluginTestForm::DialogShownFlag = false;
    SetRedraw(form_->Handle(), false, true);
  }
  return true;
}

void Tfrmwb::FormClose() {
  Closed = true;
  if (wb1_->RegisterAsBrowser) wb1_->RegisterAsBrowser = false;
  ShowWindow(handle_, SW_HIDE);
  // The page may be closing from inside one of its own event handlers, so the object must outlive
  // this call.
  form_->DeferFree(this, 1000);
}

// A refused query leaves the page as it was: the page-count test comes before StopPage.
void Tfrmwb::Close() {
  if (!FormCloseQuery()) return;
  if (OnClose) OnClose(this);
  else FormClose();
}

// The answer is false even when the page does close: the control must not destroy itself, since
// the page object owns it and is freed later.
bool Tfrmwb::wb1CloseQuery() {
  try {
    if (FormCloseQuery()) {
      if (OnClose) OnClose(this);
      else FormClose();
    }
  } catch (...) {
  }
  return false;
}

void Tfrmwb::StopPage() {
  SetAutoRefresh(false, 0);
  if (Timer1Enabled) KillTimer(handle_, kTimer1Id);
  Timer1Enabled = false;
  // Handlers that stay attached, such as those for new windows, script errors and message boxes,
  // test this flag instead.
  Stopped = true;
  WebBrowser& wb = *wb1_;
  wb.OnStatusTextChange = nullptr;
  wb.OnProgressChange = nullptr;
  wb.OnCommandStateChange = nullptr;
  wb.OnTitleChange = nullptr;
  wb.OnBeforeNavigate2 = nullptr;
  wb.OnNavigateComplete2 = nullptr;
  wb.OnDocumentComplete = nullptr;
  wb.OnRefresh = nullptr;
  wb.OnCloseQuery = nullptr;
  wb.OnWindowChanged = nullptr;
  wb.OnWindowSetRect = nullptr;
  // Timer1 was stopped above, so it cannot attach the notification again.
  wb.DetachFocusNotification();
}

// AutoRefreshTimer holds a value exactly while the timer runs. Switching off also enables the
// control again, as the last tick may have disabled it.
void Tfrmwb::SetAutoRefresh(bool on, uint32_t interval_ms) {
  if (on) {
    AutoRefreshTimer = interval_ms;
    SetTimer(handle_, kAutoRefreshTimerId, interval_ms, nullptr);
  } else if (AutoRefreshTimer) {
    KillTimer(handle_, kAutoRefreshTimerId);
    AutoRefreshTimer.reset();
    wb1_->Enabled = true;
  }
}

// A refresh must not take the focus from another window or page, so the
// control takes input only while its form is shown, in front, and the page
// is the one shown.
void Tfrmwb::AutoRefreshTick() {
  try {
    HWND top = TopLevelAncestor(form_->Handle());
    wb1_->Enabled = IsShownChain(top) && GetForegroundWindow() == top && form_->IsCurrentPage(this);
    // Without a document there is nothing to refresh, so the address is loaded again if there is
    // one.
    if (wb1_->Document())
      wb1_->Refresh();
    else if (!wb1_->LocationURL.empty())
      wb1_->Navigate(wb1_->LocationURL);
  } catch (...) {
  }
}

// Every document brings a new content window, and the notification stays
// with the window it was attached to.
void Tfrmwb::Timer1Timer() {
  try {
    if (wb1_->FocusNotificationWindow() != wb1_->ContentWindow())
      wb1_->AttachFocusNotification([this] { BrowserFocused(); });
  } catch (...) {
  }
}

void Tfrmwb::BrowserFocused() {
  try {
    if (AutoRefreshTimer) return;  // a refresh must not switch tabs
    if (!form_->IsCurrentPage(this)) {
      // A click into the content of a page that is not current brings its tab to the front. The
      // follow-up timer belongs to the form's window, not to this page's.
      form_->Tabs().SelectPageTab(this);
      SetTimer(form_->Handle(), 8, 500, nullptr);
    }
  } catch (...) {
  }
}

HWND Tfrmwb::PageServerWindow() const { return FindIEServerWindow(wb1_->Window()); }

// Finds the window that should get the keys: the page's server window, or else the first
// grandchild of the control's window. The result is 0 when neither exists.
HWND Tfrmwb::PageKeyWindow() const {
  if (HWND server = PageServerWindow()) return server;
  auto first_child = [](HWND parent) {
    HWND found = 0;
    EnumChildWindows(parent, [&](HWND h) {
      // EnumChildWindows also visits deeper descendants, so the parent is checked. Returning false
      // ends the search at the first direct child.
      if (GetParent(h) != parent) return true;
      found = h;
      return false;
    });
    return found;
  };
  HWND child = first_child(wb1_->Window());
  return child ? first_child(child) : 0;
}

// Only notes the change. wb1DocumentComplete acts on it, when there is a document whose scrolling
// can be set.
void Tfrmwb::PopupRectChanged() { PopupResized = true; }

void Tfrmwb::ForceBodyScroll() {
  if (wb1_->Document()) wb1_->Document()->body_scroll = u"yes";
}

void Tfrmwb::FocusPageBrowser() {
  try {
    HWND server = PageServerWindow();
    if (server && IsWindow(server)) SetFocus(server);
    wb1_->DoVerb(OLEIVERB_UIACTIVATE);
  } catch (...) {
  }
}

// Tells whether the cursor is over a web link. With press_only it stops at that answer, else it
// also posts the click that opens the link in a new tab.
bool Tfrmwb::MiddleClickLink(bool press_only) {
  try {
    std::string link;
    std::u16string url;
    if (LinkAtCursor(wb1_.get(), PageServerWindow(), &link)) url = AnsiToWide(link);
    // Over a link the control shows its address in the status text.
    else if (GetCursor() == kSystemHandCursor) url = form_->StatusPanel[0];
    if (url.empty() || !IsWebUrl(url)) return false;
    // Posted, so the injected click comes after the handling of the middle button has ended.
    if (!press_only) PostMessageW(handle_, WM_PAGE_CLICK, 0, 0);
    return true;
  } catch (...) {
    return false;
  }
}

// With the pattern setting on, the script goes only into addresses the site list matches, and into
// none when there is no list. With it off, it goes into any document.
void Tfrmwb::InjectAllowClickHandlers(WebBrowser* browser, const std::u16string& address) {
  try {
    if (settings_->c_enableallowclickpattern) {
      Tsitewarden* warden = TPluginTestForm::SiteWarden();
      if (!warden || !warden->MatchesAllowClick(address)) return;
    }
    if (browser && browser->Document()) browser->Document()->execScript(AllowClickHandlersScript(), u"JavaScript");
  } catch (...) {
  }
}

void Tfrmwb::SetPageZoom(int percent) {
  // Keeps the percent asked for, not the limited value passed to the control, and the status panel
  // shows the same number.
  ZoomPercent = percent;
  try {
    int32_t range = 0;
    if (SUCCEEDED(wb1_->ExecWB(OLECMDID_OPTICAL_GETZOOMRANGE, OLECMDEXECOPT_DONTPROMPTUSER, 0, &range))) {
      // The range comes packed in one number, minimum in the low word and maximum in the high
      // word: 0x03E8000A means 10 to 1000, so a request for 1200 is sent as 1000.
      int lo = range & 0xFFFF, hi = (range >> 16) & 0xFFFF;
      // Two comparisons in this order: a range whose minimum lies above its
      // maximum gives the maximum.
      int value = percent;
      if (value < lo) value = lo;
      if (value > hi) value = hi;
      wb1_->ExecWB(OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, value, nullptr);
    }
  } catch (...) {
  }
  form_->StatusPanel[4] = Utf8ToWide(std::to_string(percent) + " %");
}

void Tfrmwb::RememberClosedPage() {
  // The name falls back from the page's title to the control's location name and then to the
  // address, so the entry has a text to show.
  std::u16string title = Title;
  if (title.empty()) title = wb1_->LocationName;
  if (title.empty()) title = wb1_->LocationURL;
  if (SameTextW(wb1_->LocationURL, u"about:blank")) return;
  form_->RememberClosedTab(title, wb1_->LocationURL);
}

void Tfrmwb::wb1TitleChange(const std::u16string& text) {
  try {
    Title = text;
    // A title can carry a command, but it counts only when the page's address begins with the
    // search page's. Other sites cannot trigger it by choosing such a title.
    if (text.starts_with(u"#corvessanotice") && PageUrl().starts_with(kSearchPage)) {
      // The command is the trimmed text after the first comma: "#corvessanotice, upgrade" gives
      // "upgrade". Without a comma it is empty and nothing is started.
      size_t comma = text.find(u',');
      std::u16string command = comma == std::u16string::npos ? u"" : TrimmedW(text.substr(comma + 1));
      if (SameTextW(command, u"upgrade")) SetTimer(form_->Handle(), 101, 500, nullptr);
      // The command text is replaced, so the tab never shows it.
      Title = u"Search";
    }
    form_->Tabs().RefreshPageTab(this);
  } catch (...) {
  }
}

void Tfrmwb::wb1StatusTextChange(const std::u16string& text) {
  if (form_->IsCurrentPage(this)) form_->StatusPanel[0] = text;
}

void Tfrmwb::wb1ProgressChange(int32_t progress, int32_t progress_max) {
  int32_t value = ProgressPercent(progress, progress_max);
  // No known maximum: the last value shown stays.
  if (value < 0) return;
  if (form_->IsCurrentPage(this)) {
    form_->Progress = value;
    // The tab is refreshed 200 ms later, by timer 1 in the window procedure.
    if (value == 100) SetTimer(handle_, 1, 200, nullptr);
  } else {
    // A page in the back shows its progress on its tab, where 0 stands for no load running, so a
    // finished load is stored as 0.
    BackgroundProgress = value == 100 ? 0 : value;
    form_->Tabs().RefreshPageTab(this);
  }
}

void Tfrmwb::wb1CommandStateChange(int command, bool enable) {
  if (!form_->IsCurrentPage(this)) return;
  // The value is stored in the page as well as in the form, so that PageActivated can restore it
  // after a tab switch.
  if (command == 1) form_->ForwardEnabled = CanGoForward = enable;
  if (command == 2) form_->BackEnabled = CanGoBack = enable;
}

void Tfrmwb::wb1BeforeNavigate2(WebBrowser* disp, const std::u16string& url,
                                const std::u16string& headers, bool* cancel) {
  try {
    if (MiddleClickTick != 0) {
      // The navigation counts as the injected click's when it has no extra headers and starts
      // within a second of the click. It is then cancelled here and opened in a new page, if the
      // form can open one.
      if (headers.empty() && GetTickCount() - MiddleClickTick < 1000) {
        MiddleClickTick = 0;
        if (form_->CanOpenTab())
          if (Tfrmwb* page = form_->NewPage()) page->wb1().Navigate(url);
        *cancel = true;
        return;
      }
      // A mark that did not fit is dropped, so it cannot turn a later navigation into a new tab.
      MiddleClickTick = 0;
    }
    // The Flash fix judges a ".swf" request by the page that was shown before it.
    if (settings_->c_flashfix_enable && !wb1_->LocationURL.empty()) {
      TNSHandlerState& fix = NSHandlerState();
      // Still the old address, because this event comes before the control moves on.
      fix.last_finished_page = wb1_->LocationURL;
      fix.patterns = TPluginTestForm::SiteWarden();
    }
    // Frames raise this event too. Only the top-level browser may change the address PageUrl
    // reports or send an FTP address to its own window.
    if (disp == wb1_.get()) {
      RequestedUrl = url;
      if (StartsWithNoCase(url, u"ftp://")) {
        *cancel = true;
        OpenInNewIEWindow(url);
      }
    }
  } catch (...) {
  }
}

void Tfrmwb::wb1NewWindow2(WebBrowser** disp, bool* cancel) {
  try {
    // A page that is closing may not open popups.
    if (Stopped) {
      *cancel = true;
      return;
    }
    // Leaving both outputs alone lets the control open its own window.
    if (settings_->c_openienewpopup) return;
    if (!form_->CanOpenTab()) {
      *cancel = true;
      return;
    }
    Tfrmwb* page = form_->NewPage();
    page->wb1().RegisterAsBrowser = true;
    // A popup that places or sizes its window gets its scroll bars back
    // once its document is complete.
    page->wb1().OnWindowSetRect = [page](RECT) { page->PopupRectChanged(); };
    *disp = &page->wb1();
  } catch (...) {
  }
}

void Tfrmwb::wb1NavigateComplete2(WebBrowser* disp, const std::u16string& url) {
  try {
    // Comes before the test for the top-level browser, so frames get the handlers as well.
    if (settings_->AllowClickRunning) InjectAllowClickHandlers(disp, url);
    if (disp != wb1_.get()) return;
    // The configured zoom is applied at the first navigation only, so a zoom the user picks later
    // survives the next page. 100 needs no call.
    if (!Navigated && settings_->c_zoomvalue != 100) SetPageZoom(settings_->c_zoomvalue);
    SetTimer(form_->Handle(), 201, 500, nullptr);
    if (form_->IsCurrentPage(this)) {
      form_->ShowUrl(wb1_->LocationURL);
      if (!Navigated) wb1_->DoVerb(OLEIVERB_UIACTIVATE);
    }
    ClearScriptError();
    // Set last, because the zoom and activation steps above test for the first navigation.
    Navigated = true;
  } catch (...) {
  }
}

void Tfrmwb::wb1DocumentComplete(WebBrowser* disp, const std::u16string&) {
  try {
    // Done once, at the first finished document, frame or not. The repeating timer started here
    // lets Timer1Timer follow the content window as documents replace each other.
    if (!TravelLogReady) {
      TravelLogReady = true;
      TravelLog.Connect();
      Timer1Enabled = true;
      SetTimer(handle_, kTimer1Id, 500, nullptr);
    }
    if (settings_->AllowClickRunning) ExecPageScript(this, BuildAllowClickScript(this), disp);
    // From here on only the top-level document counts: a finished frame does not mean the page is
    // loaded.
    if (disp != wb1_.get()) return;
    // Clears a progress value left on the tab when the load ended without reporting 100 percent.
    if (BackgroundProgress > 0) {
      BackgroundProgress = 0;
      form_->Tabs().RefreshPageTab(this);
    }
    if (form_->IsCurrentPage(this)) form_->Progress = 0;
    if (PopupResized) {
      PopupResized = false;
      ForceBodyScroll();
    }
  } catch (...) {
  }
}

void Tfrmwb::ClearScriptError() {
  HasScriptError = false;
  ScriptErrorText.clear();
  // The form has a single icon, so a page in the back clears its own record and leaves the icon
  // alone.
  if (form_->ScriptErrorIconShown() && form_->IsCurrentPage(this)) form_->ShowScriptErrorIcon(false);
}

void Tfrmwb::wb1Refresh() { ClearScriptError(); }

void Tfrmwb::wb1WindowChanged(const WINDOWPOS& pos) {
  try {
    // A size of zero by zero is ignored. For other changes the control is set back to fill the
    // page's window, whatever size was asked for.
    if (pos.cx == 0 && pos.cy == 0) return;
    RECT client{};
    GetClientRect(handle_, &client);
    wb1_->SetBounds(0, 0, client.right - client.left, client.bottom - client.top);
  } catch (...) {
  }
}

void Tfrmwb::wb1ScriptError(int line, int, int code, const std::u16string& message,
                            const std::u16string& url, bool* continue_script, bool* show_dialog) {
  try {
    // Errors raised while the page unloads are dropped without a dialog, and the script is not
    // continued.
    if (Stopped) {
      *continue_script = false;
      *show_dialog = false;
      return;
    }
    std::string report = "Error Line: " + std::to_string(line) + "\r\nError Code: " +
                         std::to_string(code) + "\r\nError Message: " + WideToAnsi(message) +
                         "\r\nError Url: " + WideToAnsi(url);
    // The limit is tested before adding, so the text can pass it by one report. Later errors still
    // set the flag and the icon.
    if (ScriptErrorText.size() < kScriptErrorTextLimit) {
      if (!ScriptErrorText.empty()) ScriptErrorText += "\r\n\r\n";
      ScriptErrorText += report;
    }
    HasScriptError = true;
    if (!form_->ScriptErrorIconCreated()) form_->CreateScriptErrorIcon();
    // An error on a page in the back only sets its flag. PageActivated shows the icon when the
    // user turns to that page.
    if (!form_->ScriptErrorIconShown() && form_->IsCurrentPage(this)) form_->ShowScriptErrorIcon(true);
    if (settings_->c_disablescripterror) *show_dialog = false;
  } catch (...) {
  }
}

HRESULT Tfrmwb::GetExternal(DispatchPtr* external) {
  *external = DispatchPtr();
  // With the setting off, S_FALSE tells the control that no external object was supplied.
  if (!settings_->c_external_enable) return S_FALSE;
  try {
    *external = DispatchPtr(new Texternal(alive_));
  } catch (...) {
  }
  return S_OK;
}

// Entries shown only in the page's context menu, and those it leaves out.
constexpr const char16_t* kContextOnlyEntries[] = {u"TBXItem50", u"TBXItem49", u"TBXItem73",
                                                   u"TBXItem74", u"TBXItem51", u"TBXItem71"};
constexpr const char16_t* kNotInContextMenu[] = {u"TBXSubmenuItem1", u"TBItem17", u"TBXItem46"};

// The control's default menu gives way to the form's menu when the user hid
// the Menu button and chose so; the menu then also offers what the toolbar
// would have.
HRESULT Tfrmwb::wb1ShowContextMenu(DWORD kind, POINT) {
  try {
    // S_FALSE lets the control show its own menu. Other kinds of context menu, such as those for
    // images or selected text, always take this way.
    if (kind != CONTEXT_MENU_DEFAULT || !settings_->c_hidemenubutton || !settings_->c_replaceiecontextmenu)
      return S_FALSE;
    if (form_->SkipNextContextMenu) {
      // The request to skip holds for one menu, so it is cleared as soon as it is used.
      form_->SkipNextContextMenu = false;
      return S_FALSE;
    }
    auto set = [this](const char16_t* name, bool visible) {
      // A name the form's menu does not have is passed over.
      if (TControl* c = form_->MenuItem(name)) c->Visible = visible;
    };
    // The whole list is shown first and the exceptions follow, so the order matters: TBXItem74
    // appears only while the toolbar is hidden, and TBXItem71 stays out of this menu.
    for (const char16_t* name : kContextOnlyEntries) set(name, true);
    set(u"TBXItem74", !settings_->c_showtoolbar);
    for (const char16_t* name : kNotInContextMenu) set(name, false);
    set(u"TBXItem71", false);
    // A failure in the menu is caught here, so that the two loops below still run. Otherwise the
    // main menu would keep the context menu's entries.
    try {
      form_->PopupMainMenu();
    } catch (...) {
    }
    for (const char16_t* name : kContextOnlyEntries) set(name, false);
    for (const char16_t* name : kNotInContextMenu) set(name, true);
  } catch (...) {
  }
  return S_OK;
}

// A stopped page lets no box through; with ActiveX blocked, the control's
// boxes that point at a help file are its ActiveX warnings, which the user
// has already chosen not to see.
HRESULT Tfrmwb::wb1ShowMessage(HWND, const std::u16string&, const std::u16string&, DWORD,
                               const std::u16string& help_file, DWORD) {
  // S_OK tells the control that the box was dealt with, so nothing appears. S_FALSE at the end
  // lets it show its own box.
  if (Stopped) return S_OK;
  if (!help_file.empty() && (settings_->c_norunactivex || settings_->c_nodownactvex)) return S_OK;
  return S_FALSE;
}

}  // namespace cv
