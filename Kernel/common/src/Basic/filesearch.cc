#include "Kernel/common/src/Basic/filesearch.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "Kernel/common/src/Basic/filesystem.h"
#include "Kernel/common/src/Basic/object.h"

namespace {

// The search asks the real file system through esm_access: our platform has
// one, so a name is found in the first directory of the path that holds it
// (a sandbox without access() would find none and hand every name back as
// given). Stored models name their parts along ORN_PATH and rely on it.
bool defaultAccess(const char* fileA, int32 modeA) { return esm_access(fileA, modeA); }

ebs_AccessFPtr g_access = defaultAccess;

struct ExtensionRow {
  const char* extension;
  const char* className;
};

const ExtensionRow kExtensions[] = {
    {"bmp", "eim_RGBByteImage"},  {"dcx", "eim_RGBByteImage"}, {"dib", "eim_RGBByteImage"},
    {"eps", "eim_RGBByteImage"},  {"gif", "eim_RGBByteImage"}, {"ico", "eim_RGBByteImage"},
    {"iff", "eim_RGBByteImage"},  {"jpeg", "eim_RGBByteImage"}, {"jpg", "eim_RGBByteImage"},
    {"lst", "ebs_ObjectFList"},   {"pbm", "eim_RGBByteImage"}, {"pcx", "eim_RGBByteImage"},
    {"pct", "eim_RGBByteImage"},  {"pgm", "eim_ByteImage"},    {"pict", "eim_RGBByteImage"},
    {"png", "eim_RGBByteImage"},  {"pnm", "eim_RGBByteImage"}, {"ppm", "eim_RGBByteImage"},
    {"tga", "eim_RGBByteImage"},  {"tif", "eim_RGBByteImage"}, {"tiff", "eim_RGBByteImage"},
    {"wmf", "eim_RGBByteImage"},  {"xbm", "eim_RGBByteImage"}, {"xpm", "eim_RGBByteImage"},
    {"zzz", "ebs_NoClass"},
};

const ExtensionRow kDefaultExtensions[] = {
    {"tif", "eim_Image"},      {"eii", "eim_ImageInfo"}, {"eit", "eit_ImageTrafo"},
    {"eja", "eit_JetArr"},     {"egp", "egp_Graph"},     {"egm", "egm_Match"},
    {"eol", "ebs_ObjList"},    {"eia", "ebs_IntAssoc"},  {"ems", "ems_Comparable"},
};

ert_String converted(const char* nameA) {
  ert_String name(nameA);
  for (int32 i = 0; i < name.length; ++i) {
    if (name.data[i] == '\\') name.data[i] = '/';
  }
  return name;
}

// The search path's directories, each ending in '/'; false when the setting
// does not exist.
bool searchDirs(const char* pathVarA, ert_TmplList<ebs_String>& listA) {
  if (pathVarA == nullptr) return false;
  const char* value = getenv(pathVarA);
  if (value == nullptr) return false;
  ert_String path = converted(value);
  int32 i = 0;
  while (i < path.length) {
    while (i < path.length && (path.data[i] == ' ' || path.data[i] == ';')) ++i;
    int32 start = i;
    while (i < path.length && path.data[i] != ' ' && path.data[i] != ';') ++i;
    if (i > start) {
      ebs_String dir(path.subString(start, i - start));
      if (dir.data[dir.length - 1] != '/') dir += '/';
      listA.append(dir);
    }
  }
  return true;
}

// The first candidate of the path that passes the access test; its directory
// goes to dirA. False when none does or the setting is missing.
bool search(const ert_String& fileA, const char* pathVarA, int32 modeA, ebs_String& candidateA, ebs_String& dirA,
            bool& settingA) {
  ert_TmplList<ebs_String> dirs;
  settingA = searchDirs(pathVarA, dirs);
  ert_TmplListElement<ebs_String>* element = dirs.first;
  for (int32 i = 0; i < dirs.size(); ++i, element = element->next) {
    ebs_String candidate(element->value + fileA);
    if (g_access(candidate.cStr(), modeA)) {
      candidateA = candidate;
      dirA = element->value;
      return true;
    }
  }
  return false;
}

ert_String extensionOf(const char* fileA) {
  ert_String name(fileA);
  const char* dot = strrchr(name.cStr(), '.');
  ert_String extension(dot != nullptr ? dot + 1 : "");
  for (int32 i = 0; i < extension.length; ++i) {
    extension.data[i] = static_cast<char>(tolower(static_cast<unsigned char>(extension.data[i])));
  }
  return extension;
}

const ExtensionRow* findExtension(const ert_String& extensionA) {
  for (const ExtensionRow& row : kExtensions) {
    if (strcmp(row.extension, "zzz") == 0) return &row;
    if (strcmp(row.extension, extensionA.cStr()) == 0) return &row;
  }
  return nullptr;
}

ebs_String directoryOf(const char* nameA) {
  ert_String name(nameA);
  for (int32 i = name.length - 1; i >= 0; --i) {
    char c = name.data[i];
    if (c == ':') return name.subString(0, i + 1);
    if (c == '/' || c == '\\') {
      if (i >= 2 && name.data[i - 1] == ':') return name.subString(0, i + 1);
      return name.subString(0, i);
    }
  }
  return ebs_String();
}

}  // namespace

