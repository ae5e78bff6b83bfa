/*
 * Lets one running copy of the program receive the command lines of later starts. The copy that
 * creates the named memory block becomes the first instance: it makes a hidden window and a
 * semaphore and writes the window's handle into the block. A later copy finds the block, writes
 * its parameters there, posts a message to that window and ends itself once the first has read
 * them. The semaphore guards the block and also carries the reader's answer, so the order of waits
 * and releases on both sides must stay matched.
 */
#include "core/oneinstance.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "platform/win/kernel.h"
#include "platform/win/paths.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

namespace cv {
namespace {

using namespace win;

// Claimed by the constructor and cleared by the destructor, so a new component can be made after
// the old one is gone.
std::atomic<TOneInstance*> g_instance{nullptr};
constexpr char16_t kWindowClass[] = u"TOneInstanceReceiver";

std::u16string ProgramFileName() {
  std::u16string path = GetModuleFileNameW();
  size_t pos = path.find_last_of(u"\\/");
  // Lower case, because names of kernel objects are case-sensitive: a start typed as APP.EXE must
  // find the block of app.exe.
  return WideLower(pos == std::u16string::npos ? path : path.substr(pos + 1));
}

std::vector<std::u16string> CommandLineParams() {
  auto args = CommandLineToArgvW(GetCommandLineW());
  if (!args.empty()) args.erase(args.begin());
  return args;
}

// The window handle takes bytes 0 to 3 and the count 4 to 7; slot 2 starts at 8 + 1204 = 1212. A
// text with its terminator must fit in 602 bytes, 301 units.
constexpr size_t SlotOffset(size_t i) { return 8 + 602 * i; }

}  // namespace

bool ForceForegroundWindow(HWND hwnd, bool restore) {
  if (!IsWindow(hwnd)) return false;
  if (restore && IsIconic(hwnd)) ShowWindow(hwnd, SW_RESTORE);
  if (GetForegroundWindow() == hwnd) return true;
  OSVERSIONINFOEXA version{};
  // GetVersionExA fails unless the size is filled in first; a failure leads to the plain path
  // below.
  version.dwOSVersionInfoSize = 156;
  const bool ok = GetVersionExA(&version) != FALSE;
  const bool modern =
      ok && ((version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion > 4) ||
             (version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS &&
              (version.dwMajorVersion > 4 ||
               (version.dwMajorVersion == 4 && version.dwMinorVersion > 0))));
  if (!modern) {
    BringWindowToTop(hwnd);
    SetForegroundWindow(hwnd);
    return GetForegroundWindow() == hwnd;
  }
  // The system gives the foreground only to the thread that has the input, so
  // the window's thread borrows the foreground thread's input for the moment.
  const DWORD foreground_thread = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
  const DWORD own_thread = GetWindowThreadProcessId(hwnd, nullptr);
  // The attachment must be undone, or the two threads go on sharing their input state. If
  // attaching fails, the next attempt still runs.
  if (AttachThreadInput(own_thread, foreground_thread, TRUE)) {
    BringWindowToTop(hwnd);
    SetForegroundWindow(hwnd);
    AttachThreadInput(own_thread, foreground_thread, FALSE);
  }
  // Second attempt: the foreground lock timeout is set to zero for the moment and then put back.
  // Reading goes through the pointer, while setting passes the value as the pointer itself.
  if (GetForegroundWindow() != hwnd) {
    DWORD timeout = 0;
    SystemParametersInfoW(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &timeout, 0);
    SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, nullptr, SPIF_SENDCHANGE);
    BringWindowToTop(hwnd);
    SetForegroundWindow(hwnd);
    SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0,
                          reinterpret_cast<void*>(static_cast<uintptr_t>(timeout)),
                          SPIF_SENDCHANGE);
  }
  return GetForegroundWindow() == hwnd;
}

