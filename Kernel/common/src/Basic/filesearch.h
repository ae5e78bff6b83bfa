// Data files along a search path (the environment setting named by pathVarA,
// usually ORN_PATH: directories separated by blanks or semicolons, read at
// every call) and the mapping between file extensions and classes. Existence
// is decided by esm_access (the platform's access test); a name found nowhere
// comes back as given (with '\' turned into '/' when the setting exists).
#ifndef KERNEL_COMMON_SRC_BASIC_FILESEARCH_H_
#define KERNEL_COMMON_SRC_BASIC_FILESEARCH_H_

#include "Kernel/common/src/Basic/classid.h"
#include "Kernel/common/src/Basic/string.h"
#include "Kernel/common/src/Basic/tmpllist.h"

ebs_String ebs_findFile(const char* fileA, const char* pathVarA, int32 modeA, char* foundA);
ebs_String ebs_findDir(const char* fileA, const char* pathVarA, int32 modeA, char* foundA);
bool ebs_fileAccess(const char* fileA, const char* pathVarA, int32 modeA);
const char* ebs_firstAccessible(const char* fileA, const char* altFileA, const char* pathVarA, int32 modeA);
bool ebs_inSearchPath(const char* dirA, const char* pathVarA);
// The directories fill the caller's list (emptied first) rather than coming
// back by value: the list owns its elements and is not copyable.
void ebs_searchPath(const char* pathVarA, ert_TmplList<ebs_String>& listA);
ebs_String ebs_relativePath(const char* pathA, const char* pathVarA, char* foundA);
const char* ebs_renameInPath(const char* srcFileA, const char* dstFileA, const char* pathVarA);

ebs_String ebs_defaultExtension(const ebs_ClassId& classIdA);
const char* ebs_defaultClass(const char* extensionA);
bool ebs_isImageFile(const char* fileA);
bool ebs_isNativeImageFile(const char* fileA);

void ebs_createDir(const char* dirA);
const char* ebs_rename(const char* srcFileA, const char* dstFileA);
bool ebs_localPath(const char* pathA);

// The access test the searches use; tests may replace it to see the search
// find a file (null restores esm_access).
typedef bool (*ebs_AccessFPtr)(const char* fileA, int32 modeA);
ebs_AccessFPtr ebs_setAccessTest(ebs_AccessFPtr testA);

#endif  // KERNEL_COMMON_SRC_BASIC_FILESEARCH_H_
