// Tfrmwb: one browser page of a tab form. Holds the browser control (wb1)
// and turns its events into the tab form's state: title and progress on the
// tab, back/forward states, address bar, status text, zoom, script errors,
// new windows as new pages, ftp addresses to the system browser. Closing is
// deferred: a closed page is freed by the tab form's one-second timer.
// Main thread only; every handler swallows its own failures.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/win/browser.h"
#include "platform/win/wintypes.h"

namespace cv {

class TPluginTestForm;
class TSimpleConfig;
struct Tloginrec;

// Collected script-error text takes no more reports once it holds this
// many characters (the report that crosses it is kept whole).
constexpr size_t kScriptErrorTextLimit = 5000;

class Tfrmwb {
 public:
  Tfrmwb(TPluginTestForm* form, TSimpleConfig* settings);
  ~Tfrmwb();
  Tfrmwb(const Tfrmwb&) = delete;
  Tfrmwb& operator=(const Tfrmwb&) = delete;

  win::HWND Handle() const { return handle_; }
  win::WebBrowser& wb1() { return *wb1_; }
  TPluginTestForm* Form() const { return form_; }
  TSimpleConfig* Settings() const { return settings_; }
  // Cleared when the page goes: objects handed to the page's scripts hold
  // this weakly.
  std::weak_ptr<Tfrmwb*> Alive() const { return alive_; }
  // window.external for the page's scripts (none while c_external_enable is
  // off: S_FALSE).
  win::HRESULT GetExternal(win::DispatchPtr* external);

  std::u16string PageUrl() const;
  void ShowPage();
  void PageActivated();
  bool FormCloseQuery();
  void FormClose();
  // Closes the page form: asks FormCloseQuery, then runs OnClose (the tab
  // strip's, which calls the page's own FormClose first).
  void Close();
  std::function<void(Tfrmwb* sender)> OnClose;
  void StopPage();
  void SetPageZoom(int percent);
  void RememberClosedPage();
  // Refreshes the page every interval_ms while on; off also gives the
  // browser control back its input.
  void SetAutoRefresh(bool on, uint32_t interval_ms);
  bool AutoRefreshOn() const { return AutoRefreshTimer.has_value(); }
  void AutoRefreshTick();
  void FocusPageBrowser();
  // The first "Internet Explorer_Server" window under wb1's window (0: none).
  win::HWND PageServerWindow() const;
  // Where keys for the page go: its server window, else the first child of
  // the first child of wb1's window.
  win::HWND PageKeyWindow() const;
  // wb1's position rectangle changed (a popup placed or sized its window).
  void PopupRectChanged();
  // The document's body scrolls ("yes"), when there is a body.
  void ForceBodyScroll();
  // Re-attaches the control's focus notification when its content window
  // changed (every 500 ms once the first document completed).
  void Timer1Timer();
  // A middle click on a link (the form's mouse hook, on press and on
  // release): true when the cursor is over a web link, and on release the
  // link opens in a new tab.
  bool MiddleClickLink(bool press_only);
  // The improved allow-right-click step after a navigation: the document
  // gets handlers that let the page's blocked mouse actions through.
  void InjectAllowClickHandlers(win::WebBrowser* browser, const std::u16string& address);
  // wb1 took the focus: its tab is selected unless auto refresh runs.
  void BrowserFocused();

  // Mode 0 reads the user id and password of the page's login form into
  // login (true when a password followed a user id); mode 1 fills them in
  // and sends the form (true when it was sent). Credentials are filled only
  // into a document of the page's own site.
  bool FillLoginForm(int mode, Tloginrec* login);

  // Event handlers of wb1.
  void wb1TitleChange(const std::u16string& text);
  void wb1StatusTextChange(const std::u16string& text);
  void wb1ProgressChange(int32_t progress, int32_t progress_max);
  void wb1CommandStateChange(int command, bool enable);
  void wb1BeforeNavigate2(win::WebBrowser* disp, const std::u16string& url,
                          const std::u16string& headers, bool* cancel);
  void wb1NewWindow2(win::WebBrowser** disp, bool* cancel);
  void wb1NavigateComplete2(win::WebBrowser* disp, const std::u16string& url);
  void wb1DocumentComplete(win::WebBrowser* disp, const std::u16string& url);
  void wb1ScriptError(int line, int character, int code, const std::u16string& message,
                      const std::u16string& url, bool* continue_script, bool* show_dialog);
  void wb1Refresh();
  // The control's window was placed anew: with a size, it fills the page.
  void wb1WindowChanged(const win::WINDOWPOS& pos);
  bool wb1CloseQuery();
  win::HRESULT wb1ShowMessage(win::HWND window, const std::u16string& text, const std::u16string& caption,
                         win::DWORD type, const std::u16string& help_file, win::DWORD help_context);
  win::HRESULT wb1ShowContextMenu(win::DWORD kind, win::POINT point);
  // The control keeps its own drop target.
  win::HRESULT wb1GetDropTarget() { return win::E_NOTIMPL; }

  bool Navigated = false;
  bool CanGoBack = false, CanGoForward = false;
  uint32_t MiddleClickTick = 0;
  std::u16string RequestedUrl;
  bool PopupResized = false;
  bool Stopped = false;
  bool Closed = false;
  std::u16string Title = u"Ready...";
  int32_t BackgroundProgress = 0;
  int32_t ZoomPercent = 100;
  bool HasScriptError = false;
  std::string ScriptErrorText;
  // The auto-refresh timer (window timer kAutoRefreshTimerId of the page),
  // present only while auto refresh is on; holds its interval in ms.
  std::optional<uint32_t> AutoRefreshTimer;
  static constexpr uintptr_t kAutoRefreshTimerId = 3;
  // Back and forward history of wb1, for the Back and Forward drop-downs.
  win::TIETravelLog TravelLog;
  bool TravelLogReady = false;  // connected at the first document completion
  bool Timer1Enabled = false;   // window timer kTimer1Id, every 500 ms
  static constexpr uintptr_t kTimer1Id = 2;

 private:
  void ClearScriptError();
  TPluginTestForm* form_;
  TSimpleConfig* settings_;
  win::HWND handle_ = 0;
  std::unique_ptr<win::WebBrowser> wb1_;
  std::shared_ptr<Tfrmwb*> alive_ = std::make_shared<Tfrmwb*>(this);
};

// The percentage a progress report stands for: 0..100, computed in 64 bits
// (the control reports -1 and byte counts); -1 when the report is ignored.
int32_t ProgressPercent(int32_t progress, int32_t progress_max);

}  // namespace cv
