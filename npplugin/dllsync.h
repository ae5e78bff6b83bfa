// The library's own lifetime in the host process: the hidden window that
// tells the container the library is still loaded, the helper through which
// worker threads run calls on the library's thread, the deletion of the
// per-start exchange values when the library goes, and the process
// operations only the library uses (finding, reading and ending container
// processes, deleting the container's old data folder). All of them swallow
// their errors and answer false or empty.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/win/wintypes.h"

namespace npc {

constexpr int DLL_PROCESS_DETACH = 0;
constexpr int DLL_PROCESS_ATTACH = 1;

// Starts the library's units and attaches; LibraryEnd detaches and ends them.
void LibraryMain();
void LibraryEnd();
void LibraryProc(int reason);
win::HWND LibraryWindow();

class TSyncHelper {
 public:
  TSyncHelper();
  ~TSyncHelper();
  TSyncHelper(const TSyncHelper&) = delete;
  TSyncHelper& operator=(const TSyncHelper&) = delete;

  void Wake();
  // From a worker thread: runs call on the library's thread and waits for it.
  // On the library's thread it runs at once.
  void Synchronize(const std::function<void()>& call);
  win::HWND Window() const { return window_; }
  static TSyncHelper* Current();

 private:
  win::LRESULT WndProc(win::HWND hwnd, win::UINT msg, win::WPARAM wparam, win::LPARAM lparam);
  void RunPending();
  win::HWND window_ = 0;
  win::DWORD thread_ = 0;
};

std::u16string GetProcessImagePath(win::DWORD pid, bool full);
bool KillProcessesByPath(std::u16string_view path);
bool KillProcessesByPathAndArg(std::u16string_view path, std::u16string_view argument);
std::u16string GetProcessCommandLine(win::DWORD pid);
// The index-th argument of a command line split as the library splits it.
std::u16string CommandLineArgument(std::u16string_view line, int index);
bool DeleteFolderSilently(std::u16string_view path);
void DeleteOldCoreFolder();
// ASCII unchanged, every other unit "%u" + four upper-case hex digits.
std::string EscapeReturnText(std::u16string_view text);

}  // namespace npc
