// stand-in: implements what our callers use, no more.
// The registry: keys holding typed values (REG_SZ and REG_EXPAND_SZ kept as
// UTF-16 with their terminating zero, REG_DWORD, REG_BINARY) and subkeys,
// both enumerated in insertion order, names compared without regard to case.
// HKEY_CLASSES_ROOT is the merged view of HKCU\Software\Classes over
// HKLM\Software\Classes. The W calls take wide names; the A calls convert
// names and string data through the ANSI code page. Backends: in memory
// (the default) or a file shared by processes, locked for every call and
// replaced atomically, chosen by UseFileRegistry or by the environment
// variable PF_WIN_REGISTRY. All calls are thread-safe and answer an error
// code; a handle whose key has been deleted answers ERROR_KEY_DELETED.
#pragma once

#include <string>
#include <string_view>

#include "platform/win/wintypes.h"

namespace win {

// Start over with an empty in-memory registry.
void UseMemoryRegistry();
// Keep the registry in the file at path (created on first write); every
// process that names the same file sees the same registry.
void UseFileRegistry(const std::string& path);

constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

LONG RegCreateKeyExW(HKEY root, std::u16string_view sub_key, DWORD access,
                     HKEY* result, DWORD* disposition = nullptr);
LONG RegOpenKeyExW(HKEY root, std::u16string_view sub_key, DWORD access, HKEY* result);
LONG RegCloseKey(HKEY key);
LONG RegSetValueExW(HKEY key, std::u16string_view name, DWORD type, const BYTE* data,
                    DWORD size);
// As the system call: data may be null to ask the size; a buffer too small
// answers ERROR_MORE_DATA with the size needed.
LONG RegQueryValueExW(HKEY key, std::u16string_view name, DWORD* type, BYTE* data,
                      DWORD* size);
LONG RegDeleteValueW(HKEY key, std::u16string_view name);
// Deletes a subkey that has no subkeys of its own.
LONG RegDeleteKeyW(HKEY key, std::u16string_view sub_key);
LONG RegEnumKeyExW(HKEY key, DWORD index, std::u16string* name);
LONG RegEnumValueW(HKEY key, DWORD index, std::u16string* name, DWORD* type);
LONG RegQueryInfoKeyW(HKEY key, DWORD* sub_keys, DWORD* values);

LONG RegCreateKeyExA(HKEY root, std::string_view sub_key, DWORD access, HKEY* result,
                     DWORD* disposition = nullptr);
LONG RegOpenKeyExA(HKEY root, std::string_view sub_key, DWORD access, HKEY* result);
// REG_SZ and REG_EXPAND_SZ data are ANSI text, converted to UTF-16 for keeping.
LONG RegSetValueExA(HKEY key, std::string_view name, DWORD type, const BYTE* data,
                    DWORD size);
// REG_SZ and REG_EXPAND_SZ data come back as ANSI text with a terminating zero.
LONG RegQueryValueExA(HKEY key, std::string_view name, DWORD* type, BYTE* data,
                      DWORD* size);
LONG RegDeleteValueA(HKEY key, std::string_view name);
LONG RegDeleteKeyA(HKEY key, std::string_view sub_key);
LONG RegEnumKeyExA(HKEY key, DWORD index, std::string* name);

}  // namespace win
