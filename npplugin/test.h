// The plug-in's own TPluginTestForm: the borderless child form that fills
// the plug-in window, starts or finds corvessa_core, embeds its document in
// an OLE container window ("TCorvessaContainer"), queues the page's requests
// until the container's tab form is found and hands the container's page
// commands to the page's script. Runs on the host's plug-in thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "npplugin/npform.h"
#include "npplugin/npplugin.h"
#include "npplugin/uframeinfo2.h"
#include "platform/win/com.h"
#include "platform/win/wintypes.h"

namespace npc {

// The container's hidden main window from WM_CORE_READY, shared by every
// instance in the host process.
extern win::HWND KestrelMainWindow;

// A queued request: a window message, or WM_GOWEB/WM_INPUT_DATA/WM_SET_OPTION.
struct Tmsgrec {
  win::UINT code;
  std::u16string text;
};

// Only texts of the escape alphabet [-._0-9A-Za-z%] may be put into the
// page's script call; anything else is refused.
bool IsPageCommandText(std::string_view text);

// The top-level ancestor of a window (the window itself when it has no
// parent).
win::HWND TopLevelOf(win::HWND window);

// Enables again every visible, disabled top-level window of the process
// that owns the form's top-level window (the host browser).
void EnableHostWindows(win::HWND form);
// Closes (WM_CLOSE, sent) the host process's top-level popup windows of class
// "Kestrel_WidgetWin_*" (style bit 0x80 and WS_POPUPWINDOW) that hold no
// address bar: the dialogs the host shows over a tab.
void CloseHostPopups(win::HWND form);

class TPluginTestForm : public TPluginForm {
 public:
  // parent: the plug-in window; evaluate runs a script text in the page;
  // plugin: the instance the form belongs to (null for a form on its own).
  TPluginTestForm(win::HWND parent, std::function<void(const std::string&)> evaluate,
                  TFormPlugin* plugin = nullptr);
  ~TPluginTestForm() override;

  win::HWND Container() const { return container_; }

  bool CheckCoreFile();
  void StartCore(int flag);
  void CreateCoreDocument();
  void CloseCoreDocument();
  void QueueNavigate(std::u16string_view url, std::u16string_view cookies, int mode,
                     std::u16string_view text3, int dialog, std::u16string_view text6);
  void QueueOption(std::string_view utf8);
  void ForwardInputData(std::u16string_view text) { SendCopyData(kInputData, text); }
  void NotifySelectChanged();
  void NotifyBeforeClose();
  void ForwardFocusKey(int key);
  void ForwardMouseWheel(int delta);
  win::HWND FindCoreWindow();
  void CallPageScript(const std::string& text);
  void CallPageScriptSoon(const std::string& text);
  void CallPageScriptLater(const std::string& text);
  void Timer2Timer();
  void Timer1Timer();

  const std::vector<Tmsgrec>& Queue() const { return queue_; }
  bool MissingPanelShown() const { return frameinfo_ && frameinfo_->Visible; }
  // The missing-container panel (null until the program was found missing).
  Tframeinfo* MissingPanel() const { return frameinfo_.get(); }
  std::u16string PluginFolder;

 protected:
  void AlignControls() override;

 private:
  static constexpr win::UINT kInputData = 11031;
  win::LRESULT WndProc(win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l);
  void SendCopyData(win::UINT code, std::u16string_view text);
  win::LRESULT SendCoreMessage(win::UINT msg);
  void PostCoreMessage(win::UINT msg, win::WPARAM w, win::LPARAM l);
  bool GetCoreInterface();
  void CopyDataFromCore(win::WPARAM code, win::LPARAM l);

  win::HWND container_ = 0, core_ = 0;
  std::function<void(const std::string&)> evaluate_;
  std::vector<Tmsgrec> queue_;
  win::DispatchPtr document_, interface_;
  std::unique_ptr<Tframeinfo> frameinfo_;
  bool timer1_on_ = false, timer2_on_ = false;
  // The OLE container fills the form once the start has begun.
  bool container_aligned_ = false;
  int timer2_ticks_ = 0;
  std::string late_text_, soon_text_;
};

// The form class of TPluginTestForm: a form in the instance's window whose
// page calls go to the instance's page.
TPluginFormClass PluginTestFormClass();
// The form unit's start: TPluginTestForm for every MIME type.
void RegisterPluginTestForm();

}  // namespace npc
