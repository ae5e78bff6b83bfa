#include "Kernel/common/src/Basic/filesystem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "Kernel/common/src/Basic/fstream.h"
#include "Kernel/common/src/Basic/streamerror.h"
#include "Kernel/common/src/Basic/tmpllist.h"
#include "Kernel/common/src/Basic/widename_internal.h"

namespace {

ert_String converted(const char* nameA) {
  ert_String name(nameA);
  for (int32 i = 0; i < name.length; ++i) {
    if (name.data[i] == '\\') name.data[i] = '/';
  }
  return name;
}

ert_String narrow(const wchar_t* nameA) {
  ert_WString wide(nameA);
  ert_String name;
  ert_convert(wide, name, 0);
  return name;
}

}  // namespace

// A wide name the C locale cannot narrow converts to the empty name (after
// the conversion's warning); handed on as that, esm_createDir(L"d\u00e9/sub")
// returned as done with no folder made and esm_copyFile of two such names
// returned the destination as copied with nothing copied. Such a name is
// refused with the char form's error, which shows it with a '?' for each
// character that does not narrow.
bool esm_narrowed(const wchar_t* nameA, ert_String& nameOutA) {
  nameOutA = narrow(nameA);
  return nameOutA.length > 0 || nameA == nullptr || nameA[0] == 0;
}

ert_String esm_shown(const wchar_t* nameA) {
  ert_String text;
  for (const wchar_t* p = nameA; p != nullptr && *p != 0; ++p) {
    char bytes[MB_LEN_MAX];
    int n = wctomb(bytes, *p);
    if (n > 0) {
      text.append(bytes, n);
    } else {
      text += '?';
    }
  }
  return text;
}

int32 esm_accessSubstitute(const char*, int32) { return -1; }

int32 esm_linkSubstitute(const char*, const char*) { return -1; }

int32 ebs_ftime(ebs_TimeB* timeA) {
  timeA->time = static_cast<int64>(::time(nullptr));
  timeA->millitm = 0;
  timeA->timezone = 0;
  timeA->dstflag = 0;
  return 0;
}

ert_String esm_currentDir() {
  ert_TmplArr<char> buf;
  buf.size(32);
  for (;;) {
    if (getcwd(buf.data, static_cast<size_t>(buf.size())) != nullptr) break;
    if (errno == ERANGE && buf.size() < (1 << 24)) {
      buf.size(buf.size() * 2);
      errno = 0;
      continue;
    }
    ert_warning("ert_String esm_currentDir(): cannot determine current directory");
    buf.data[0] = 0;
    break;
  }
  return ert_String(buf.data);
}

ert_String& esm_currentDir(ert_String& dirA) {
  dirA = esm_currentDir();
  return dirA;
}

ert_WString& esm_currentDir(ert_WString& dirA) {
  ert_convert(esm_currentDir(), dirA, 0);
  return dirA;
}

void esm_createDir(const char* dirA, int32 modeA) {
  if (dirA == nullptr) return;
  ert_String path = converted(dirA);
  if (path.length == 0) return;
  while (path.length > 0 && path.data[path.length - 1] == '/') path = path.subString(0, path.length - 1);
  if (path.length == 0 || path == ert_String(".")) return;
  // Every level is a prefix of the path, kept as its length and handed to
  // the platform with the path cut there for the call. A copy of each level
  // took memory and time in the square of the path's length: a path of
  // 50,000 one-letter levels took 5 GB and half a minute before mkdir
  // refused it.
  auto atLevel = [&path](int32 lengthA, auto callA) {
    char held = path.data[lengthA];
    path.data[lengthA] = 0;
    int result = callA(path.data);
    path.data[lengthA] = held;
    return result;
  };
  ert_TmplList<int32> levels;
  // The platform's own existence test: the walk stops at the first level that
  // exists, so a directory is made under an existing one (the never-found
  // substitute would list that level too and make mkdir fail on it).
  int32 length = path.length;
  while (length > 0 && atLevel(length, [](const char* levelA) { return access(levelA, 0); }) != 0) {
    levels.append(length);
    int32 parent = esm_directoryLength(path.data, length);
    // A drive root is its own parent: the walk ends there.
    if (parent == length) break;
    length = parent;
  }
  for (int32 i = levels.size() - 1; i >= 0; --i) {
    levels.moveTo(i);
    int32 level = levels.current->value;
    // A level that names a folder made just before it ("a/" after "a" in
    // a//b, "a/." or "a/.." in a/./b) exists by the time mkdir asks: that is
    // no failure. Taken as one, a//b raised and b was never made.
    auto make = [modeA](const char* levelA) {
      if (mkdir(levelA, static_cast<mode_t>(modeA)) == 0) return 0;
      struct stat status;
      return errno == EEXIST && stat(levelA, &status) == 0 && S_ISDIR(status.st_mode) ? 0 : -1;
    };
    if (atLevel(level, make) != 0) {
      throw ert_Error("esm_createDir( const char* dirA ): could not create directory '%s'",
                      path.subString(0, level).cStr());
    }
  }
}

