// The tab form's input hooks and named commands: the message hook turns key
// presses into the built-in and the user's shortcuts and lets the browser
// control translate its accelerators; the mouse hook drives gestures,
// middle clicks and a few click corrections. Gestures and user shortcuts
// name their commands by the localisation keys of the menu entries, and
// ExecuteCommand runs the entry's handler. Work that opens dialogs or closes
// forms leaves the hook through editproc_timer.
#include <algorithm>
#include <cstdint>

#include "core/test.h"
#include "core/uconfig.h"
#include "core/ufrmwb.h"
#include "core/ufunction2.h"
#include "core/ugesture.h"
#include "core/uhelper.h"
#include "core/umyctrls.h"
#include "core/usitewarden.h"
#include "core/uwbhelper.h"
#include "platform/win/browser.h"
#include "platform/win/forms.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

using namespace win;

namespace cv {

namespace {

constexpr uintptr_t kEditprocTimer = TPluginTestForm::kEditprocTimerId;
constexpr UINT kKeyLast = 0x0108;
constexpr UINT kVkAdd = 0x6B, kVkSubtract = 0x6D;
constexpr UINT kVkF(int n) { return VK_F1 + static_cast<UINT>(n) - 1; }
constexpr LONG kToolbarHeight = TPluginTestForm::kToolbarHeight;
constexpr LONG kStatusBarHeight = TPluginTestForm::kStatusBarHeight;

// editproc_timer's tags and the entries whose handlers they run.
struct TDeferred {
  int tag;
  const char16_t* entry;
};
constexpr TDeferred kDeferred[] = {
    {1, u"TBItem16"},  {2, u"TBItem6"},   {4, u"TBItem5"},    {5, u"TBItem2"},    {6, u"TBItem10"},
    {7, u"TBXItem10"}, {8, u"TBXItem25"}, {10, u"TBItem20"},  {11, u"TBXItem26"}, {12, u"TBXItem28"},
    {14, u"TBXItem9"}, {15, u"TBXItem1"}, {16, u"TBXItem22"}, {17, u"TBXItem66"}, {18, u"TBXItem81"},
    {19, u"TBXItem80"}, {20, u"TBXItem36"},
};

// Named commands that run their menu entry's handler as they are.
struct TNamedEntry {
  const char16_t* command;
  const char16_t* entry;
};
constexpr TNamedEntry kNamedEntries[] = {
    {u"msg_closecurrenttab", u"TBItem16"},
    {u"msg_movenexttab", u"TBItem3"},
    {u"msg_openurlkestrelnewtab", u"TBItem2"},
    {u"msg_openurlkestrelnewwindow", u"TBItem10"},
    {u"msg_opennewcorvessa", u"TBXItem81"},
    {u"msg_opennewcorvessawindow", u"TBXItem80"},
    {u"msg_openurlnewie", u"TBItem7"},
    {u"msg_openurlopenedie", u"TBItem8"},
    {u"msg_openexternal_1", u"TBXItem26"},
    {u"msg_openexternal_2", u"TBXItem28"},
    {u"msg_stop", u"TBXItem53"},
    {u"msg_blank", u"TBItem4"},
    {u"msg_bookmarkinkestrel", u"TBXItem21"},
    {u"menu_allowclick", u"TBXItem10"},
    {u"menu_allowclick_b_start", u"TBXItem9"},
    {u"msg_filllogin", u"TBXItem25"},
    {u"msg_addlogin", u"TBXItem24"},
    {u"msg_addtoautourl", u"TBXItem44"},
    {u"msg_reopenlasttabs", u"TBXItem1"},
    {u"msg_savetabs", u"TBXItem4"},
    {u"msg_loadtabs", u"TBXItem3"},
    {u"msg_clearclosedtab", u"TBXItem48"},
    {u"msg_printsetup", u"TBXItem35"},
    {u"msg_printpreview", u"TBXItem34"},
    {u"msg_pagesetup", u"TBXItem40"},
    {u"msg_open", u"TBXItem82"},
    {u"msg_saveas", u"TBXItem36"},
    {u"msg_viewsource", u"TBXItem37"},
    {u"msg_workoffline", u"TBXItem38"},
    {u"msg_properties", u"TBXItem39"},
    {u"msg_close", u"TBItem9"},
    {u"msg_deleteprogramdata", u"TBXItem45"},
    {u"msg_exportprogramdata", u"TBXItem54"},
    {u"msg_importprogramdata", u"TBXItem33"},
    {u"msg_grabvisiblepart", u"TBXItem56"},
    {u"msg_grabentirepage", u"TBXItem55"},
    {u"msg_reopencurrenturl", u"TBXItem57"},
    {u"msg_showuseragent", u"TBXItem58"},
    {u"msg_zoomin", u"TBXItem63"},
    {u"msg_zoomout", u"TBXItem62"},
    {u"msg_createappshortcut", u"TBXItem64"},
    {u"msg_autorefresh", u"TBXItem65"},
    {u"msg_showaddressbar", u"TBXItem74"},
    {u"msg_quitprocess", u"TBXItem66"},
    {u"msg_quitprocessreload", u"TBXItem22"},
    {u"msg_openstandalone_1", u"TBXItem67"},
    {u"msg_openstandalone_2", u"TBXItem83"},
    {u"msg_ieoption", u"TBItem1"},
    {u"msg_openkestreloption", u"TBXItem23"},
    {u"msg_option", u"TBItem20"},
};

// A key's name in a shortcut text ("F5", "W", "Left"); empty for keys a
// shortcut cannot name.
std::u16string ShortCutKeyText(UINT vk) {
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return std::u16string(1, static_cast<char16_t>(vk));
  if (vk >= VK_F1 && vk < VK_F1 + 24) return u"F" + AsciiToWide(std::to_string(vk - VK_F1 + 1));
  static const std::pair<UINT, const char16_t*> kNames[] = {
      {0x08, u"BkSp"}, {0x09, u"Tab"},  {0x0D, u"Enter"}, {0x1B, u"Esc"},   {0x20, u"Space"},
      {0x21, u"PgUp"}, {0x22, u"PgDn"}, {0x23, u"End"},   {0x24, u"Home"},  {0x25, u"Left"},
      {0x26, u"Up"},   {0x27, u"Right"}, {0x28, u"Down"}, {0x2D, u"Ins"},   {0x2E, u"Del"}};
  for (auto& [code, name] : kNames)
    if (code == vk) return name;
  return {};
}

bool IsSelfOrDescendant(HWND ancestor, HWND window) {
  for (int depth = 0; window && depth < 64; ++depth, window = GetParent(window))
    if (window == ancestor) return true;
  return false;
}

bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

RECT ScreenRectOf(HWND form, RECT client) {
  POINT origin{0, 0};
  ScreenToClient(form, &origin);
  return RECT{client.left - origin.x, client.top - origin.y, client.right - origin.x, client.bottom - origin.y};
}

}  // namespace

// ---- hooks ------------------------------------------------------------------------------------

LRESULT TPluginTestForm::GetMessageHook(int code, WPARAM w, LPARAM l) {
  if (code < 0 || w != PM_REMOVE || !l) return CallNextHookEx(getmessage_hook_, code, w, l);
  MSG* msg = reinterpret_cast<MSG*>(l);
  try {
    if (msg->message >= WM_KEYDOWN && msg->message <= kKeyLast) {
      if ((msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) && HasFocus() &&
          HandleShortcutKey(*msg)) {
        msg->message = WM_NULL;
        return 1;
      }
      auto pages = Pages();
      if (!pages.empty()) {
        WebBrowser& browser = pages.back()->wb1();
        if (IsSelfOrDescendant(browser.Window(), msg->hwnd)) {
          bool arrow = msg->wParam == VK_UP || msg->wParam == VK_DOWN;
          if (!(arrow && browser.Document()) && browser.TranslateAccelerator(*msg) == S_OK)
            msg->message = WM_NULL;
        }
      }
    } else if (msg->message == WM_QUIT) {
      msg->message = WM_NULL;  // the thread keeps running
    } else if (msg->message == WM_MOUSEWHEEL && IsSelfOrDescendant(handle_, msg->hwnd)) {
      // The form's OnMouseWheel.
      POINT at{static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(msg->lParam))),
               static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(msg->lParam)))};
      if (FormMouseWheel(static_cast<int16_t>(HIWORD(msg->wParam)), at)) msg->message = WM_NULL;
    }
  } catch (...) {
  }
  return CallNextHookEx(getmessage_hook_, code, w, l);
}