ebs_AccessFPtr ebs_setAccessTest(ebs_AccessFPtr testA) {
  ebs_AccessFPtr old = g_access;
  g_access = testA != nullptr ? testA : defaultAccess;
  return old;
}

ebs_String ebs_findFile(const char* fileA, const char* pathVarA, int32 modeA, char* foundA) {
  if (foundA != nullptr) *foundA = 0;
  ert_String name(fileA);
  if (esm_isAbsolutePath(name)) return name;
  if (pathVarA == nullptr || getenv(pathVarA) == nullptr) return name;
  ert_String file = converted(fileA);
  ebs_String candidate, dir;
  bool setting = false;
  if (search(file, pathVarA, modeA, candidate, dir, setting)) {
    if (foundA != nullptr) *foundA = 1;
    return candidate;
  }
  return file;
}

ebs_String ebs_findDir(const char* fileA, const char* pathVarA, int32 modeA, char* foundA) {
  if (foundA != nullptr) *foundA = 0;
  ert_String name(fileA);
  if (esm_isAbsolutePath(name)) return ebs_String();
  ert_String file = converted(fileA);
  ebs_String candidate, dir;
  bool setting = false;
  if (search(file, pathVarA, modeA, candidate, dir, setting)) {
    if (foundA != nullptr) *foundA = 1;
    return dir;
  }
  return ebs_String();
}

bool ebs_fileAccess(const char* fileA, const char* pathVarA, int32 modeA) {
  ert_String file = converted(fileA);
  if (pathVarA == nullptr) return g_access(file.cStr(), modeA);
  ebs_String resolved(file);
  if (!esm_isAbsolutePath(ert_String(fileA))) {
    ebs_String candidate, dir;
    bool setting = false;
    if (search(file, pathVarA, modeA, candidate, dir, setting)) resolved = candidate;
  }
  return g_access(resolved.cStr(), modeA);
}

const char* ebs_firstAccessible(const char* fileA, const char* altFileA, const char* pathVarA, int32 modeA) {
  if (ebs_fileAccess(fileA, pathVarA, modeA)) return fileA;
  if (ebs_fileAccess(altFileA, pathVarA, modeA)) return altFileA;
  return nullptr;
}

bool ebs_inSearchPath(const char* dirA, const char* pathVarA) {
  ebs_String dir(converted(dirA));
  if (dir.length == 0) return true;
  if (dir.data[dir.length - 1] != '/') dir += '/';
  ert_TmplList<ebs_String> dirs;
  if (!searchDirs(pathVarA, dirs)) return false;
  ert_TmplListElement<ebs_String>* element = dirs.first;
  for (int32 i = 0; i < dirs.size(); ++i, element = element->next) {
    if (element->value == dir) return true;
  }
  return false;
}

void ebs_searchPath(const char* pathVarA, ert_TmplList<ebs_String>& listA) {
  listA.clear();
  searchDirs(pathVarA, listA);
}

