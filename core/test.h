// TPluginTestForm of the container: the tab container form. Hosted it is a
// child of a document panel inside the plug-in's OLE container (window class
// "TPluginTestForm"); standalone a window of its own ("IEFrame"). This holds
// the frame (pages, window procedure, container check, closing, saved tabs,
// standalone commands), the navigation requests with their queue, and the
// members of the timers, tab strip, address bar, commands and texts that
// these use. Main thread only, except the hang watchdog and the navigation
// queue's lock (requests may arrive inside COM calls).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/ieaddress.h"
#include "core/mditab.h"
#include "core/uchannel.h"
#include "core/uoledragdrop.h"
#include "platform/win/wintypes.h"

namespace win {
class TControl;
}

namespace cv {

class TPluginTestForm;
class TSimpleConfig;
class Tmyhintwindow;
class TmyImage;
class TFavoritesMenu;
class Tfrmoption;
struct TFavoritesState;
class Tfrmwb;
class Tsitewarden;
class Tgesture;
struct Tgesturerec;

// One navigation request (the spare text is carried, never used).
struct TKestrelNavigate {
  std::u16string url, cookies, spare;
  int32_t mode = 0;
  int32_t dialog = 0;
};

// Process-wide values of the container.
extern std::u16string OpenTabsSnapshot;  // guarded by OpenTabsSnapshotLock
extern std::mutex OpenTabsSnapshotLock;
extern bool ProcessPerDocument;
extern bool DocumentClosing;
extern bool StandaloneMode;
// The address bar suggests only recently typed addresses (hidden option
// "downsuggest" = "1", read by every tab form's constructor).
extern bool SuggestTypedUrlsOnly;
// The auto-login store's password was typed in this process.
extern bool AutoLoginUnlocked;
// The application window (the main form's), 0 until the program sets it.
extern win::HWND ApplicationHandle;
// The most recently active tab form's window.
extern win::HWND ActiveTabForm;
// Frees a standalone form that closed (set by the program; the form cannot
// free itself inside its own window procedure).
extern std::function<void(TPluginTestForm* form)> FreeTabForm;
// Makes, shows and keeps a new standalone form owned by the main form (set by
// the program); "openurlwindow" opens its URL there.
extern std::function<TPluginTestForm*()> NewStandaloneForm;

// Unit start: the dialog-centring hook on the calling (main) thread, the
// application window for the watchdog and the watchdog itself. Unit end
// removes the hook and stops the watchdog (by its flag, a timed join).
void TabFormUnitStart(win::HWND application);
void TabFormUnitEnd();
// The dialog-centring hook (WH_CALLWNDPROC): marks every window being shown
// (DialogShownFlag); while a document closes makes it topmost, else gives a
// system dialog without a size half the work area, centred.
win::LRESULT DialogCenterHook(int code, win::WPARAM wparam, win::LPARAM lparam);
std::u16string ReadOpenTabsSnapshot();
// The number of tab forms that are open and have not saved their open tabs
// as c_lastopened yet; a form's save and the change of this number happen
// under TabsSaveLock, so another thread that holds it sees both or neither.
extern int UnsavedTabForms;  // guarded by TabsSaveLock
extern std::mutex TabsSaveLock;
// Saves the process's closed-tab and session store (nothing before the
// first tab form made it).
void SaveClosedTabStore();

// The product's configuration values.
inline constexpr char16_t kProductTitle[] = u"Corvessa";
inline constexpr char16_t kSearchPage[] = u"http://search.corvessa.test/search";
inline constexpr char16_t kMakerSite[] = u"http://www.corvessa.test";
inline constexpr char16_t kHomePage[] = u"http://www.corvessa.test/kestrel/corvessa/?fr=app";
inline constexpr int kTabLimit = 10;

// Ends the process (tests replace it).
extern std::function<void(unsigned code)> TerminateOwnProcess;
// The exit code the process ends with when a form ends it at once (0 unless
// something sets it).
extern unsigned ExitCode;

class TPluginTestForm {
 public:
  // The designed heights of the toolbar and the status bar.
  static constexpr win::LONG kToolbarHeight = 26, kStatusBarHeight = 22;
  // parent: the document panel (hosted) or 0 (standalone).
  TPluginTestForm(win::HWND parent, bool standalone);
  ~TPluginTestForm();
  TPluginTestForm(const TPluginTestForm&) = delete;
  TPluginTestForm& operator=(const TPluginTestForm&) = delete;