LRESULT TPluginTestForm::MouseHook(int code, WPARAM w, LPARAM l) {
  if (code != HC_ACTION || !l) return CallNextHookEx(mouse_hook_, code, w, l);
  bool swallow = false;
  try {
    UINT m = static_cast<UINT>(w);
    POINT cursor{};
    GetCursorPos(&cursor);
    if (m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN || m == WM_MOUSEWHEEL)
      LastBalloon = TBalloon{};
    if (m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN) HintWindow().Hide(false);
    bool on_form = IsSelfOrDescendant(handle_, DeepWindowFromPoint(cursor));
    bool gestures = config_->c_enablegesture != 0;
    bool gesturing = gestures && gesture_ && gesture_->Active;
    if (m == WM_RBUTTONUP && on_form && !gesturing) {
      RECT client{};
      GetClientRect(handle_, &client);
      if (StatusBarVisible &&
          Inside(ScreenRectOf(handle_, RECT{0, client.bottom - kStatusBarHeight, client.right, client.bottom}),
                 cursor)) {
        swallow = true;
      } else if (ToolbarVisible && !config_->c_hidemenubutton) {
        LONG width = GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXVSCROLL) + 10;
        LONG bottom = kToolbarHeight;
        if (IsWindowVisible(tabs_.Handle())) bottom += tabs_.TabHeight;
        if (Inside(ScreenRectOf(handle_, RECT{client.right - width, 0, client.right, bottom}), cursor))
          swallow = true;
      }
    }
    if (!swallow && (m == WM_MBUTTONDOWN || m == WM_MBUTTONUP) && config_->c_usemiddlemouse2 && on_form) {
      auto pages = Pages();
      RECT page{};
      if (!pages.empty() && GetWindowRect(pages.back()->Handle(), &page) && Inside(page, cursor))
        swallow = pages.back()->MiddleClickLink(m == WM_MBUTTONDOWN);
    }
    if (!swallow && gestures) {
      Tgesture& g = Gesture();
      switch (m) {
        case WM_MOUSEMOVE: swallow = g.Track(); break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
          if (g.Active) {
            g.Cancel();
            gesture_cancelled_ = true;
            swallow = true;
          }
          break;
        case WM_RBUTTONDOWN: {
          auto pages = Pages();
          if (on_form && !pages.empty() && pages.back()->wb1().Document())
            swallow = g.Begin(pages.back()->Handle(), true);
          break;
        }
        case WM_RBUTTONUP:
          if (g.Finish() || gesture_cancelled_) {
            gesture_cancelled_ = false;
            swallow = true;
          }
          break;
        default: break;
      }
    }
  } catch (...) {
  }
  return swallow ? 1 : CallNextHookEx(mouse_hook_, code, w, l);
}