// Picks from this process's visible, enabled windows other than app: the foreground one if it is
// among them, else the last one enumerated, else app itself.
HWND LastActivePopup(HWND app) {
  const HWND foreground = GetForegroundWindow();
  HWND last = 0;
  bool foreground_is_ours = false;
  const DWORD self = GetCurrentProcessId();
  EnumWindows([&](HWND h) {
    DWORD process = 0;
    GetWindowThreadProcessId(h, &process);
    if (h == app || process != self || !IsWindowVisible(h) || !IsWindowEnabled(h)) return true;
    if (h == foreground) foreground_is_ours = true;
    last = h;
    return true;
  });
  if (foreground_is_ours) return foreground;
  return last ? last : app;
}

TOneInstance::TOneInstance() {
  TOneInstance* expected = nullptr;
  // The loser of the exchange throws, and as its destructor doesn't run, the first component stays
  // registered.
  if (!g_instance.compare_exchange_strong(expected, this))
    throw std::logic_error("Drop only one of these components on your form !");
}

TOneInstance::~TOneInstance() {
  if (block_) CloseHandle(block_);
  if (window_) DestroyWindow(window_);
  if (semaphore_) CloseHandle(semaphore_);
  g_instance.store(nullptr);
}

// A first parameter of exactly "run" or "sspa" gives names of its own, so such a start looks for
// an earlier one of the same mode.
std::u16string TOneInstance::ModeSuffix() {
  auto params = CommandLineParams();
  if (!params.empty() && params[0] == u"run") return u"_run";
  if (!params.empty() && params[0] == u"sspa") return u"_sspa";
  return std::u16string();
}

std::u16string TOneInstance::BlockName() { return ProgramFileName() + ModeSuffix(); }
// Mappings and semaphores share one namespace, so "Sem" keeps this name apart from the block's.
std::u16string TOneInstance::SemaphoreName() { return ProgramFileName() + u"Sem" + ModeSuffix(); }