  win::HWND Handle() const { return handle_; }
  // Expires when the form goes. A modal dialog's run pumps messages, and the
  // host may close the tab, freeing the form, before the dialog returns:
  // whoever opened the dialog checks it before touching the form again.
  std::weak_ptr<void> LifeToken() const { return life_; }
  bool Standalone() const { return standalone_; }
  TSimpleConfig& Config() { return *config_; }
  TMDITab& Tabs() { return tabs_; }
  TPageChannel& Channel() { return channel_; }
  // The form's drop target, registered at the first showing.
  TOleDrop& OleDrop() { return ole_drop_; }
  // The process's hint window, made by the first form.
  static Tmyhintwindow& HintWindow();
  // The process's closed-tab, shortcut and pattern store (null before the
  // first form).
  static Tsitewarden* SiteWarden();

  // ---- frame
  void FormShow();
  bool CheckContainer();
  Tfrmwb* CurrentPage();
  Tfrmwb* NewPage();
  Tfrmwb* NewBlankPage();
  int PageCount() const;
  bool IsCurrentPage(const Tfrmwb* page) const;
  // The page becomes the topmost page (the current one).
  void BringPageToFront(Tfrmwb* page);
  void LayoutPages();
  // The addresses of the first 11 tabs, one a line, as RestoreTabs reads them.
  std::u16string OpenTabLines();
  void SaveOpenTabs(std::u16string_view setting);
  void RestoreTabs(std::u16string_view setting);
  void PrepareClose();
  void TerminateCore(bool save);
  bool StandaloneCommand(std::u16string_view word, const std::vector<std::u16string>& args);
  void SetHostExeName(std::u16string_view text) { host_exe_ = std::u16string(text); }
  void SetHostExeParams(std::u16string_view text) { host_params_ = std::u16string(text); }

  void TabSelected();
  void FocusPage(win::WPARAM key);
  void WheelPage(int32_t delta);
  // Answers true for the commands it handled.
  bool AppCommand(win::LPARAM lparam);
  void StopDialogTimers();
  bool HasFocus();
  // Standalone closing (installed by "onshow"): whether the close may go on,
  // and what follows it.
  bool CloseQuery();
  void FormCloseAction();
  // Live tab forms of the process.
  static int FormCount();

  // ---- navigation requests
  void AddNavigateRequest(std::u16string_view url, std::u16string_view cookies, int32_t mode,
                          std::u16string_view spare, int32_t dialog, std::u16string_view text6);
  void Timer3Timer();
  // A request with the dialog flag: the address is offered for the system
  // browser (the cookie dialog), then the page is asked to close the host tab.
  void OfferSystemBrowser(const std::u16string& url, const std::u16string& cookies);
  void OpenUrl(std::u16string url, std::u16string_view cookies, int32_t mode);
  void ApplyExtensionOptions(std::string_view text);
  std::u16string SearchUrl();
  size_t QueuedRequests();

  // ---- members of the timers, strip, address bar, commands and texts
  bool CanOpenTab();
  void HandleFormTimer(uintptr_t id);
  void Timer1Timer();
  void DeferFree(Tfrmwb* page, uint32_t lifetime_ms);
  void UpdateTitle();
  void ShowUrl(std::u16string_view url) { IEAddress1.ShowUrl(url); }
  void FocusAddressBar();
  // The address bar's OnKillFocus: its selection is kept for FocusAddressBar.
  void RememberAddressSelection();
  TIEAddress IEAddress1;
  void Homepage();
  void SetDefaultTexts();

