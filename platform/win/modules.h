// stand-in: implements what our callers use, no more.
// System modules and the entry points callers look up by name because some
// systems lack them (older versions of the shell and security libraries,
// systems without the accessibility library): only those are listed. Modules
// stay loaded for the life of the process, so a looked-up entry point may be
// kept. Thread-safe. Tests can hide or replace an entry point, as an older
// system would lack it, and count the lookups.
#pragma once

#include <string_view>

#include "platform/win/wintypes.h"

namespace win {

constexpr LONG ERROR_MOD_NOT_FOUND = 126;
constexpr LONG ERROR_PROC_NOT_FOUND = 127;

using HMODULE = uintptr_t;
// Cast to the entry point's own type before calling.
using FARPROC = void (*)();

// "shell32.dll", "advapi32.dll" and "oleacc.dll" (any case, ".dll"
// optional); any other name answers 0 with ERROR_MOD_NOT_FOUND.
HMODULE LoadLibraryW(std::u16string_view name);
// null with ERROR_PROC_NOT_FOUND when the module lacks the entry point (or a
// test hid it), with ERROR_INVALID_HANDLE for an unknown module.
FARPROC GetProcAddress(HMODULE module, std::string_view name);

// For tests: what GetProcAddress answers for an entry point of its module
// from now on (null: it is absent); RestoreEntryPoints undoes every change.
// EntryPointLookups counts the lookups of a name since the process started.
void ReplaceEntryPoint(std::string_view name, FARPROC proc);
void RestoreEntryPoints();
unsigned EntryPointLookups(std::string_view name);

}  // namespace win
