// The container's free shell, window and text routines: wildcard matching of
// addresses, address and text helpers, the message box every dialog uses,
// disabling and re-enabling a process's windows around a dialog, running
// programs, shell folders and Internet shortcut files. Stateless; main thread
// for the window routines, any thread for the rest. Nothing here throws.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/wintypes.h"

namespace cv {

enum TMatchResult {
  MATCH_VALID = 1,
  MATCH_PATTERN_SHORTER = 2,  // text longer than the pattern
  MATCH_END = 3,              // text used up
  MATCH_RANGE = 4,            // set not matched
  MATCH_LITERAL = 5,          // literal not matched
  MATCH_PATTERN = 6,          // malformed pattern
};

// Both texts compared without regard to case. Stars, question marks and
// bracketed sets ("[a-z]", "[!x]", "[^x]"); a star followed by further stars
// or question marks needs at least one character beyond them. Runs in
// O(pattern × text) with a single backtracking point, never exponentially.
TMatchResult MatchPattern(std::u16string_view pattern, std::u16string_view text);
bool WildcardMatch(std::u16string_view pattern, std::u16string_view text);

std::string UrlEncodeAnsi(std::string_view text, bool plus_for_blank);
std::string UrlDecodeAnsi(std::string_view text);
std::u16string HostOfUrl(std::u16string_view address);
std::u16string HostOfUrlOrText(std::u16string_view address);
bool IsWebUrl(std::u16string_view address);
std::u16string ParentUrl(std::u16string_view address);
std::u16string TruncateDisplayText(std::u16string_view text, size_t limit);
bool IsAsciiText(std::string_view text);
void SplitWide(std::u16string_view text, std::vector<std::u16string>* list, char16_t separator);
void SplitAnsi(std::string_view text, std::vector<std::string>* list, char separator);
std::u16string TextBetween(std::u16string_view text, std::u16string_view start_mark,
                           std::u16string_view end_mark);
std::u16string RemoveInvalidFileNameChars(std::u16string_view text);
std::u16string UniqueFileName(std::u16string_view path);
std::u16string ParentFolder(std::u16string_view path);
// Parses one parameter from pos; answers it and moves pos past it.
std::u16string NextParam(std::u16string_view line, size_t* pos);
std::u16string ParamOf(std::u16string_view command_line, int index);
int ParamCountOf(std::u16string_view command_line);
int GetBrowserMajorVersionFromText(std::u16string_view version_text);
uint16_t AppCommandFromLParam(win::LPARAM lparam);

// Yes/No becomes Yes/No/Cancel (so Esc answers Cancel), system-modal is
// dropped, and the focus goes back where it was.
int ShowMessageBox(win::HWND owner, std::u16string_view text, std::u16string_view title,
                   win::UINT flags);
std::vector<win::HWND> DisableProcessWindows(win::HWND window, win::HWND except);
void EnableProcessWindows(win::HWND window, win::HWND except);
win::HWND TopLevelAncestor(win::HWND hwnd);
bool IsShownChain(win::HWND hwnd);
void SetRedraw(win::HWND hwnd, bool suspend, bool repaint);

bool RunProgram(std::u16string_view command_line, bool show);
bool RunProgramAndWait(std::u16string_view command_line, int show, win::DWORD timeout_ms);
void ProcessMessagesFor(win::DWORD ms);
void DeleteFilesInFolder(std::u16string_view folder, std::u16string_view mask);

// Writes "[InternetShortcut]\r\nURL=...\r\nIconIndex=0\r\nIconFile=..." as
// UTF-16 with a byte-order mark; answers true when the file already existed
// (and overwrite was not asked), false otherwise.
bool CreateInternetShortcut(std::u16string_view folder, std::u16string_view subfolder,
                            std::u16string_view name, std::u16string_view address,
                            std::u16string_view icon_file, bool overwrite = false);

}  // namespace cv
