// Text, channel-escaping, folder, shell and system-browser window routines
// shared by the plug-in library and the container. Stateless; none throws
// except GetSpecialFolder, which raises EShellError as its callers expect.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/kernel.h"
#include "platform/win/com.h"
#include "platform/win/wintypes.h"

namespace cv {

struct EShellError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Channel escaping: every UTF-16 unit outside [-._0-9A-Za-z] becomes "%XX"
// (below 128) or "%uXXXX"; a blank becomes "+" when space_as_plus, else "%20".
std::string UrlEscape(std::u16string_view text, bool space_as_plus);
// "%uXXXX" first (the rest widened through the ANSI code page), then "%XX";
// invalid hex gives the character 0; "+" stays. With trim, blanks and control
// characters are removed at both ends. An escape cut off at the end of the
// text leaves the whole input widened unchanged.
std::u16string UrlUnescape(std::string_view text, bool trim);
std::u16string UnescapeUnicodeSequences(std::string_view text, bool* ok = nullptr);
std::u16string UnescapePercent(std::u16string_view text, bool* ok = nullptr);

// Hex text with an optional trailing "H", letters in either case; 0 when a
// character is no hex digit.
int64_t HexToInt64(std::string_view text);

// The line after the first line equal to word (ignoring case), or empty.
std::u16string ValueAfterLine(const std::vector<std::u16string>& list, std::u16string_view word);
// The command-line argument after the first one equal to the switch
// (ignoring case), or empty.
std::u16string GetSwitchValue(std::u16string_view switch_name);

std::u16string GetModuleFolder();
std::u16string GetSpecialFolder(int csidl);
std::u16string GetSpecialFolderPath(int csidl);
std::u16string GetSystemFolder();
// "a.b.c.d" from the file's fixed version information, empty when it has
// none; the browser control's "FileVersion" text (ieframe.dll, else
// shdocvw.dll, in the system folder), empty on any failure.
std::u16string GetFileVersionText(std::u16string_view file);
std::u16string GetBrowserControlVersionText();
// Every byte outside [-._0-9A-Za-z] as "%XX"; a blank as "+" when asked,
// else "%20".
std::string UrlEncodeAnsi(std::string_view text, bool plus_for_blank);
// The companion add-on Lintaro, from its class's InprocServer32 library:
// empty when it is there at version 1.0.0.0 or later, else the text telling
// the user what to do (option_caption names the option to untick).
std::u16string CheckCompanionAddon(std::u16string_view option_caption);
std::u16string ReadInternetShortcutUrl(std::u16string_view file);
std::u16string ShellExecuteErrorText(int code);

// Fills info (size field 156) through GetVersionEx, trying twice; after two
// failures the size field is 0 and the answer false.
bool GetOSVersionInfo(win::OSVERSIONINFOEXA* info);
// -1 when the version cannot be read or is not one of the table's.
int GetOSVersionIndex();

bool IsIEFrameWindow(win::HWND hwnd);
win::HWND FindIEFrameProc();
win::HWND FindIEServerWindow(win::HWND hwnd);
bool BringWindowToFront(win::HWND hwnd, bool restore);

// The system browser through automation: the browser object of a content
// window ("Internet Explorer_Server") by WM_HTML_GETOBJECT (S_OK without a
// browser where the accessibility library's ObjectFromLresult is missing,
// looked up at every call); navigating the first system-browser frame
// (answers it, or 0 when there is none or it failed); a new
// "InternetExplorer.Application" window. IWebBrowser2's DISPIDs.
constexpr win::DISPID kDispNavigate2 = 500;
constexpr win::DISPID kDispVisible = 402;
constexpr win::DISPID kDispHwnd = -515;
win::HRESULT GetWebBrowserFromWindow(win::HWND content, win::DispatchPtr* browser);
win::HWND NavigateExistingIEWindow(std::u16string_view url, bool is_shortcut_file,
                                   bool bring_forward);
void OpenInNewIEWindow(std::u16string_view url);

// Repaints a windowed control and, depth first, every windowed child of it.
void RepaintControlTree(win::HWND control);
// A dialog's answer to WM_REPAINT_CONTROLS.
void RepaintForm(win::HWND form);

// Our own placeholder substitution for texts that may come from a
// translation: each "%s" or "%d" takes the next argument in order, "%%" is a
// percent sign, anything else stays as it is; missing arguments give empty
// text. Such texts are never handed to a printf-style formatter.
std::u16string FormatText(std::u16string_view text, const std::vector<std::u16string>& args);

// Text of a file made by the container: UTF-16 LE with a byte-order mark;
// reading also understands UTF-16 BE and UTF-8 marks and takes a file
// without one as ANSI text.
std::u16string DecodeTextFile(std::string_view bytes);
std::string EncodeTextFile(std::u16string_view text);
std::vector<std::u16string> SplitLines(std::u16string_view text);

}  // namespace cv