// ---- keys ---------------------------------------------------------------------------------------

bool TPluginTestForm::HandleShortcutKey(const MSG& msg) {
  try {
    bool ctrl = GetKeyState(VK_CONTROL) < 0, alt = GetKeyState(VK_MENU) < 0, shift = GetKeyState(VK_SHIFT) < 0;
    UINT key = static_cast<UINT>(msg.wParam);
    if (config_->c_enableuserhotkey) {
      if (Tsitewarden* warden = SiteWarden()) {
        std::u16string text = std::u16string(ctrl ? u"CTRL+" : u"") + (shift ? u"SHIFT+" : u"") +
                              (alt ? u"ALT+" : u"") + ShortCutKeyText(key);
        uint16_t value = TextToShortCut(text);
        if (const Thotkeyrec* rec = value ? warden->FindShortcut(value) : nullptr) {
          if (SameTextW(rec->command, u"conf_none")) return false;
          ExecuteCommand(rec->command, rec->argument, POINT{0, 0}, false);
          return true;
        }
      }
    }
    if (shift || (ctrl && alt)) return false;
    if (!ctrl && !alt) {
      switch (key) {
        case VK_TAB: return TabKeyToPage();
        case kVkF(2): TBXItem74Click(); return true;
        case kVkF(3): SendCurrentUrlCommand(u"getcookie:"); return true;
        case kVkF(5): StartEditprocTimer(4); return true;
        case kVkF(7): StartEditprocTimer(7); return true;
        case kVkF(9): StartEditprocTimer(5); return true;
        case kVkF(10): StartEditprocTimer(6); return true;
        default: return false;
      }
    }
    if (alt) {
      switch (key) {
        case VK_LEFT:
          if (BackEnabled) ExecuteCommand(u"msg_back", u"", POINT{}, false);
          return true;
        case VK_RIGHT:
          if (ForwardEnabled) ExecuteCommand(u"msg_forward", u"", POINT{}, false);
          return true;
        case 'D': FocusHostAddressBox(); return true;
        case 'O': StartEditprocTimer(10); return true;
        case 'R': StartEditprocTimer(16); return true;
        case 'X': StartEditprocTimer(17); return true;
        case 'Z': StartEditprocTimer(15); return true;
        case kVkF(1): StartEditprocTimer(8); return true;
        case kVkF(7): StartEditprocTimer(14); return true;
        case kVkF(9): StartEditprocTimer(11); return true;
        case kVkF(10): StartEditprocTimer(12); return true;
        default: return false;
      }
    }
    if (key >= '1' && key <= '9') {
      SelectTabNumber(static_cast<int>(key - '0'));
      return true;
    }
    switch (key) {
      case 'W': StartEditprocTimer(1); return true;
      case 'N': StartEditprocTimer(2); return true;
      case VK_TAB: TBItem3Click(); return true;
      case 'S': StartEditprocTimer(20); return true;
      case VK_NUMPAD0: SetZoomLevel(100); return true;
      case kVkAdd: ZoomClick(0); return true;
      case kVkSubtract: ZoomClick(1); return true;
      case kVkF(9): StartEditprocTimer(18); return true;
      case kVkF(10): StartEditprocTimer(19); return true;
      default: return false;
    }
  } catch (...) {
    return false;
  }
}