void esm_createDir(const wchar_t* dirA, int32 modeA) {
  if (dirA == nullptr) return;
  ert_String name;
  if (!esm_narrowed(dirA, name)) {
    throw ert_Error("esm_createDir( const char* dirA ): could not create directory '%s'", esm_shown(dirA).cStr());
  }
  esm_createDir(name.cStr(), modeA);
}

// The platform's own test: search paths and existence checks find files.
bool esm_access(const char* fileA, int32 modeA) { return access(converted(fileA).cStr(), modeA) == 0; }

bool esm_access(const wchar_t* fileA, int32 modeA) { return esm_access(narrow(fileA).cStr(), modeA); }

void esm_createFile(const char* fileA) {
  esm_OutFStream out;
  out.open(ert_String(fileA), esm_IO_OLD_BINARY1, true);
  out.close();
}

void esm_createFile(const wchar_t* fileA) {
  ert_String name;
  if (!esm_narrowed(fileA, name)) {
    throw esm_Error("%s: could not open file '%s'", "void esm_OutFStream::open( const char* fileA, esm_IOType ioTypeA )",
                    esm_shown(fileA).cStr());
  }
  esm_createFile(name.cStr());
}

void esm_remove(const char* fileA) { ::remove(converted(fileA).cStr()); }

void esm_remove(const wchar_t* fileA) { esm_remove(narrow(fileA).cStr()); }

const char* esm_rename(const char* srcFileA, const char* dstFileA) {
  ert_String src = converted(srcFileA);
  ert_String dst = converted(dstFileA);
  // The platform's rename: the sandbox's link() substitute would make every
  // rename fail, which no caller wants.
  return ::rename(src.cStr(), dst.cStr()) == 0 ? dstFileA : nullptr;
}

const wchar_t* esm_rename(const wchar_t* srcFileA, const wchar_t* dstFileA) {
  return esm_rename(narrow(srcFileA).cStr(), narrow(dstFileA).cStr()) != nullptr ? dstFileA : nullptr;
}

const char* esm_copyFile(const char* srcFileA, const char* dstFileA) {
  ert_String src(srcFileA);
  ert_String dst(dstFileA);
  src.normalizePath();
  dst.normalizePath();
  // Two names of one file (a hard or symbolic link, a mount seen twice):
  // truncating the destination would destroy the source. The names as the
  // streams open them decide: a "..", cut away with the folder before it,
  // leads elsewhere when that folder is a link (l/../f with l a link into
  // another folder names another file than f), and such a copy was reported
  // done with nothing copied.
  struct stat srcStat, dstStat;
  bool bothThere = stat(converted(srcFileA).cStr(), &srcStat) == 0 && stat(converted(dstFileA).cStr(), &dstStat) == 0;
  bool oneFile = bothThere && srcStat.st_dev == dstStat.st_dev && srcStat.st_ino == dstStat.st_ino;
  if (oneFile || (src == dst && !bothThere)) return dstFileA;
  esm_InFStream in;
  in.open(ert_String(srcFileA), esm_IO_OLD_BINARY1);
  if (!in.open()) return nullptr;
  esm_OutFStream out;
  out.openToSave(ert_String(dstFileA), esm_IO_OLD_BINARY1);
  if (!out.open()) return nullptr;
  uint8 block[16384];
  while (!in.eof()) {
    int64 n = in._read(block, sizeof(block));
    if (n <= 0) break;
    out._write(block, n);
  }
  out.close();
  in.close();
  return dstFileA;
}

const wchar_t* esm_copyFile(const wchar_t* srcFileA, const wchar_t* dstFileA) {
  ert_String src, dst;
  if (!esm_narrowed(srcFileA, src)) {
    throw esm_Error("%s: could not open file '%s'", "void esm_InFStream::open( const ert_String& fileA, esm_IOType ioTypeA )",
                    esm_shown(srcFileA).cStr());
  }
  if (!esm_narrowed(dstFileA, dst)) {
    throw esm_Error("%s: could not open file '%s'", "void esm_OutFStream::open( const char* fileA, esm_IOType ioTypeA )",
                    esm_shown(dstFileA).cStr());
  }
  return esm_copyFile(src.cStr(), dst.cStr()) != nullptr ? dstFileA : nullptr;
}

ert_String& esm_normalizePath(ert_String& pathA) { return pathA.normalizePath(); }
