// The channel between the plug-in library and the container: window message
// numbers, WM_COPYDATA framing (wParam = code, dwData 0, the escaped 8-bit
// text without a terminating zero), partner recognition by window class
// "TPluginTestForm" and a ping, the command and answer words, and the tab
// form's side of sending commands and receiving answers. Used on each
// side's window thread only. Every text on the channel is UrlEscape'd
// (space as "%20") and so pure ASCII; receivers unescape and trim.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/wintypes.h"

namespace cv {

constexpr win::UINT WM_REPAINT_CONTROLS = 11025;
constexpr win::UINT WM_TABFORM_PING = 11026;
constexpr win::UINT WM_GOWEB = 11027;
constexpr win::UINT WM_SELECT_CHANGED = 11028;
constexpr win::UINT WM_BEFORE_CLOSE = 11029;
constexpr win::UINT WM_CLOSE_PAGES = 11030;
constexpr win::UINT WM_INPUT_DATA = 11031;
constexpr win::UINT WM_SET_OPTION = 11032;
constexpr win::UINT WM_FOCUS_CHANGED = 11033;
constexpr win::UINT WM_MOUSE_WHEEL_FWD = 11038;
constexpr win::UINT WM_PAGE_COMMAND = 11046;
constexpr win::UINT WM_PAGE_COMMAND_SOON = 11047;
constexpr win::UINT WM_PAGE_COMMAND_LATER = 11048;
constexpr win::UINT WM_PAGE_CLOSE_COMMAND = 11049;
constexpr win::UINT WM_CORE_READY = 11050;
constexpr win::UINT WM_CREATE_DOCUMENT = 11051;
constexpr win::UINT WM_RELAYOUT = 11053;
constexpr win::UINT WM_DATA_DELETED = 11054;
constexpr win::UINT WM_RELOAD_PAGE = 11055;
constexpr win::UINT WM_TABFORM_ALIVE = 50895;  // the tab form answers 1
constexpr win::UINT kChannelTimeoutMs = 3000;
constexpr uintptr_t kDeferredAnswerTimer = 5;

inline constexpr char16_t kPartnerClass[] = u"TPluginTestForm";

// WM_COPYDATA with the framing above; false when not delivered in time.
bool SendCopyData(win::HWND target, win::WPARAM code, std::string_view escaped_text,
                  bool abort_if_hung);
// The block's bytes, exactly cbData of them (empty for a null block).
std::string ReadCopyData(win::LPARAM lparam);

// A window of class "TPluginTestForm" that answers the ping in time.
bool IsPartnerWindow(win::HWND hwnd, bool abort_if_hung);
// Plug-in side: the first such descendant of the plug-in form.
win::HWND FindTabFormWindow(win::HWND plugin_form);
// Tab form side: the first such ancestor of the tab form.
win::HWND FindPluginAncestor(win::HWND tab_form);

// word + argument, escaped for the channel.
std::string CommandText(std::u16string_view word, std::u16string_view argument);

// The tab form's end of the channel.
class TPageChannel {
 public:
  using TStandaloneCommand =
      std::function<void(const std::u16string& name, const std::vector<std::u16string>& args)>;
  using TAnswerHandler = std::function<void(const std::u16string& name, const std::u16string& value)>;

  // tab_form: the window that owns timer 5 (its procedure calls
  // HandleDeferredAnswer when the timer fires). hosted: whether it sits in a
  // plug-in form.
  TPageChannel(win::HWND tab_form, bool hosted);

  // Found once, kept for the form's life; not found, sought again next time.
  win::HWND FindPluginWindow();
  void SendToPage(win::UINT code, std::string_view escaped_text);
  void PageCommand(std::string_view escaped) { SendToPage(WM_PAGE_COMMAND, escaped); }
  void PageCommandSoon(std::string_view escaped) { SendToPage(WM_PAGE_COMMAND_SOON, escaped); }
  void PageCommandLater(std::string_view escaped) { SendToPage(WM_PAGE_COMMAND_LATER, escaped); }
  void PageCloseCommand(std::string_view escaped) { SendToPage(WM_PAGE_CLOSE_COMMAND, escaped); }
  void SendPluginMessage(win::UINT msg);

  // WM_COPYDATA from the plug-in: only WM_INPUT_DATA is taken.
  void CopyDataFromPlugin(win::WPARAM code, win::LPARAM lparam);
  void HandleExtensionAnswer(std::u16string_view text);
  void HandleDeferredAnswer();

  TStandaloneCommand StandaloneCommand;
  TAnswerHandler ShowAlert;           // "ui_alert_info", "ui_alert_error"
  TAnswerHandler CloudDriveAnswer;    // the four *_vdoc_kestreldata words
  // Deferred answers by name ("export_login_data", "getcookie", ...);
  // names without a handler are dropped.
  std::map<std::u16string, TAnswerHandler> DeferredHandlers;

 private:
  win::HWND tab_form_;
  bool hosted_;
  win::HWND plugin_ = 0;
  bool pending_ = false;
  std::u16string pending_name_, pending_value_;
};

}  // namespace cv