void TPluginTestForm::StartEditprocTimer(int tag) {
  EditprocTag = tag;
  SetTimer(handle_, kEditprocTimer, 50, nullptr);
}

void TPluginTestForm::editproc_timerTimer() {
  KillTimer(handle_, kEditprocTimer);
  for (const TDeferred& d : kDeferred) {
    if (d.tag != EditprocTag) continue;
    if (TControl* item = MenuItem(d.entry); item && item->OnClick) item->OnClick(item);
    return;
  }
}

bool TPluginTestForm::TabKeyToPage() {
  HWND focus = GetFocus();
  if (!IsSelfOrDescendant(IEAddress1.Handle(), focus) && !IsSelfOrDescendant(tabs_.Handle(), focus)) return false;
  CurrentPage()->FocusPageBrowser();
  return standalone_;
}

void TPluginTestForm::TBItem3Click() {
  int count = tabs_.Count();
  if (count == 0) return;
  int next = tabs_.TabIndex() + 1;
  tabs_.SetTabIndex(next >= count ? 0 : next);
}

void TPluginTestForm::SelectTabNumber(int n) {
  // Tabs are numbered from 1: below that there is none, and n - 1 of the
  // smallest int overflowed.
  if (n < 1) return;
  int index = n == 9 ? tabs_.Count() - 1 : n - 1;
  if (index >= 0 && index < tabs_.Count()) tabs_.SetTabIndex(index);
}

void TPluginTestForm::FocusHostAddressBox() {
  try {
    HWND top = TopLevelAncestor(handle_);
    HWND box = FindWindowExW(top, 0, u"Kestrel_OmniboxView", u"");
    if (!box) box = FindWindowExW(top, 0, u"Kestrel_AutocompleteEditView", u"");
    if (!box || !IsWindowVisible(box)) return;
    RECT r{};
    GetWindowRect(box, &r);
    POINT saved{};
    GetCursorPos(&saved);
    SetCursorPos(r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2);
    mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
    mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
    SetCursorPos(saved.x, saved.y);
  } catch (...) {
  }
}

// ---- named commands ----------------------------------------------------------------------------