  // ---- texts: the extension's messages.json and the language menu
  // The core's folder; its parent holds the extension's "_locales".
  void SetRootDir(std::u16string_view folder);
  std::u16string GetRootDir() const { return root_dir_; }
  std::u16string GetExtensionDir() const;
  // Loads the file once per process and captions this form.
  void LoadLocalization();
  // True when the key has a text (then in LocalizedText).
  bool Localize(std::u16string_view key);
  bool LocalizeOr(std::u16string_view key, std::u16string_view default_text, std::u16string* text);
  // The localised text, else the built-in English one.
  std::u16string LocalizedOr(std::u16string_view key);
  // The Language submenu opens: one entry per language folder.
  void LanguageMenuPopup();
  void LanguageItemClick(win::TControl* item);
  void TranslateClick();
  // A named command's caption for the gesture and shortcut lists.
  std::u16string CommandCaption(std::u16string_view command);
  // The live tab forms of the process.
  static std::vector<TPluginTestForm*> Forms();
  std::u16string LocalizedText;
  std::u16string ProductTitle, OptionsWord, ProgramWord, NoInputText, ErrorText, SiteWardenWord, AddWord;
  std::u16string DefaultIconPath;
  std::u16string HomePage, SearchEncoding, TranslatePage;
  // ---- timers, status bar, balloons, script-error icon (testlook.cc)
  struct TBalloon {
    const void* anchor = nullptr;
    std::u16string title, text;
    int icon = 0;  // 1 information, 2 warning, 3 error
  };
  void ShowBalloon(const void* anchor, std::u16string_view title, int icon, std::u16string_view text);
  TBalloon LastBalloon;
  // The status bar (TBXStatusBar1); its panels are StatusPanel and
  // StatusPanelWidth, the script-error icon sits in panel 2.
  win::TControl& StatusBar();
  int StatusPanelWidth[5] = {500, 25, 20, 60, 0};
  void FormResize();
  void StatusBarMouseMove(int x, int y);
  void StatusBarPanelClick(int panel);
  void CreateScriptErrorIcon();
  TmyImage* ScriptErrorIcon() { return script_error_icon_; }
  void ShowScriptErrorIcon(bool show);
  bool ScriptErrorIconShown() const;
  void ScriptErrorIconClick();
  void ScriptErrorIconMouseMove();
  // A toolbar or menu item becomes selected (or not): its hint.
  void ToolbarItemSelect(win::TControl* item, bool selected);
  bool ShownFlag = false, ReadyForThemes = false, InBackground = false;

  // ---- appearance and browsing settings (testlook.cc)
  void ApplySettings();
  void ApplyAppearance(bool full);
  void ApplyDownloadOptions();
  void ApplyTheme();
  // A theme entry by its Tag (0 Default, 5 Stripes, colours 1-3, 6-9).
  void ThemeEntryClick(int tag);
  // The entry the Theme menu checks ("Normal", "Stripes", "Gray", ...).
  std::u16string CheckedThemeEntry() const;
  // The form's handler of the theme switcher's theme change.
  void SwitcherThemeChange();
  // The switcher's theme-change event (the main form's handler, else the
  // form's own).
  void RaiseSwitcherThemeChange();
  // The Theme submenu's entries call ThemeEntryClick with their Tags, the
  // icon entries IconStyleClick.
  void BindThemeEntries();
  // The Theme submenu opens: the entry of the theme checked, the colours
  // only the full set shows, the captions localised; then the icon submenu.
  void TBXSubmenuItem1Popup();
  // The icon submenu checks "Mac" for c_icontheme 1, else "Gnome".
  void TBXSubmenuItem4Popup();
  // The toolbar's images by style (1 Mac, else Gnome); every toolbar item
  // at least the address bar's height + 1 high.
  void SetIconStyle(int style);
  void IconStyleClick(int style);
  std::u16string ToolbarImages;
  // The shell's small system image list (shared by the process), by name:
  // the address bars' icons.
  static constexpr char16_t kSmallSystemImages[] = u"SmallSystemImageList";
  void ToggleToolbar();
  void ToggleStatusBar();
  void ToggleHideTabBar();
  void ToggleHideMenuButton();
  void ToggleReplaceContextMenu();
  // "Interface" opens: the bar switches checked from the settings; the
  // context-menu switch only with the menu button hidden, the tab-bar switch
  // only with the toolbar shown.
  void TBXSubmenuItem17Click();
  void UpdateTabBarVisibility();
  void TabsChanged(bool restart);
  bool ToolbarVisible = true, StatusBarVisible = true;
  // Zoom in (Tag 0) or out (Tag 1); a level from the Page Zoom menu.
  void ZoomClick(int tag);
  void SetZoomLevel(int level);
  // Text size by the entry's Tag (4 largest .. 0 smallest); the Text Size
  // submenu checks the page's current size.
  void TBItem14Click(int tag);
  void TBSubmenuItem4Popup();
  // "Other features" opens: its switches checked from the settings (with
  // those of its SiteWarden, allow-click and user-agent submenus), the Auto
  // Refresh entry named by the page's state, its captions localised.
  void TBXSubmenuItem9Popup();
  // "Page Zoom" opens: after its first three entries one entry per zoom
  // level ("%d %%", Tag the level), the page's level checked.
  void TBXSubmenuItem15Click();
  static std::vector<int> ZoomLevels();
  void UserAgentClick(int tag);
  void ApplyUserAgent();
  void ScriptErrorsClick();
  void SmoothScrollClick();
  void NavigationSoundClick();
  void MiddleClickClick();
  void WorkOfflineClick();
  void AllowRightClickClick();
  void ImprovedAllowClickClick();
  // A "SiteWarden" switch by Tag (0-4).
  void SiteWardenSwitchClick(int tag);
  void ApplyTopWindowMaximized();
  void SaveTopWindowMaximized();
  win::COLORREF ProgressBarColor = 0, ProgressBarBackColor = 0, ProgressBarFrameColor = 0;
  // The closed-tab store of the process.
  void RememberClosedTab(std::u16string_view title, std::u16string_view url);

