// stand-in: implements what our callers use, no more.
// Wide text is std::u16string (UTF-16 units as Windows keeps them), 8-bit text
// is std::string in the process's ANSI code page (1252 unless a test picks
// another). Conversions never fail: a wide unit the code page lacks becomes
// '?', malformed UTF-8 becomes U+FFFD. Safe from any thread; the code page and
// language switches are meant to be set before threads start.
#pragma once

#include <string>
#include <string_view>

#include "platform/win/wintypes.h"

namespace win {

constexpr UINT CP_ACP = 0;
constexpr UINT CP_UTF8 = 65001;

// The system's ANSI code page: 1252 by default; 65001 (UTF-8) is the only
// other one supported.
UINT GetACP();
void SetACP(UINT code_page);

// The system default language id (1033 by default); tests set 1042 and so on.
LANGID GetSystemDefaultLangID();
void SetSystemDefaultLangID(LANGID id);

std::u16string AnsiToWide(std::string_view text, UINT code_page = CP_ACP);
std::string WideToAnsi(std::u16string_view text, UINT code_page = CP_ACP);
std::u16string Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::u16string_view text);

// Plain ASCII widened unit by unit (for literals and pure-ASCII texts).
std::u16string AsciiToWide(std::string_view text);

// Case mapping as the system does for comparisons: ASCII and Latin-1 letters.
char16_t WideUpperChar(char16_t c);
std::u16string WideUpper(std::u16string_view text);
std::u16string WideLower(std::u16string_view text);
std::string AnsiLower(std::string_view text);
std::string AnsiUpper(std::string_view text);
bool SameTextW(std::u16string_view a, std::u16string_view b);
bool SameTextA(std::string_view a, std::string_view b);

// Trim of blanks and control characters (code up to 32) at both ends.
std::u16string TrimW(std::u16string_view text);
std::string TrimA(std::string_view text);

}  // namespace win