void TPluginTestForm::ExecuteCommand(std::u16string_view command, std::u16string_view argument, POINT point,
                                     bool from_gesture) {
  try {
    auto run = [this](const char16_t* entry) {
      if (TControl* item = MenuItem(entry); item && item->OnClick) item->OnClick(item);
    };
    auto search = [this] {
      std::u16string s = SearchUrl();
      return s + u"&fr=gtab";
    };
    if (command == u"msg_back") {
      if (BackEnabled) run(u"TBSubmenuItem1");
    } else if (command == u"msg_forward") {
      if (ForwardEnabled) run(u"TBSubmenuItem3");
    } else if (command == u"msg_newtabopen") {
      int before = PageCount();
      TBItem6Click();
      if (PageCount() > before)
        CurrentPage()->wb1().Navigate(argument.empty() ? search() : std::u16string(argument));
    } else if (command == u"msg_open_current") {
      CurrentPage()->wb1().Navigate(argument.empty() ? search() : std::u16string(argument));
    } else if (command == u"msg_refresh") {
      if (from_gesture) PageFrameAction(5, point, true);
      else run(u"TBItem5");
    } else if (command == u"msg_pageup" || command == u"msg_pagedown" || command == u"msg_gotop" ||
               command == u"msg_gobottom") {
      int action = command == u"msg_pageup" ? 1 : command == u"msg_pagedown" ? 2 : command == u"msg_gotop" ? 3 : 4;
      PageFrameAction(action, point, from_gesture);
    } else if (command == u"msg_parentdir") {
      Tfrmwb* page = CurrentPage();
      std::u16string parent = ParentUrl(page->wb1().LocationURL);
      if (!parent.empty()) page->wb1().Navigate(parent);
    } else if (command == u"msg_closekestreltab") {
      channel_.PageCloseCommand(CommandText(u"closekestreltab:", u""));
    } else if (command == u"msg_showtoolbar") {
      ToggleToolbar();
    } else if (command == u"msg_showstatusbar") {
      ToggleStatusBar();
    } else {
      for (const TNamedEntry& e : kNamedEntries)
        if (command == e.command) {
          run(e.entry);
          break;
        }
    }
  } catch (...) {
  }
}

void TPluginTestForm::GestureDone(Tgesture* tracker, const Tgesturerec& record) {
  ExecuteCommand(record.command, record.value, tracker->StartScreen, true);
}

void TPluginTestForm::PageFrameAction(int action, POINT point, bool at_point) {
  ApplyToFrameAt(CurrentPage(), false, action, point, at_point, [](int command, WebBrowser* browser) {
    if (!browser) return false;
    if (command == 5) {
      browser->Refresh();
      return true;
    }
    HtmlDocument* doc = browser->Document();
    if (!doc) return false;
    RECT view{};
    GetClientRect(browser->Window(), &view);
    int client = view.bottom - view.top;
    doc->view_height = client;
    switch (command) {
      case 1: doc->ScrollBy(0, 45 - client); break;
      case 2: doc->ScrollBy(0, client - 45); break;
      // The page gives its scroll height, any int: negated in int, the
      // smallest one overflowed; negated wide, the scroll clamps it.
      case 3: doc->ScrollBy(0, static_cast<int>(std::min<int64_t>(-int64_t{doc->scroll_height}, INT32_MAX))); break;
      case 4: doc->ScrollBy(0, doc->scroll_height); break;
      default: return false;
    }
    return true;
  });
}

// ---- mouse on the form ------------------------------------------------------------------------

void TPluginTestForm::FormMouseDown(int button) {
  if (button != 2) return;
  if (ToolbarVisible && !config_->c_hidemenubutton) return;
  auto show = [this](const char16_t* name, bool visible) {
    if (TControl* item = MenuItem(name)) item->Visible = visible;
  };
  if (!ToolbarVisible) {
    for (const char16_t* name : {u"TBXItem50", u"TBXItem49", u"TBXItem74"}) show(name, true);
    show(u"TBXItem71", true);
  }
  try {
    HintWindow().Hide(false);
    PopupMainMenu();
  } catch (...) {
  }
  for (const char16_t* name : {u"TBXItem50", u"TBXItem49", u"TBXItem73", u"TBXItem74", u"TBXItem51", u"TBXItem71"})
    show(name, false);
}