  // What the status bar, progress bar, address bar and icon show.
  std::u16string StatusPanel[5];
  int Progress = 0;
  std::u16string Address() const { return IEAddress1.Text; }
  bool ScriptErrorIconCreated() const { return script_error_icon_ != nullptr; }
  bool BackEnabled = false, ForwardEnabled = false;
  bool ReadyForNavigation = false;
  bool Running = true;
  bool DataDeleted = false;
  bool IsPopupWindow = false;
  std::u16string ExtensionVersion;
  std::u16string ExtensionOptions;
  std::u16string LastWarning;  // the last balloon text
  std::u16string ConfirmText;  // the form's "Are you sure?" question
  // The process-wide flag for the dialog hook (DialogShownFlag).
  static bool DialogShownFlag;
  // The options dialog (page < 0: the page last used), kept here while it
  // is open so that the extension's login-data answers reach it.
  void ShowOptions(int page);
  Tfrmoption* OptionsDialog = nullptr;
  // The favourites drop-down under the Favorite button (made on first use),
  // its add entry, and a chosen favourite.
  void TBXItem13Click();
  void AddFavorite();
  void OpenFavoriteUrl(const std::u16string& url);
  TFavoritesMenu* FavoritesMenu();
  // Set while the favourites popup runs.
  static bool FavoritesPopupOpen;

  std::vector<Tfrmwb*> Pages() const;

  // ---- commands: the toolbar and its menu tree (controls by their names)
  win::TControl& Toolbar();
  // A toolbar button or menu entry by control name, null when none.
  win::TControl* MenuItem(std::u16string_view name);
  // The Menu submenu pops up at the cursor.
  void PopupMainMenu();
  // Set by "Show IE context menu": the page's next context menu is the
  // control's own.
  bool SkipNextContextMenu = false;
  void TBXItem51Click();
  // Where the form's menu last popped up.
  win::POINT LastMenuPoint{};
  // "Open in standalone process": tag 0 hands the page's cookies over too.
  void TBXItem83Click(int tag);

  // Close (hosted: the page is told by c_closemethod, input is suspended
  // until form timer 4).
  void TBItem9Click();
  void SetInputSuspended(bool suspended);
  void TBItem6Click();                    // new tab
  void TBItem2Click(bool new_window);     // current URL to the host browser
  void TBXItem81Click(int tag);           // current URL to a new container tab (1: window)
  void TBItem7Click();                    // new system-browser window
  void TBItem8Click();                    // open system-browser window, else a new one
  void TBXItem26Click(int tag);           // external program 1 or 2
  void TBXItem47Click();                  // help page in a new tab
  void SendCurrentUrlCommand(std::u16string_view word);
  std::u16string CurrentUrl();
  // The help address with "%s" for the language (empty: the maker's page).
  std::u16string HelpAddress;

  // ---- extension answers and login data
  void ShowExtensionAlert(const std::u16string& word, const std::u16string& value);
  // true once the store's password was typed (AutoLoginUnlocked).
  bool UnlockAutoLogin();
  // "id<TAB>password" into the current page's login form.
  void FillPageLogin(std::u16string_view id_tab_password);
  void AddLoginData();
  void FillLoginData();
  // The lines of a quillmoss_getlogin answer: title, site, id, password,
  // default ("1"), TAB-separated.
  void FillLoginFromAnswer(const std::u16string& value);

