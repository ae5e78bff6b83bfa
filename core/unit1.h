// The container program: the process modes chosen by the first argument
// ("run", "install", the automation start, "smpa", "sspa"), the hidden main
// form TForm1 that answers the plug-in with WM_CORE_READY, the browser
// feature values, and the unload schedule that ends a "run" process 100 ms
// after the last plug-in library window has gone (saving the open tabs as
// c_lastopened first while a tab form has not saved them, as
// WM_QUERYENDSESSION does). Main thread, plus the unload schedule's own
// thread.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/wintypes.h"

namespace cv {

// Set by the "Delete all program data" command: nothing is saved after it.
extern std::atomic<bool> AllProgramDataDeleted;

// Saves OpenTabsSnapshot (read under its lock) as c_lastopened while a tab
// form is open that has not saved its own tabs, unless all program data has
// just been deleted. Any thread.
void SaveOpenTabsSnapshot();

class TUnloadSchedule {
 public:
  TUnloadSchedule() = default;
  ~TUnloadSchedule();
  // Adds a window handle unless it is already in the list; the first one
  // starts the thread (only the main thread adds).
  void Add(win::HWND window);
  size_t Count();

 private:
  void Execute();
  std::mutex mu_;
  std::vector<win::HWND> windows_;  // guarded by mu_
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

void SetFeatureControls();
// Whether the document class's LocalServer32 command names the program's
// folder + "corvessa_core.exe" (the "install" start waits for it).
bool CoreServerRegistered();
// The number of tab forms on the screen.
int CountTabForms();
// The program's handler of an exception that left a message handler: saves
// the open tabs and the closed-tab store, then shows the message (or
// "Unknown error") in an error box titled "Error", owned by the most
// recently active tab form, else the active window (standalone: the active
// window, else the application window). An access violation asks instead
// whether to terminate the process; Yes enables the host's disabled windows
// again and ends it. Swallows its own exceptions.
void ApplicationException(std::u16string_view message, bool access_violation = false);
// The main form's handler of the theme switcher's theme change: the
// switcher belongs to the main form and every tab form draws with it, so
// every tab form on the screen recolours.
void TBXSwitcherThemeChange();
// A decimal window handle, 0 when it is not one or does not fit.
win::HWND HandleArgument(std::u16string_view text);

class TPluginTestForm;

// The hidden main form: its window answers the plug-in (WM_CORE_READY), ends
// the process on WM_QUERYENDSESSION (hosted) or timer 99 (no tab form
// left), closes an "install" start (timer 1), and owns the standalone tab
// forms. Main thread only.
class TForm1 {
 public:
  // mode: the first argument; args: the whole command line split.
  TForm1(std::u16string mode, std::vector<std::u16string> args);
  ~TForm1();
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // The hidden window (left -1000, no taskbar button), the tab forms' unit
  // start, the standalone form factory.
  void FormCreate();
  // "install": timer 1; "run": feature values, the library window into the
  // unload schedule, WM_CORE_READY to the plug-in form; standalone: the
  // first tab form.
  void FormShow();
  win::LRESULT WndProc(win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l);
  // "install": done after 2000 ms or once the registration is seen.
  void Timer1Timer();
  // A later start's parameters ("run": its library window and plug-in form;
  // "sspa": a new tab of the first standalone form).
  void InstanceStarted(const std::vector<std::u16string>& params);
  // Frees the standalone forms and ends the tab forms' unit (once).
  void FormDestroy();
  win::HWND Handle() const { return handle_; }

 private:
  static constexpr win::UINT kFreeForm = 0x0400 + 99;  // WM_USER + 99
  std::u16string mode_;
  std::vector<std::u16string> args_;
  win::HWND handle_ = 0;
  win::DWORD shown_at_ = 0;
  std::vector<std::unique_ptr<TPluginTestForm>> standalone_forms_;
};

// The program's entry; answers the exit code.
int CoreMain(int argc, const char* const* argv);

}  // namespace cv