bool TPluginTestForm::FormMouseWheel(int delta, POINT screen_point) {
  if (!config_->c_enablewheelswitchtab2 || delta == 0) return false;
  RECT area{};
  // A hidden strip keeps its rectangle over the top of the page: taking the
  // wheel there would leave the page unable to scroll by it.
  if (!IsWindowVisible(tabs_.Handle()) || !GetWindowRect(tabs_.Handle(), &area)) return false;
  if (ToolbarVisible) area.top -= kToolbarHeight;
  if (!Inside(area, screen_point)) return false;
  int index = tabs_.TabIndex() + (delta <= 0 ? 1 : -1);
  if (index >= 0 && index < tabs_.Count()) tabs_.SetTabIndex(index);
  return true;
}

// ---- drops onto the form ------------------------------------------------------------------------

void TPluginTestForm::BindDropTarget() {
  ole_drop_.OnDropLogic = [this](TOleDrop* sender, std::u16string_view method, int, int& effect, POINT pt,
                                 bool& allow) { allow = DragAccept(*sender, method, effect, pt); };
  ole_drop_.OnOleDrop = [this](TOleDrop* sender, POINT pt) { DropOnForm(*sender, pt); };
}

// Links and files are taken over the tab strip and the toolbar only.
bool TPluginTestForm::DragAccept(TOleDrop& drop, std::u16string_view method, int effect, POINT screen_point) {
  if (method == u"DragLeave" || effect == 0) return false;
  RECT strip{};
  bool over = IsWindowVisible(tabs_.Handle()) && GetWindowRect(tabs_.Handle(), &strip) && Inside(strip, screen_point);
  if (!over && ToolbarVisible) {
    RECT client{};
    GetClientRect(handle_, &client);
    over = Inside(ScreenRectOf(handle_, RECT{0, 0, client.right, kToolbarHeight}), screen_point);
  }
  if (!over) return false;
  for (int i = 0; i < drop.FormatCount(); ++i) {
    std::u16string name = TOleDrop::FormatName(drop.FormatAt(i));
    if (name == u"UniformResourceLocator" || name == u"CF_HDROP") return true;
  }
  return false;
}

void TPluginTestForm::DropOnForm(TOleDrop& drop, POINT screen_point) {
  try {
    RECT address{}, strip{};
    bool in_address = GetWindowRect(IEAddress1.Handle(), &address) && Inside(address, screen_point);
    bool in_strip = GetWindowRect(tabs_.Handle(), &strip) && Inside(strip, screen_point);
    if (in_address && !in_strip) IEAddress1.DropText(drop);
    else tabs_.DropUrl(drop, screen_point);
  } catch (...) {
  }
}

// ---- gestures ------------------------------------------------------------------------------------

Tgesture& TPluginTestForm::Gesture() {
  if (gesture_) return *gesture_;
  gesture_ = std::make_unique<Tgesture>();
  Tgesture& g = *gesture_;
  g.Definitions = config_->c_gesture_data2;
  g.Values = config_->c_gesture_data_value2;
  g.StrokeWidth = config_->c_gesture_strokewidth;
  g.StrokeColor = static_cast<COLORREF>(config_->c_gesture_strokestyle);
  g.PreviewFontSize = config_->c_gesture_previewfontsize;
  g.PreviewInterval = config_->c_gesture_previewinterval;
  g.ShowPreview = config_->c_gesture_showpreview != 0;
  g.OnGestureEnd = [this] { HideGesturePreview(); };
  g.OnGesture = [this](Tgesture* sender, const Tgesturerec& record) { GestureDone(sender, record); };
  g.Host = [this](std::u16string_view command) { return CommandCaption(command); };
  g.TrailPanel = GesturePanel();
  return g;
}

HWND TPluginTestForm::GesturePanel() {
  if (!gesture_panel_) {
    RegisterClassW(u"TPanel", nullptr);
    gesture_panel_ = CreateWindowExW(0, u"TPanel", u"", WS_CHILD, 0, 0, 0, 0, handle_);
  }
  return gesture_panel_;
}

void TPluginTestForm::HideGesturePreview() {
  if (!gesture_panel_ || !IsWindowVisible(gesture_panel_)) return;
  ShowWindow(gesture_panel_, SW_HIDE);
  if (gesture_) gesture_->TrailImage = Tgesture::TTrailImage{};
}

}  // namespace cv