ebs_String ebs_relativePath(const char* pathA, const char* pathVarA, char* foundA) {
  if (foundA != nullptr) *foundA = 0;
  ebs_String path(converted(pathA));
  // The setting is split once and each leading part compared in place:
  // copying the part and splitting the setting again for every '/' made a
  // long name take time quadratic in its length.
  ert_TmplList<ebs_String> dirs;
  if (!searchDirs(pathVarA, dirs)) return path;
  for (int32 i = path.length - 2; i >= 1; --i) {
    if (path.data[i] != '/') continue;
    // The part before this '/' with its trailing '/', as the path lists it.
    const int32 length = path.data[i - 1] == '/' ? i : i + 1;
    ert_TmplListElement<ebs_String>* element = dirs.first;
    for (int32 k = 0; k < dirs.size(); ++k, element = element->next) {
      if (element->value.length == length && memcmp(element->value.data, path.data, length) == 0) {
        if (foundA != nullptr) *foundA = 1;
        return path.subString(i + 1, path.length);
      }
    }
  }
  return path;
}

const char* ebs_renameInPath(const char* srcFileA, const char* dstFileA, const char* pathVarA) {
  if (!ebs_fileAccess(srcFileA, pathVarA, 4)) return nullptr;
  if (pathVarA == nullptr) return ebs_rename(srcFileA, dstFileA);
  ebs_String dir = ebs_findDir(srcFileA, pathVarA, 6, nullptr);
  ebs_String source(dir + ert_String(srcFileA));
  ebs_String destination(dir + ert_String(dstFileA));
  if (directoryOf(source.cStr()) != directoryOf(destination.cStr())) destination = dstFileA;
  return esm_rename(source.cStr(), destination.cStr()) != nullptr ? dstFileA : nullptr;
}

ebs_String ebs_defaultExtension(const ebs_ClassId& classIdA) {
  for (const ExtensionRow& row : kDefaultExtensions) {
    ebs_ClassId reference(row.className);
    if (classIdA.isA(reference)) return ebs_String(row.extension);
  }
  throw ert_Error("ebs_String ebs_defaultExtension( const ebs_ClassId& classIdA ): no default extension defined for classIdA %s.",
                  classIdA.name != nullptr ? classIdA.name : "");
}

const char* ebs_defaultClass(const char* extensionA) {
  ert_String extension(extensionA);
  for (int32 i = 0; i < extension.length; ++i) {
    extension.data[i] = static_cast<char>(tolower(static_cast<unsigned char>(extension.data[i])));
  }
  const ExtensionRow* row = findExtension(extension);
  return row != nullptr ? row->className : "ebs_NoClass";
}

bool ebs_isImageFile(const char* fileA) {
  const ExtensionRow* row = findExtension(extensionOf(fileA));
  if (row == nullptr || strcmp(row->extension, "zzz") == 0) return false;
  return strcmp(row->className, "eim_RGBByteImage") == 0 || strcmp(row->className, "eim_ByteImage") == 0;
}

bool ebs_isNativeImageFile(const char* fileA) {
  ert_String extension = extensionOf(fileA);
  if (extension.length == 0) return false;
  const char* natives[] = {"eim", "tif", "tiff", "bmp"};
  for (const char* native : natives) {
    if (strcmp(extension.cStr(), native) == 0) return true;
  }
  return false;
}

void ebs_createDir(const char*) {
  throw ert_Error("void ebs_createDir( const char* dirA ): function deprecated, use esm_createDir() instead");
}

const char* ebs_rename(const char* srcFileA, const char* dstFileA) {
  ert_warning("const char* ebs_rename( const char* srcFileA, const char* dstFileA ): function deprecated, use esm_rename() instead");
  return esm_rename(srcFileA, dstFileA);
}

bool ebs_localPath(const char* pathA) {
  ert_warning(
      "bool ebs_localPath( const char* pathA ): deprecated function, use ert_String::absolutePath(), if you need a "
      "true path property check, or ebs_explicitLocalPath() in ObjectPtr, if you need the original implementation, "
      "checking for a './'");
  return !esm_isAbsolutePath(pathA != nullptr ? pathA : "");
}
