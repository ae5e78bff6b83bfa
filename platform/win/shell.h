// stand-in: implements what our callers use, no more.
// Shell services: file version information, starting programs through a
// shell verb, and shell link (.lnk) files. Files here are no Windows images,
// so a file's version information is read from a text file beside it,
// "<file>.version": a first line with the four fixed version numbers
// ("8.0.6001.18702"), then "Name=Value" lines of its string table (first
// translation). Shell links are kept in a text form of our own that the
// loader reads back. Thread-safe; failures answer false.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/wintypes.h"

namespace win {

struct TFileVersionInfo {
  WORD fixed[4] = {0, 0, 0, 0};  // major.minor.release.build
  bool has_fixed = false;
  std::map<std::u16string, std::u16string> strings;
};
bool GetFileVersionInfoW(std::u16string_view file, TFileVersionInfo* info);

// Runs file with parameters; the verb "runas" asks for elevation, which this
// system grants by running the program as it is (and counts the request).
// The process handle goes to *process when asked for.
BOOL ShellExecuteExW(std::u16string_view verb, std::u16string_view file,
                     std::u16string_view parameters, int show, HANDLE* process);
int ElevationRequests();

struct TShellLink {
  std::u16string target;
  std::u16string arguments;
  std::u16string description;
  std::u16string working_folder;
  std::u16string icon_file;
  int icon_index = 0;
};
bool SaveShellLink(std::u16string_view path, const TShellLink& link);
bool LoadShellLink(std::u16string_view path, TShellLink* link);

// ---- the shell's view of files (paths stand in for item id lists)

// The display name: the file name, without the extension of shortcut files
// (".url", ".lnk"), as the shell hides known extensions.
std::u16string SHGetDisplayName(std::u16string_view path);
// The type name (SHGFI_TYPENAME): "File folder" for a folder, else the
// default value of the class named by HKCR\.<ext>, else the built-in name
// of a default installation (".url" "Internet Shortcut", ".lnk" "Shortcut"),
// else the upper-cased extension and " File".
std::u16string SHGetTypeName(std::u16string_view path);
// The index of the item's small icon in the shared system image list: a
// stand-in numbering by kind (folder 3, Internet shortcut 14, link 29,
// other files 0); -1 when the item does not exist.
int SHGetSmallIconIndex(std::u16string_view path);
// The same for a path that need not exist, by the attributes given
// (SHGFI_USEFILEATTRIBUTES: a folder, else a normal file of its extension).
int SHGetSmallIconIndexOf(std::u16string_view path, bool directory);
// The last write of a file as FAT date (high word) and time (low word) in
// local time; false when the file cannot be found.
bool GetFileDosDateTime(std::u16string_view path, uint32_t* dos);

// The organize-favourites dialog of the browser's library ("DoOrganizeFavDlg"
// of shdocvw.dll or ieframe.dll). Nothing to organise here: every call is
// recorded (library, owner, folder) for tests.
struct TOrganizeCall {
  std::u16string library;
  HWND owner;
  std::string folder;
};
bool DoOrganizeFavDlg(std::u16string_view library, HWND owner, std::string_view folder);
std::vector<TOrganizeCall> OrganizeFavDlgCalls();

// ---- shell change notifications
enum TShellEvent : uint32_t {
  neFileChange = 1u << 0,
  neFileCreate = 1u << 1,
  neFileDelete = 1u << 2,
  neFileRename = 1u << 3,
  neFolderCreate = 1u << 4,
  neFolderDelete = 1u << 5,
  neFolderRename = 1u << 6,
  neFolderUpdate = 1u << 7,
};
// A watch on a folder and its subtree: enabled watches whose filter holds
// the event and whose folder holds item1 (or item2) get SHChangeNotify's
// events on the calling thread. Paths are the item id lists; empty: none.
class TShellChangeNotifier {
 public:
  TShellChangeNotifier();
  ~TShellChangeNotifier();
  TShellChangeNotifier(const TShellChangeNotifier&) = delete;
  TShellChangeNotifier& operator=(const TShellChangeNotifier&) = delete;
  std::u16string Root;
  uint32_t Filter = 0;
  bool Enabled = false;
  std::function<void(TShellEvent event, const std::u16string& item1, const std::u16string& item2)> OnChange;
  // Watches Root's folder tree on the disk too (inotify, folders at most 32
  // deep), polled every 200 ms by a window timer of the calling thread;
  // what it sees arrives as the shell's events. False when no watch could
  // be made.
  bool WatchDisk();
  // Reads what the disk watch saw so far (the timer calls it).
  void PollDisk();

 private:
  void AddDiskWatch(const std::string& host_folder, const std::u16string& folder, int depth);
  int inotify_ = -1;
  HWND timer_window_ = 0;
  std::map<int, std::u16string> watched_;  // watch descriptor -> folder
};
// The shell tells its watchers of a change (tests and the file routines
// that change folders call it).
void SHChangeNotify(TShellEvent event, std::u16string_view item1, std::u16string_view item2 = u"");

}  // namespace win