// True means this is the first instance. False also covers failures to create or map the block and
// a handover that timed out.
bool TOneInstance::CheckInstance() {
  // The check is made once per component. Made again, the first instance
  // found its own block, handed its own parameters to itself and waited ten
  // seconds for a release only its own message loop gives; a later one
  // handed them over a second time. Either way the handle was lost.
  if (block_) return window_ != 0;
  EnableCrossProcessWindows();
  block_ = CreateFileMappingW(INVALID_HANDLE_VALUE, PAGE_READWRITE, 0, kInstanceBlockSize,
                              BlockName());
  if (!block_) return false;
  // Creation succeeds for an existing block too; the last error tells the difference and must be
  // read before another call changes it.
  bool existed = GetLastError() == static_cast<DWORD>(ERROR_ALREADY_EXISTS);
  auto* view = static_cast<uint8_t*>(MapViewOfFile(block_, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  if (!view) return false;
  if (existed)
    HandOverParams(view);
  else
    BecomeFirstInstance(view);
  UnmapViewOfFile(view);
  return window_ != 0;
}

void TOneInstance::BecomeFirstInstance(uint8_t* view) {
  RegisterClassW(kWindowClass, DefWindowProcW);
  window_ = CreateWindowExW(0, kWindowClass, u"", 0, 0, 0, 0, 0, 0);
  SetWindowProc(window_, [this](HWND h, UINT m, WPARAM w, LPARAM l) {
    return WindowProc(h, m, w, l);
  });
  // Starts at 0, so a later instance that opens it waits until the handle is in the block and the
  // release below lets it in.
  semaphore_ = CreateSemaphoreW(0, 1, SemaphoreName());
  if (!semaphore_) throw std::runtime_error("Unable to create semaphore");
  uint32_t handle = window_;
  std::memcpy(view, &handle, 4);
  ReleaseSemaphore(semaphore_, 1, nullptr);
}

bool TOneInstance::AcquireShared() {
  if (!semaphore_) semaphore_ = OpenSemaphoreW(SEMAPHORE_ALL_ACCESS, FALSE, SemaphoreName());
  // Gives up after ten seconds; false means no semaphore or no release in time.
  return semaphore_ && WaitForSingleObject(semaphore_, 10000) == WAIT_OBJECT_0;
}

void TOneInstance::WriteBlock(uint8_t* view, const std::vector<std::u16string>& params) {
  uint32_t count = static_cast<uint32_t>(std::min(params.size(), kInstanceMaxParams));
  std::memcpy(view + 4, &count, 4);
  for (uint32_t i = 0; i < count; ++i) {
    // Longer parameters are cut. Old bytes may remain behind the terminator, where ReadBlock
    // doesn't look.
    std::u16string text = params[i].substr(0, kInstanceParamUnits);
    text.push_back(u'\0');
    std::memcpy(view + SlotOffset(i), text.data(), text.size() * 2);
  }
}

std::vector<std::u16string> TOneInstance::ReadBlock(const uint8_t* view) {
  uint32_t count = 0;
  std::memcpy(&count, view + 4, 4);
  // The count comes from shared memory, so it is capped before it is used to find slots.
  if (count > kInstanceMaxParams) count = kInstanceMaxParams;
  std::vector<std::u16string> out;
  for (uint32_t i = 0; i < count; ++i) {
    std::u16string text;
    for (size_t k = 0; k < kInstanceParamUnits; ++k) {
      char16_t c;
      std::memcpy(&c, view + SlotOffset(i) + 2 * k, 2);
      if (!c) break;
      text.push_back(c);
    }
    out.push_back(std::move(text));
  }
  return out;
}

// The semaphore goes from 1 to 0 at the first wait, back to 1 when the receiver has read the
// block, to 0 at the second wait and to 1 for the next instance. If either wait fails, the process
// isn't ended here.
void TOneInstance::HandOverParams(uint8_t* view) {
  if (!AcquireShared()) return;
  WriteBlock(view, CommandLineParams());
  uint32_t target = 0;
  std::memcpy(&target, view, 4);
  PostMessageW(target, WM_INSTANCE_PARAMS, 0, 0);
  if (!AcquireShared()) return;
  ReleaseSemaphore(semaphore_, 1, nullptr);
  CloseHandle(semaphore_);
  semaphore_ = 0;
  UnmapViewOfFile(view);
  if (OnHideMainForm) OnHideMainForm();
  EndProcess(UseHaltToExit);
}

LRESULT TOneInstance::WindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg != WM_INSTANCE_PARAMS) return DefWindowProcW(hwnd, msg, wparam, lparam);
  if (!block_) return 0;
  auto* view = static_cast<uint8_t*>(MapViewOfFile(block_, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  // The writer waits for the release below: it comes in every case, and an
  // exception of the handler goes on to the message loop's handler after it.
  std::exception_ptr failure;
  try {
    if (view) DoInstanceStarted(ReadBlock(view));
  } catch (...) {
    failure = std::current_exception();
  }
  if (view) UnmapViewOfFile(view);
  ReleaseSemaphore(semaphore_, 1, nullptr);
  if (failure) std::rethrow_exception(failure);
  return 0;
}

void TOneInstance::DoInstanceStarted(const std::vector<std::u16string>& params) {
  if (ShowOnNewInstance) {
    if (ApplicationWindow && IsIconic(ApplicationWindow)) ShowWindow(ApplicationWindow, SW_RESTORE);
    HWND popup = ActivePopup ? ActivePopup() : LastActivePopup(ApplicationWindow);
    // With a modal dialog open the main window is usually disabled, so the popup is what comes
    // forward.
    if (popup && popup != ApplicationWindow && IsWindowVisible(popup) && IsWindowEnabled(popup))
      ForceForegroundWindow(popup);
  }
  // Stored before the event, so its handler can already read them from the component.
  params_ = params;
  if (OnInstanceStarted) OnInstanceStarted(this, params);
}

void TOneInstance::EndProcess(bool halt) {
  // Leaves at once, without destructors or exit handlers; the other way returns to the caller and
  // ends when the message loop sees the quit message.
  if (halt) std::_Exit(0);
  PostQuitMessage(0);
}

}  // namespace cv