  // ---- shortcut keys, input hooks and named commands (testkeys.cc)
  // A key press: true when it was handled and must not reach the page.
  bool HandleShortcutKey(const win::MSG& msg);
  // Runs a named command (a localisation key of a menu entry); point: where
  // a gesture started ((0,0) for shortcuts).
  void ExecuteCommand(std::u16string_view command, std::u16string_view argument, win::POINT point,
                      bool from_gesture);
  void GestureDone(Tgesture* tracker, const Tgesturerec& record);
  // editproc_timer (50 ms, one shot) runs the command of its Tag.
  void StartEditprocTimer(int tag);
  void editproc_timerTimer();
  int EditprocTag = 0;
  void TBItem3Click();  // next tab, wrapping to the first
  void SelectTabNumber(int n);
  // Tab without modifiers: whether the key counts as handled.
  bool TabKeyToPage();
  void FocusHostAddressBox();
  // Page up, page down, top, bottom (1-4) or refresh (5) of the frame under
  // the point (at_point) or of the page.
  void PageFrameAction(int action, win::POINT point, bool at_point);
  // The form's and the toolbar's OnMouseDown (right button: the main menu
  // when the toolbar or the menu button is hidden).
  void FormMouseDown(int button);
  // The wheel over the tab strip switches tabs; true when it was handled.
  bool FormMouseWheel(int delta, win::POINT screen_point);
  bool AddressMouseWheel(int delta, win::POINT screen_point) { return FormMouseWheel(delta, screen_point); }
  Tgesture& Gesture();
  // gesturepanel: laid over the page while a gesture's trail shows.
  win::HWND GesturePanel();
  void HideGesturePreview();
  bool HookInstalled() const { return mouse_hook_ != 0 && getmessage_hook_ != 0; }
  static constexpr uintptr_t kEditprocTimerId = 1050;
  // The form's drop target: what it takes and where a drop goes.
  bool DragAccept(TOleDrop& drop, std::u16string_view method, int effect, win::POINT screen_point);
  void DropOnForm(TOleDrop& drop, win::POINT screen_point);
  // ---- browsing entries and the address bar (tabmenu.cc)
  void TBSubmenuItem1Click();  // back
  void TBSubmenuItem3Click();  // forward
  void TBItem5Click();         // refresh
  void TBItem4Click();         // blank
  void TBItem16Click();        // close current tab
  void TBXItem74Click();       // address bar focus or address dialog
  // A browser command of the current page (OLECMDID; 0x10000 | n: the
  // browser's own command group).
  void PageBrowserCommand(int command);
  void ToggleIntegerSetting(std::u16string_view name);
  void TBXItem4Click();             // save current tabs (at most 10)
  void TBXItem48Click();            // clear the closed-tab list
  void TBXItem66Click();            // quit core process
  void TBXItem22Click(bool ask);    // quit and reload
  void TBXItem45Click();            // delete all program data
  void TBXItem33Click();            // import program data
  void ShowExportData(const std::u16string& value);
  void ImportFinished();
  void HandleDriveAnswer(const std::u16string& word, const std::u16string& value);
  void ReopenWithCookies(const std::u16string& word, const std::u16string& value);
  // The "too many tabs" balloon with the limit.
  void CanOpenTabMessage(int limit);
  void GoAddress(std::u16string_view text);
  void TBXItem21Click();  // bookmark in the host browser
  void TBXItem65Click();  // auto refresh
  void TBXItem46Click();  // information
  void TBXItem64Click();  // application shortcut on the desktop
  void TBXItem52Click();  // show cookies
  // The address bar's image index for a text (the system's small icons).
  int AddressIconIndex(std::u16string_view text);
  void TravelMenuPopup(bool forward);
  void TBSubmenuItem2Popup();
  void TBXSubmenuItem16Popup();  // the process entries
  void TBXSubmenuItem6Popup();   // open in other browsers, the external programs named
  // An entry's caption from its key (with a suffix) when localised.
  void LocalizeEntry(const char16_t* name, const char16_t* key, std::u16string_view suffix = u"");

