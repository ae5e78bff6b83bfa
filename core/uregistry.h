// Registry access by "key\value" paths (the text after the last backslash
// names the value; a path without a backslash is invalid) through the 8-bit
// registry calls, and the product key's exchange values under HKCU
// "Software\KestrelExtension\corvessa". Shared by the plug-in library and the
// container. Every routine answers false (or an empty text) on failure, never
// throws, and leaves its outputs untouched when it fails.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/win/wintypes.h"

namespace cv {

inline constexpr char kProductKey[] = "Software\\KestrelExtension\\corvessa";
inline constexpr char16_t kProductKeyW[] = u"Software\\KestrelExtension\\corvessa";
inline constexpr char16_t kTempKeyW[] = u"Software\\KestrelExtension\\corvessa\\temp\\p";
inline constexpr char16_t kAddonKeyW[] = u"Software\\KestrelExtension\\corvessa\\ieplugin";

// 1-based position of the last c in text, 0 when absent.
size_t LastCharPos(char c, std::string_view text);

int RegEnumSubKeys(win::HKEY root, std::string_view key, std::vector<std::string>* list);
bool RegWriteValue(win::HKEY root, std::string_view path, win::DWORD type, win::DWORD size,
                   const void* data);
// True only when the value exists with exactly the requested type.
bool RegReadValue(win::HKEY root, std::string_view path, win::DWORD type, std::string* data);
bool RegWriteString(win::HKEY root, std::string_view path, std::string_view text);
bool RegWriteDword(win::HKEY root, std::string_view path, win::DWORD value);
bool RegReadString(win::HKEY root, std::string_view path, std::string* text);
bool RegReadDword(win::HKEY root, std::string_view path, win::DWORD* value);
bool RegPathKeyExists(win::HKEY root, std::string_view path);
bool RegDeleteValuePath(win::HKEY root, std::string_view path);
bool RegDeleteSubKey(win::HKEY root, std::string_view path);
// Removes the key named by path with everything below it, children first.
bool RegDeleteTree(win::HKEY root, std::string_view path);

// Product key values (UTF-16 strings).
void WriteCoreValue(std::u16string_view name, std::u16string_view text);
void WriteTempValue(std::u16string_view name, std::u16string_view text);
// A value of the subkey "ieplugin", read by the companion add-on.
void WriteAddonExchangeValue(std::u16string_view name, std::u16string_view text);
std::u16string ReadTempValue(std::u16string_view name, std::u16string_view default_text);
void DeleteTempValues(std::u16string_view mid);
// The id (decimal) under which a start's values go into "temp\p": the tick
// count given, or the next one whose values are not there yet when a start
// within the same tick has written its own and not been read.
std::u16string NewTempStartId(win::DWORD tick);
// Reads a REG_SZ or REG_EXPAND_SZ as wide text; false when absent or of
// another type.
bool ReadWideValue(win::HKEY root, std::u16string_view key, std::u16string_view name,
                   std::u16string* text, bool* wrong_type = nullptr);
bool WriteWideValue(win::HKEY root, std::u16string_view key, std::u16string_view name,
                    std::u16string_view text);

std::string EncryptExchangeValue(std::u16string_view text);
std::u16string DecryptExchangeValue(std::string_view text);

}  // namespace cv
