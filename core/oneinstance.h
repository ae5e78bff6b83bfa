// Single instance per mode and user session. The first process of a mode
// owns a hidden receiving window whose handle it publishes in a named shared
// block; a later process of the same mode writes its command-line parameters
// into the block under a named semaphore, posts WM_INSTANCE_PARAMS (1324) to
// that window, waits until the first process has read them and ends. The
// receiver runs on the first process's window thread and trusts nothing in
// the block: the count and every text are clamped to their slots.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/wintypes.h"

namespace cv {

constexpr win::UINT WM_INSTANCE_PARAMS = 1324;
constexpr size_t kInstanceBlockSize = 6028;
constexpr size_t kInstanceMaxParams = 10;
constexpr size_t kInstanceParamUnits = 300;

// Restores a minimised window and makes it the foreground window, with the
// input of its thread attached to the foreground thread's and, when that is
// not enough, the foreground lock time-out set to 0 for the moment; answers
// whether it is now the foreground window.
bool ForceForegroundWindow(win::HWND hwnd, bool restore = true);

// The window of this process that a later start brings forward: among this
// process's visible and enabled top-level windows other than app, the
// foreground window when it is one of them, else the last made; else app. (Which of
// its windows was active last is not kept here; this is the nearest answer.)
win::HWND LastActivePopup(win::HWND app);

class TOneInstance {
 public:
  using TInstanceStartedEvent =
      std::function<void(TOneInstance* sender, const std::vector<std::u16string>& params)>;

  // Raises std::logic_error "Drop only one of these components on your form !"
  // when the process already has one.
  TOneInstance();
  virtual ~TOneInstance();
  TOneInstance(const TOneInstance&) = delete;
  TOneInstance& operator=(const TOneInstance&) = delete;

  // True in the first instance (which owns the receiving window). A later
  // instance hands its parameters over and ends through EndProcess.
  bool CheckInstance();

  // "_run", "_sspa" or empty, after the first command-line argument.
  static std::u16string ModeSuffix();
  static std::u16string BlockName();
  static std::u16string SemaphoreName();

  bool ShowOnNewInstance = true;
  bool UseHaltToExit = false;
  TInstanceStartedEvent OnInstanceStarted;
  // The application window: restored on a later start, which brings its last
  // active popup forward (ActivePopup when set, else LastActivePopup).
  win::HWND ApplicationWindow = 0;
  std::function<win::HWND()> ActivePopup;
  // Called in a later instance after the hand-over, before it ends.
  std::function<void()> OnHideMainForm;

  const std::vector<std::u16string>& Params() const { return params_; }
  win::HWND ReceivingWindow() const { return window_; }

  // Reads a block as the receiver does (exposed for tests of the clamping).
  static std::vector<std::u16string> ReadBlock(const uint8_t* block);
  static void WriteBlock(uint8_t* block, const std::vector<std::u16string>& params);

 protected:
  virtual void DoInstanceStarted(const std::vector<std::u16string>& params);
  // halt: end at once; else ask the message loop to quit.
  virtual void EndProcess(bool halt);

 private:
  void BecomeFirstInstance(uint8_t* view);
  void HandOverParams(uint8_t* view);
  bool AcquireShared();
  win::LRESULT WindowProc(win::HWND hwnd, win::UINT msg, win::WPARAM wparam,
                          win::LPARAM lparam);

  win::HANDLE block_ = 0;
  win::HWND window_ = 0;
  win::HANDLE semaphore_ = 0;
  std::vector<std::u16string> params_;
};

}  // namespace cv