 private:
  win::LRESULT WndProc(win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l);
  // The form's input hooks on its thread.
  win::LRESULT MouseHook(int code, win::WPARAM w, win::LPARAM l);
  win::LRESULT GetMessageHook(int code, win::WPARAM w, win::LPARAM l);
  void FocusCurrentPage();
  static void Enlist(TPluginTestForm* form, bool alive);
  // "SMPA"/"SSPA" standalone (the first argument upper-cased), else "MPA"
  // with one process per document, else "SPA".
  std::u16string ModeText() const;
  void OpenStartUrl(std::u16string_view mid, std::u16string_view url_switch, int32_t mode);

  bool standalone_;
  int tag_ = 0;  // standalone forms: the process's count at creation
  win::HWND handle_ = 0;
  uintptr_t mouse_hook_ = 0, getmessage_hook_ = 0;
  bool closing_handlers_ = false;
  std::shared_ptr<char> life_ = std::make_shared<char>();
  std::shared_ptr<TSimpleConfig> config_;
  TMDITab tabs_;
  TPageChannel channel_;
  TOleDrop ole_drop_;
  std::vector<std::unique_ptr<Tfrmwb>> pages_;  // creation order
  struct DeferredFree {
    Tfrmwb* page;
    uint32_t start, lifetime;
  };
  std::vector<DeferredFree> to_free_;
  std::mutex queue_mu_;
  std::vector<TKestrelNavigate> queue_;  // guarded by queue_mu_
  bool timer3_enabled_ = false;
  bool timer3_busy_ = false;
  bool shown_ = false;
  // The form's open tabs as c_lastopened, once in its life (closing, or
  // destroyed without closing).
  void SaveOwnTabsOnce();
  bool tabs_saved_ = false;  // guarded by TabsSaveLock
  bool container_checked_ = false;
  std::u16string host_exe_, host_params_, root_dir_;
  std::u16string search_url_;
  int address_sel_start_ = 0, address_sel_length_ = 0;
  TmyImage* script_error_icon_ = nullptr;
  std::unique_ptr<win::TControl> status_bar_;
  void HandleLookTimer(uintptr_t id);
  std::unique_ptr<win::TControl> toolbar_;
  void BindCommands();  // the handlers of the toolbar and menu entries
  void BindExtensionAnswers();
  std::shared_ptr<TFavoritesState> favorites_;
  void BindMoreCommands();
  void BindDataAnswers();
  void BindDropTarget();
  void TravelClick(bool forward);
  void InstallInputHooks();
  std::unique_ptr<Tgesture> gesture_;
  win::HWND gesture_panel_ = 0;
  bool gesture_cancelled_ = false;
};

// One entry of the form's designed toolbar and menu tree: parent control
// (null = the toolbar), control name, caption, localisation key (empty:
// none of its own), shortcut shown, visible at design time.
struct TMenuEntry {
  const char16_t* parent;
  const char16_t* name;
  const char16_t* caption;
  const char16_t* key;
  const char16_t* shortcut;
  bool visible;
};
const TMenuEntry* MenuEntries(size_t* count);

// The hang watchdog: pings the window with WM_NULL (abort-if-hung, 17000 ms)
// and asks what to do when it does not answer. Ends by a flag and a timed
// join, never by killing the thread: a thread killed inside its send or its
// question box could leave a lock it holds (the heap's, the message box's)
// taken for the rest of the shutdown, which then hangs.
class THangWatchdog {
 public:
  // ask: answers true to wait on; false saves the open tabs and ends.
  THangWatchdog(win::HWND window, std::function<bool()> ask, uint32_t timeout_ms = 17000);
  // A thread still inside its bounded send is left to finish on its own; it
  // keeps what it uses alive itself.
  ~THangWatchdog();
  // Answers whether the thread left within the time.
  bool Stop(uint32_t wait_ms = 2000);

 private:
  struct State {
    win::HWND window;
    std::function<bool()> ask;
    uint32_t timeout_ms;
    std::atomic<bool> stop{false};
    std::mutex mu;
    std::condition_variable cv;
    bool done = false;  // guarded by mu
  };
  static void Run(const std::shared_ptr<State>& state);
  std::shared_ptr<State> state_;
  std::thread thread_;
};

// The first tab form's process-wide browser settings: the control's
// features with process scope, the script-debugger and popup-manager values
// of the system browser, and the namespace handler, each from its setting.
void ApplyFirstFormFeatures(const TSimpleConfig& config);

// A URL made safe to put into a command line as one quoted argument: '"'
// and control characters percent-encoded.
std::u16string CommandLineSafeUrl(std::u16string_view url);

}  // namespace cv
