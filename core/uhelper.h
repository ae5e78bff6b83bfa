// The container's free shell, window and text routines: wildcard matching of
// addresses, address and text helpers, the message box every dialog uses,
// disabling and re-enabling a process's windows around a dialog, running
// programs, shell folders and Internet shortcut files. Stateless; main thread
// for the window routines, any thread for the rest. Nothing here throws.
#pragma once

#include <cstdint>
#include <stdexcept>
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
// The match of a pattern that starts at a star: the stars and question
// marks there are passed over (each question mark takes a character); with
// the text then used up the answer is "text used up" (even for a last star,
// which MatchPattern itself answers as valid), with the pattern used up it
// is valid, else the rest is tried at every remaining text position.
TMatchResult MatchAfterStar(std::u16string_view pattern, std::u16string_view text);
bool WildcardMatch(std::u16string_view pattern, std::u16string_view text);

std::string UrlDecodeAnsi(std::string_view text);
std::u16string HostOfUrl(std::u16string_view address);
std::u16string HostOfUrlOrText(std::u16string_view address);
bool IsWebUrl(std::u16string_view address);
std::u16string ParentUrl(std::u16string_view address);
std::u16string TruncateDisplayText(std::u16string_view text, size_t limit);
bool IsAsciiText(std::string_view text);
// Append the parts between separators, each as given; an empty part counts
// but at the very end, and an empty text gives none.
void SplitWide(std::u16string_view text, std::vector<std::u16string>* list, char16_t separator);
void SplitAnsi(std::string_view text, std::vector<std::string>* list, char separator);
std::u16string TextBetween(std::u16string_view text, std::u16string_view start_mark,
                           std::u16string_view end_mark);
std::u16string RemoveInvalidFileNameChars(std::u16string_view text);
std::u16string UniqueFileName(std::u16string_view path);
// The folder holding path (one trailing "\" ignored), always ending in "\":
// a drive's top stays itself ("C:\" and "C:x" give "C:\"), and a name with
// no folder part gives "\".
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

// A shortcut file that could not be written; the message names the file.
class EShortcutWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes "[InternetShortcut]\r\nURL=...\r\nIconIndex=0\r\nIconFile=..." as
// UTF-16 with a byte-order mark; answers true when the file already existed
// (and overwrite was not asked), false otherwise; raises EShortcutWriteError
// when the file cannot be written.
bool CreateInternetShortcut(std::u16string_view folder, std::u16string_view subfolder,
                            std::u16string_view name, std::u16string_view address,
                            std::u16string_view icon_file, bool overwrite = false);

}  // namespace cv

namespace cv {

// Centres the form over the window, then moves it inside the work area
// (left and top edges first, then right and bottom).
void CenterOverWindow(win::HWND window, win::HWND form);
// The window under the mouse cursor, or its child at that point; 0 when the
// cursor position cannot be read.
win::HWND WindowUnderCursor();
// Posts a keystroke with only the shift-state keys down (bit 0 Shift, 1 Alt,
// 2 Ctrl, 3-5 mouse buttons); nothing when the window does not exist.
void PostKeyStroke(win::HWND hwnd, win::WORD key, win::BYTE shift_state, bool extended);
int GetBrowserMajorVersion();
// On the old systems (index 0 to 7) without force: a plain start; otherwise
// through the shell's "runas" verb, optionally waiting (time-out 0: none)
// while serving window messages.
bool RunProgramElevated(win::HWND owner, std::u16string_view program,
                        std::u16string_view parameters, win::DWORD timeout_ms, bool force,
                        bool wait);
bool PumpOneMessage();
bool DeletePathSilently(std::u16string_view path);
std::u16string GetModulePath();
std::u16string GetExeFileName();
void CreateDesktopShortcut(std::u16string_view icon_file, std::u16string_view name,
                           std::u16string_view target, std::u16string_view arguments,
                           bool replace);
// True (nothing written) when the link exists and overwrite is not asked. This
// writer and CreateDesktopShortcut raise EShortcutWriteError when the link
// cannot be written.
bool CreateShortcutIfMissing(std::u16string_view folder, std::u16string_view name,
                             std::u16string_view target, bool overwrite = false);

}  // namespace cv
