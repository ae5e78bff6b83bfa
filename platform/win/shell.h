// stand-in: implements what our callers use, no more.
// Shell services: file version information, starting programs through a
// shell verb, and shell link (.lnk) files. Files here are no Windows images,
// so a file's version information is read from a text file beside it,
// "<file>.version": a first line with the four fixed version numbers
// ("8.0.6001.18702"), then "Name=Value" lines of its string table (first
// translation). Shell links are kept in a text form of our own that the
// loader reads back. Thread-safe; failures answer false.
#pragma once

#include <map>
#include <string>
#include <string_view>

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

}  // namespace win
