// File-system functions of the library: current directory, directory chains,
// creating, removing, renaming and copying files. Names may use '\' or '/'.
// The sandbox this library was made for lacks access(), link() and ftime();
// the substitutes here reproduce it (never found, never linked, current times
// of whole seconds), but only ebs_ftime is used: esm_access, esm_createDir and
// esm_rename ask the platform, so existence tests and search paths find files,
// a directory is made under an existing one and renames work.
#ifndef KERNEL_COMMON_SRC_BASIC_FILESYSTEM_H_
#define KERNEL_COMMON_SRC_BASIC_FILESYSTEM_H_

#include "Kernel/common/src/Basic/string.h"
#include "Kernel/common/src/Basic/types.h"

struct ebs_TimeB {
  int64 time;
  uint16 millitm;
  int16 timezone;
  int16 dstflag;
};

// The substitutes for the missing platform calls.
int32 esm_accessSubstitute(const char* pathA, int32 modeA);  // always -1
int32 esm_linkSubstitute(const char* oldPathA, const char* newPathA);  // always -1
int32 ebs_ftime(ebs_TimeB* timeA);

ert_String esm_currentDir();
ert_String& esm_currentDir(ert_String& dirA);
ert_WString& esm_currentDir(ert_WString& dirA);
void esm_createDir(const char* dirA, int32 modeA);
void esm_createDir(const wchar_t* dirA, int32 modeA);
bool esm_access(const char* fileA, int32 modeA);
bool esm_access(const wchar_t* fileA, int32 modeA);
void esm_createFile(const char* fileA);
void esm_createFile(const wchar_t* fileA);
void esm_remove(const char* fileA);
void esm_remove(const wchar_t* fileA);
const char* esm_rename(const char* srcFileA, const char* dstFileA);
const wchar_t* esm_rename(const wchar_t* srcFileA, const wchar_t* dstFileA);
const char* esm_copyFile(const char* srcFileA, const char* dstFileA);
const wchar_t* esm_copyFile(const wchar_t* srcFileA, const wchar_t* dstFileA);
ert_String& esm_normalizePath(ert_String& pathA);

#endif  // KERNEL_COMMON_SRC_BASIC_FILESYSTEM_H_
