#include "Kernel/common/src/Basic/fstream.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <climits>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "Kernel/common/src/Basic/seektarget.h"
#include "Kernel/common/src/Basic/streamerror.h"
#include "Kernel/common/src/Basic/widename_internal.h"

namespace {

ert_String forwardSlashes(const ert_String& nameA) {
  ert_String copy(nameA);
  for (int32 i = 0; i < copy.length; ++i) {
    if (copy.data[i] == '\\') copy.data[i] = '/';
  }
  return copy;
}

// whyA, where not null, is what could not be done beyond the open itself:
// the plain error then gives it with the system's reason.
[[noreturn]] void raiseOpenError(int errorA, const char* signatureA, const char* fileA, const char* accessTextA,
                                 const char* missingTextA, const char* whyA = nullptr) {
  switch (errorA) {
    case EACCES:
      throw esm_AccessError("%s: (File '%s') %s", signatureA, fileA, accessTextA);
    case EMFILE:
      throw esm_HandleError("%s: (File '%s') No more file handles available (too many open files)", signatureA, fileA);
    case ENOENT:
      throw esm_NotFoundError("%s: (File '%s') %s", signatureA, fileA, missingTextA);
    default:
      if (whyA != nullptr) {
        throw esm_Error("%s: could not open file '%s': %s: %s", signatureA, fileA, whyA, strerror(errorA));
      }
      throw esm_Error("%s: could not open file '%s'", signatureA, fileA);
  }
}

int64 seekTo(int32 fdA, int64 offsetA, int whenceA) { return static_cast<int64>(lseek(fdA, offsetA, whenceA)); }

// Closes a descriptor; 0, or the error the platform reports only here (a
// network or quota file system may hold back EIO, ENOSPC or EDQUOT until the
// close). On Linux the descriptor is gone after EINTR, and nothing was lost.
int closeDescriptor(int fdA) {
  if (::close(fdA) == 0 || errno == EINTR) return 0;
  return errno;
}

// Whether the file at nameA, open on heldA (a regular file, statusA), is
// replaced by a new file beside it: answers in targetA the name the rename
// replaces. A symbolic link stays and its file is replaced, but only a link
// that names a regular file directly: /dev/stdout, /dev/fd/N, /proc/self/fd/N
// and a link to one of them stand for a descriptor, whose file (standard
// output appended to a file) is written in place through the link, as is a
// chain of links. The name must still lead to the file the kernel opened.
bool replaceable(const ert_String& nameA, const struct stat& statusA, ert_String& targetA) {
  struct stat link;
  if (lstat(nameA.cStr(), &link) != 0) return false;
  targetA = nameA;
  if (S_ISLNK(link.st_mode)) {
    if (strncmp(nameA.cStr(), "/dev/", 5) == 0 || strncmp(nameA.cStr(), "/proc/", 6) == 0) return false;
    char hop[PATH_MAX];
    ssize_t n = readlink(nameA.cStr(), hop, sizeof(hop) - 1);
    if (n <= 0) return false;
    hop[n] = 0;
    if (hop[0] == '/') {
      targetA = hop;
    } else {
      int32 slash = nameA.length - 1;
      while (slash >= 0 && nameA.data[slash] != '/') --slash;
      targetA = nameA.subString(0, slash + 1);
      targetA += hop;
    }
    if (lstat(targetA.cStr(), &link) != 0 || !S_ISREG(link.st_mode)) return false;
  } else if (!S_ISREG(link.st_mode)) {
    return false;
  }
  return link.st_dev == statusA.st_dev && link.st_ino == statusA.st_ino;
}

// The descriptor that nameA stands for: /dev/fd/N, /proc/self/fd/N,
// /proc/thread-self/fd/N, /proc/<this process>/fd/N, or a name whose links
// lead to one of them (/dev/stdout, a user's link to it); -1 for any other.
int descriptorNamed(const ert_String& nameA) {
  ert_String at(nameA);
  char own[32];
  snprintf(own, sizeof(own), "/proc/%d/fd/", static_cast<int>(getpid()));
  const char* const prefixes[] = {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/", own};
  for (int hops = 0; hops < 40; ++hops) {
    for (const char* prefix : prefixes) {
      size_t length = strlen(prefix);
      if (strncmp(at.cStr(), prefix, length) != 0) continue;
      const char* digits = at.cStr() + length;
      char* end = nullptr;
      long fd = strtol(digits, &end, 10);
      if (end != digits && *end == 0 && digits[0] >= '0' && digits[0] <= '9' && fd <= INT_MAX) {
        return static_cast<int>(fd);
      }
    }
    struct stat link;
    if (lstat(at.cStr(), &link) != 0 || !S_ISLNK(link.st_mode)) return -1;
    char hop[PATH_MAX];
    ssize_t n = readlink(at.cStr(), hop, sizeof(hop) - 1);
    if (n <= 0) return -1;
    hop[n] = 0;
    if (hop[0] == '/') {
      at = hop;
    } else {
      int32 slash = at.length - 1;
      while (slash >= 0 && at.data[slash] != '/') --slash;
      at = at.subString(0, slash + 1);
      at += hop;
    }
  }
  return -1;
}

// Whether nameA stands for a descriptor open to append to the file open on
// heldA (standard output appended to a file: `>> app.txt`).
bool appendsThroughDescriptor(const ert_String& nameA, const struct stat& statusA) {
  int fd = descriptorNamed(nameA);
  if (fd < 0) return false;
  int flags = fcntl(fd, F_GETFL);
  struct stat open;
  return flags != -1 && (flags & O_APPEND) != 0 && fstat(fd, &open) == 0 && open.st_dev == statusA.st_dev &&
         open.st_ino == statusA.st_ino;
}

bool namesOpenFile(int fdA, const char* nameA) {
  struct stat open, named;
  return fstat(fdA, &open) == 0 && lstat(nameA, &named) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

// A save's new file at nameA that no live save holds (each holds a lock on
// its own until it is renamed) was left by a save that was killed: removed,
// true. A name that vanished meanwhile is true as well.
bool removeStale(const char* nameA) {
  int fd = ::open(nameA, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd == -1) return errno == ENOENT;
  struct stat status;
  bool stale = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
               namesOpenFile(fd, nameA) && ::unlink(nameA) == 0;
  ::close(fd);
  return stale;
}

// A new file beside targetA, locked, with its name in tempA; -1 where the
// folder takes none. The names are ".<name>.saving0" to ".<name>.saving7":
// one that a killed save left is removed and taken again, and those after
// the one taken are removed as well; past eight live saves of one name, a
// name with a random suffix is made.
// ".<name>" in targetA's folder, the start of the names of the files a
// save makes beside it.
ert_String besideStem(const ert_String& targetA) {
  int32 slash = targetA.length - 1;
  while (slash >= 0 && targetA.data[slash] != '/') --slash;
  int32 baseLength = targetA.length - slash - 1;
  // Room for the dot and the suffix within a name's 255 bytes.
  if (baseLength > 200) baseLength = 200;
  ert_String stem = targetA.subString(0, slash + 1);
  stem += '.';
  stem.append(targetA.data + slash + 1, baseLength);
  return stem;
}

// A new file of its own, ".<name>.<suffixA>XXXXXX" beside targetA, which no
// later save takes for one a killed save left; -1 where none can be made.
int createKept(const ert_String& targetA, const char* suffixA, ert_String& nameA) {
  nameA = besideStem(targetA);
  nameA += '.';
  nameA += suffixA;
  nameA += "XXXXXX";
  return mkostemp(nameA.data, O_CLOEXEC);
}

int createTemp(const ert_String& targetA, ert_String& tempA) {
  ert_String stem = besideStem(targetA);
  for (char slot = '0'; slot < '8'; ++slot) {
    tempA = stem;
    tempA += ".saving";
    tempA += slot;
    for (int attempt = 0; attempt < 2; ++attempt) {
      int fd = ::open(tempA.cStr(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd != -1) {
        // Locked before another save could take it for a killed one's.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && namesOpenFile(fd, tempA.cStr())) {
          for (char other = static_cast<char>(slot + 1); other < '8'; ++other) {
            ert_String left(stem);
            left += ".saving";
            left += other;
            removeStale(left.cStr());
          }
          return fd;
        }
        ::close(fd);
        break;
      }
      if (errno != EEXIST) return -1;
      if (!removeStale(tempA.cStr())) break;
    }
  }
  tempA = stem;
  tempA += ".XXXXXX";
  int fd = mkostemp(tempA.data, O_CLOEXEC);
  if (fd != -1) flock(fd, LOCK_EX | LOCK_NB);
  return fd;
}

// Writes the file open on fromA over the one open on toA from its start and
// cuts it there; 0 or the errno of the step that failed.
int copyInPlace(int fromA, int toA) {
  if (lseek(fromA, 0, SEEK_SET) != 0 || ftruncate(toA, 0) != 0 || lseek(toA, 0, SEEK_SET) != 0) return errno;
  char block[16384];
  for (;;) {
    ssize_t n = ::read(fromA, block, sizeof(block));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(toA, block + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return w < 0 ? errno : EIO;
      done += w;
    }
  }
}

// Whether a new file renamed over the file open on fdA would lose what that
// file carries beyond its bytes: another hard link to it (left holding the
// old bytes, apart from the name saved), or extended attributes (an ACL is
// one), which a new file does not take.
bool carriesMore(int fdA, const struct stat& statusA) {
  return statusA.st_nlink > 1 || flistxattr(fdA, nullptr, 0) > 0;
}

// The first half of the in-place step, which every save written in place
// takes (a file with hard links or extended attributes, an owner the new
// file cannot take or a chain of links, at the open; a target the rename
// cannot replace, at close()): the old bytes of the regular file open on
// heldA (statusA) at nameA, that file's name in targetA, are copied to a
// file of their own beside it (keptA, open on keptFdA), and heldA is
// truncated; heldA's copy in putBackA writes them back. endInPlace is the
// other half. 1 when done; 0 with errno where the old bytes cannot be read
// or no file can be made beside (ESTALE: the name no longer leads to the
// file); -1 with errno where there is no room for the copy (a full disk or
// quota: it cannot be made, or it fails). Nothing changed but in the first
// case.
int keepOldAside(const ert_String& nameA, const ert_String& targetA, int heldA, const struct stat& statusA,
                 ert_String& keptA, int& keptFdA, int& putBackA) {
  int from = ::open(nameA.cStr(), O_RDONLY | O_CLOEXEC);
  if (from == -1) return 0;
  struct stat read;
  int error = fstat(from, &read) != 0                                          ? errno
              : read.st_dev != statusA.st_dev || read.st_ino != statusA.st_ino ? ESTALE
                                                                               : 0;
  int kept = error == 0 ? createKept(targetA, "old-", keptA) : -1;
  if (kept == -1) {
    if (error == 0) error = errno;
    ::close(from);
    keptA = "";
    errno = error;
    // A full disk or quota takes no file beside, but is no folder that takes
    // none: the file was written in place with no copy, and a save that then
    // failed for want of room cut it.
    return error == ENOSPC || error == EDQUOT ? -1 : 0;
  }
  error = copyInPlace(from, kept);
  ::close(from);
  int copy = error == 0 ? fcntl(heldA, F_DUPFD_CLOEXEC, 0) : -1;
  if (error == 0 && copy == -1) error = errno;
  if (error == 0 && ftruncate(heldA, 0) != 0) error = errno;
  if (error != 0) {
    if (copy != -1) ::close(copy);
    ::close(kept);
    ::unlink(keptA.cStr());
    keptA = "";
    errno = error;
    return -1;
  }
  keptFdA = kept;
  putBackA = copy;
  return 1;
}

// The second half of the in-place step (keepOldAside): once the new bytes
// are whole and closed (newWholeA) the copy of the old ones goes; else they
// are written back through putBackA, and their copy stays where even that
// fails. Closes keptFdA and putBackA. False where the old bytes stay in
// keptA.
bool endInPlace(bool newWholeA, const ert_String& keptA, int keptFdA, int putBackA) {
  bool back = newWholeA || copyInPlace(keptFdA, putBackA) == 0;
  if (back) ::unlink(keptA.cStr());
  ::close(keptFdA);
  if (putBackA != -1) ::close(putBackA);
  return back;
}

// A target the rename cannot replace (EBUSY, EXDEV), at targetA and open on
// heldA, written in place from the new file open on fromA by the in-place
// step; heldA is closed (before the old bytes' copy goes: a network file
// system reports there a write it could not make). 0 when done. Else the
// errno, with asideA true where the old bytes could not be kept aside
// (nothing written: the target stays as it was); otherwise the copy failed
// (a full file system) and the old bytes were written back or, where they
// could not be, stay in oldA.
int replaceInPlace(int fromA, int heldA, const ert_String& targetA, bool& asideA, ert_String& oldA) {
  asideA = false;
  oldA = "";
  struct stat status;
  int keptFd = -1;
  int putBack = -1;
  // The copy of the old bytes that failed (a full disk) did not stop the
  // copy over the target, which then cut it as well: the old bytes were
  // lost and the target held part of the new ones.
  if (fstat(heldA, &status) != 0 || keepOldAside(targetA, targetA, heldA, status, oldA, keptFd, putBack) != 1) {
    int error = errno != 0 ? errno : EIO;
    ::close(heldA);
    asideA = true;
    return error;
  }
  int failure = copyInPlace(fromA, heldA);
  int closeError = closeDescriptor(heldA);
  if (failure == 0) failure = closeError;
  if (endInPlace(failure == 0, oldA, keptFd, putBack)) oldA = "";
  return failure;
}

// The new file at tempA, the only whole copy of the new bytes where the
// target at targetA could not be written, renamed to ".<name>.new-XXXXXX"
// beside it, a name no later save takes for a killed one's; answers its
// name (tempA where no such name can be made).
ert_String keepAsNew(const ert_String& tempA, const ert_String& targetA) {
  ert_String kept;
  int placeholder = createKept(targetA, "new-", kept);
  if (placeholder == -1) return tempA;
  ::close(placeholder);
  if (::rename(tempA.cStr(), kept.cStr()) != 0) {
    ::unlink(kept.cStr());
    return tempA;
  }
  return kept;
}

// Saving over a file by truncating it in place lost the old file whenever
// the save then failed part-way (a full disk, a quota, a file-size limit):
// a save writes a new file beside its target (in the same folder, so that
// the rename stays on one file system) and esm_OutFStream::close() renames
// it into place. The existing name is opened for writing first, without
// truncating it, so that the kernel decides as for the in-place open whether
// the caller may write it (its mode, a link planted in a sticky folder):
// where it refuses, the in-place open raises its error. Answers the
// descriptor to write: the new file's, with its name in tempA, the name it
// replaces in targetA and the target's own descriptor in heldA (kept for
// the identity check and for writing in place where the rename cannot be
// made); or the target's own descriptor, where it is written in place: a
// regular file that a rename would strip of what it carries (hard links,
// extended attributes) or of its owner, truncated, its old bytes kept aside
// (keptA, keptFdA, heldA: keepOldAside); a device, a FIFO, a terminal; a
// link that stands for a descriptor (a regular file truncated, but for one
// open to append, appended to); a folder where no new file can be made
// (truncated). -1: the in-place open by name, as before; -2: refused, errno
// set.
int createBeside(const ert_String& nameA, ert_String& tempA, ert_String& targetA, int& heldA, int32& modeA,
                 ert_String& keptA, int& keptFdA) {
  heldA = -1;
  modeA = -1;
  keptFdA = -1;
  if (nameA.length == 0 || nameA.data[nameA.length - 1] == '/') return -1;
  int held = ::open(nameA.cStr(), O_WRONLY | O_CLOEXEC);
  if (held == -1) {
    struct stat link;
    // Not there: a new file beside the name (a dangling link is written
    // through, creating its file).
    if (errno != ENOENT || lstat(nameA.cStr(), &link) == 0) return -1;
    targetA = nameA;
    return createTemp(targetA, tempA);
  }
  struct stat status;
  if (fstat(held, &status) != 0) {
    ::close(held);
    return -1;
  }
  int fd = -1;
  bool replaced = S_ISREG(status.st_mode) && replaceable(nameA, status, targetA);
  // A rename kept neither the other hard links nor the extended attributes.
  int inPlace =
      replaced && carriesMore(held, status) ? keepOldAside(nameA, targetA, held, status, keptA, keptFdA, heldA) : 0;
  if (inPlace == 1) {
    targetA = "";
    return held;
  }
  if (inPlace == -1) {
    int error = errno;
    ::close(held);
    errno = error;
    return -2;
  }
  if (replaced) fd = createTemp(targetA, tempA);
  if (fd != -1) {
    // The new file takes the old one's owner where the platform lets us
    // (its mode at the rename); one whose owner we cannot keep is written in
    // place rather than handed to us by the save.
    struct stat created;
    bool kept = fstat(fd, &created) == 0 && ((created.st_uid == status.st_uid && created.st_gid == status.st_gid) ||
                                             fchown(fd, status.st_uid, status.st_gid) == 0);
    if (kept) {
      heldA = held;
      modeA = static_cast<int32>(status.st_mode & 07777);
      return fd;
    }
    ::close(fd);
    ::unlink(tempA.cStr());
  }
  tempA = "";
  targetA = "";
  if (S_ISREG(status.st_mode) && descriptorNamed(nameA) < 0) {
    // A regular file truncated in place (one whose owner the new file cannot
    // take, a chain of links) lost its old bytes when the save then failed:
    // they are kept aside as above, where a file can be made beside it.
    inPlace = keepOldAside(nameA, nameA, held, status, keptA, keptFdA, heldA);
    if (inPlace == 1) return held;
    if (inPlace == -1) {
      int error = errno;
      ::close(held);
      errno = error;
      return -2;
    }
  }
  if (S_ISREG(status.st_mode) && appendsThroughDescriptor(nameA, status)) {
    // Standard output appended to a file (`>> app.txt`), saved through a
    // name that stands for its descriptor: the truncating reopen lost the
    // lines the file held. Written at its end, as the descriptor writes.
    int flags = fcntl(held, F_GETFL);
    if (flags != -1 && fcntl(held, F_SETFL, flags | O_APPEND) == 0) return held;
  }
  // In place, as the truncating open does.
  if (S_ISREG(status.st_mode) && ftruncate(held, 0) != 0) {
    ::close(held);
    return -1;
  }
  return held;
}

}  // namespace

int32 esm_directoryLength(const char* nameA, int32 lengthA) {
  for (int32 i = lengthA - 1; i >= 0; --i) {
    char c = nameA[i];
    if (c == ':') return i + 1;
    if (c == '/' || c == '\\') return i >= 2 && nameA[i - 1] == ':' ? i + 1 : i;
  }
  return 0;
}

ert_String esm_directoryPart(const ert_String& nameA) {
  return nameA.subString(0, esm_directoryLength(nameA.data, nameA.length));
}

// ---------------------------------------------------------------- input

esm_InFStream::esm_InFStream()
    : bufOffset(0), bufIndex(0), fileLength(0), descriptor(-1), ownsDescriptor(true) {}

esm_InFStream::esm_InFStream(const ert_String& fileA, esm_IOType ioTypeA) : esm_InFStream() { open(fileA, ioTypeA); }

esm_InFStream::esm_InFStream(const ert_WString& fileA, esm_IOType ioTypeA) : esm_InFStream() { open(fileA, ioTypeA); }

esm_InFStream::esm_InFStream(int32 handleA, esm_IOType ioTypeA) : esm_InFStream() { open(handleA, ioTypeA); }

esm_InFStream::esm_InFStream(const esm_InFStream& inA) : esm_InFStream() { operator=(inA); }

esm_InFStream::~esm_InFStream() { close(); }

esm_InFStream& esm_InFStream::operator=(const esm_InFStream& inA) {
  if (this != &inA) esm_InStream::operator=(inA);
  return *this;
}

void esm_InFStream::open(const ert_String& fileA, esm_IOType ioTypeA) {
  close();
  ownsDescriptor = true;
  nameString = forwardSlashes(fileA);
  dirString = esm_directoryPart(nameString);
  int fd = ::open(nameString.cStr(), O_RDONLY | O_CLOEXEC);
  int openError = fd == -1 ? errno : 0;
  if (fd != -1) {
    // A directory opens read-only here, and its first read would then fail
    // as an inconsistent file; it is refused as the access error that names
    // a directory, as where the open call itself refuses it.
    struct stat status;
    if (fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
      ::close(fd);
      fd = -1;
      openError = EACCES;
    }
  }
  if (fd == -1) {
    raiseOpenError(openError, "void esm_InFStream::open( const ert_String& fileA, esm_IOType ioTypeA )", fileA.cStr(),
                   "Read permission denied or given path is directory", "File not found");
  }
  descriptor = fd;
  buffer.size(0);
  bufOffset = 0;
  bufIndex = 0;
  fileLength = seekTo(fd, 0, SEEK_END);
  seekTo(fd, 0, SEEK_SET);
  ioType(ioTypeA);
}

// A wide name the C locale cannot narrow became the empty name, whose open
// raised the not-found error naming '': refused with the char form's error
// on a name it cannot use, showing the name, after closing the file open
// before as the char form does.
void esm_InFStream::open(const ert_WString& fileA, esm_IOType ioTypeA) {
  ert_String name;
  if (!esm_narrowed(fileA.cStr(), name)) {
    close();
    throw esm_Error("%s: could not open file '%s'", "void esm_InFStream::open( const ert_String& fileA, esm_IOType ioTypeA )",
                    esm_shown(fileA.cStr()).cStr());
  }
  open(name, ioTypeA);
}

void esm_InFStream::open(int32 handleA, esm_IOType ioTypeA) {
  // Its own descriptor stays open: closed first, it was read as a closed
  // descriptor or as whatever file next took its number.
  if (handleA != -1 && handleA == descriptor) ownsDescriptor = false;
  close();
  ownsDescriptor = false;
  descriptor = handleA;
  buffer.size(0);
  bufOffset = 0;
  bufIndex = 0;
  fileLength = -1;
  nameString = "";
  dirString = "";
  if (handleA != -1) ioType(ioTypeA);
}

void esm_InFStream::close() {
  if (descriptor == -1) return;
  if (ownsDescriptor) ::close(descriptor);
  descriptor = -1;
  buffer.size(0);
  bufOffset = 0;
  bufIndex = 0;
  fileLength = 0;
  nameString = "";
  dirString = "";
}

int64 esm_InFStream::length() {
  if (fileLength != -1) return fileLength;
  int64 here = seekTo(descriptor, 0, SEEK_CUR);
  int64 end = seekTo(descriptor, 0, SEEK_END);
  if (here >= 0) seekTo(descriptor, here, SEEK_SET);
  return end;
}

bool esm_InFStream::setBuffer(int64 bufOffsetA, int64 bufIndexA, int64 bufSizeA) {
  int64 total = length();
  if (total < 0) total = 0;
  int64 n = bufSizeA < total ? bufSizeA : total;
  if (n < 0) n = 0;
  int64 newOffset = total - n < bufOffsetA ? total - n : bufOffsetA;
  // A position past int64 (an offset and an index near its ends) overflowed
  // here: no window can be placed at it, and nothing changes.
  int64 position = 0;
  if (__builtin_add_overflow(bufOffsetA, bufIndexA, &position)) return false;
  int64 newIndex = position - newOffset;
  if (newIndex != bufIndex || newOffset != bufOffset || n != buffer.size()) {
    // The window is one array of at most int32 bytes. A window asked for
    // past that (a caller's size of 2^32 + 16 over a file as long) was cut
    // to its low 32 bits, and the read below filled the 16-byte array with
    // the whole window.
    if (n > INT32_MAX) {
      throw ert_Error("%s:\nFailed to allocate %lli units of %i bytes\n", "void ert_TmplArr<Type>::size( int32 sizeA )",
                      static_cast<long long>(n), 1);
    }
    buffer.size(static_cast<int32>(n));
    int64 got = 0;
    if (seekTo(descriptor, newOffset, SEEK_SET) == newOffset) {
      while (got < n) {
        ssize_t r = ::read(descriptor, buffer.data + got, static_cast<size_t>(n - got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += r;
      }
    }
    if (got != n) {
      // The window's contents are not the file's: keep nothing of it, so no
      // later access reads bytes that were never loaded.
      buffer.size(0);
      throw ert_Error("bool esm_InFStream::setBuffer( int64 bufOffsetA, int64 bufIndexA, int64 bufSizeA ): file is inconsistent");
    }
    bufIndex = newIndex;
    bufOffset = newOffset;
  }
  return bufOffset == bufOffsetA && buffer.size() == bufSizeA && bufIndex == bufIndexA;
}

bool esm_InFStream::eof() { return tell() >= length(); }

uint8 esm_InFStream::_get() {
  if (bufIndex >= 0 && bufIndex < buffer.size()) return buffer.data[bufIndex++];
  if (eof()) return 0;
  setBuffer(tell(), 0, kWindowSize);
  // A file that shrank under us leaves the position outside the new window.
  if (bufIndex < 0 || bufIndex >= buffer.size()) return 0;
  return buffer.data[bufIndex++];
}

uint8 esm_InFStream::_peek() {
  if (bufIndex >= 0 && bufIndex < buffer.size()) return buffer.data[bufIndex];
  if (eof()) return 0;
  setBuffer(tell(), 0, kWindowSize);
  if (bufIndex < 0 || bufIndex >= buffer.size()) return 0;
  return buffer.data[bufIndex];
}

void esm_InFStream::_putBack(uint8) {
  int64 position = tell();
  if (position > 0) {
    seek(position - 1, 0);
    return;
  }
  if (!open()) throw ert_Error("void esm_InFStream::_putBack( uint8 /*byteA*/ ): file is closed");
  if (length() == 0) throw ert_Error("void esm_InFStream::_putBack( uint8 /*byteA*/ ): file length is zero");
}

int64 esm_InFStream::_read(void* bufA, int64 sizeA) {
  uint8* out = static_cast<uint8*>(bufA);
  if (sizeA <= 0) return 0;
  if (bufIndex < 0) {
    if (!setBuffer(tell(), 0, kWindowSize)) {
      throw ert_Error("int64 esm_InFStream::_read( void* bufA, int64 sizeA ): could not reload buffer");
    }
  }
  // Compared as a difference: after a seek far past the end, the position
  // plus the size overflowed (a wrapped sum let the copy read far outside the
  // window). The index is not negative here.
  if (sizeA <= buffer.size() - bufIndex) {
    memcpy(out, buffer.data + bufIndex, static_cast<size_t>(sizeA));
    bufIndex += sizeA;
    return sizeA;
  }
  int64 want = length() - tell();
  if (want > sizeA) want = sizeA;
  if (want < 0) want = 0;
  int64 avail = buffer.size() - bufIndex;
  if (avail > want) {
    memcpy(out, buffer.data + bufIndex, static_cast<size_t>(want));
    bufIndex += want;
    return want;
  }
  int64 total = avail > 0 ? avail : 0;
  if (total > 0) memcpy(out, buffer.data + bufIndex, static_cast<size_t>(total));
  bufIndex += total;
  while (total < want) {
    setBuffer(tell(), 0, kWindowSize);
    int64 part = want - total;
    int64 window = buffer.size();
    if (part > window) part = window;
    if (bufIndex < 0 || bufIndex + part > window) break;
    if (part <= 0) break;
    memcpy(out + total, buffer.data + bufIndex, static_cast<size_t>(part));
    bufIndex += part;
    total += part;
  }
  return total;
}

int64 esm_InFStream::_peek(void* bufA, int64 sizeA) {
  if (sizeA > kWindowSize) {
    throw ert_Error("int64 esm_InFStream::_peek( void* bufA, int64 sizeA ): sizeA '%i' is larger than buffer size '%i'",
                    static_cast<int32>(sizeA), static_cast<int32>(kWindowSize));
  }
  if (bufIndex < 0) {
    if (!setBuffer(tell(), 0, kWindowSize)) {
      throw ert_Error("int64 esm_InFStream::_peek( void* bufA, int64 sizeA ): could not reload buffer");
    }
  }
  int64 k = length() - tell();
  if (k > sizeA) k = sizeA;
  if (k <= 0) return 0;
  if (bufIndex + k > buffer.size()) {
    setBuffer(tell(), 0, kWindowSize);
    if (bufIndex < 0 || bufIndex + k > buffer.size()) {
      throw ert_Error("int64 esm_InFStream::_peek( void* bufA, int64 sizeA ): could not reload buffer");
    }
  }
  memcpy(bufA, buffer.data + bufIndex, static_cast<size_t>(k));
  return k;
}

bool esm_InFStream::open() const { return descriptor != -1; }

const char* esm_InFStream::fileName() const { return nameString.length == 0 ? nullptr : nameString.cStr(); }

const char* esm_InFStream::directory() const { return dirString.length == 0 ? nullptr : dirString.cStr(); }

int32 esm_InFStream::handle() const { return descriptor; }

int64 esm_InFStream::seek(int64 indexA, int32 seekTypeA) {
  int64 target;
  if (!esm_seekTarget(indexA, seekTypeA, [this] { return tell(); }, [this] { return length(); },
                      &target)) {
    return tell();
  }
  if (target < 0) target = 0;
  bufIndex = target - bufOffset;
  return tell();
}

int64 esm_InFStream::tell() { return bufOffset + bufIndex; }

int64 esm_InFStream::remaining() {
  int64 left = length() - tell();
  return left < 0 ? 0 : left;
}

// ---------------------------------------------------------------- output

esm_OutFStream::esm_OutFStream()
    : knownLength(0),
      position(0),
      fill(0),
      descriptor(-1),
      heldDescriptor(-1),
      keptDescriptor(-1),
      saveMode(-1),
      ownsDescriptor(true),
      uncaughtAtOpen(0),
      writeError(0) {}

esm_OutFStream::esm_OutFStream(const ert_String& fileA, esm_IOType ioTypeA) : esm_OutFStream() {
  open(fileA, ioTypeA, true);
}

esm_OutFStream::esm_OutFStream(const ert_WString& fileA, esm_IOType ioTypeA) : esm_OutFStream() {
  open(fileA, ioTypeA, true);
}

esm_OutFStream::esm_OutFStream(int32 handleA, esm_IOType ioTypeA) : esm_OutFStream() { open(handleA, ioTypeA); }

esm_OutFStream::esm_OutFStream(const esm_OutFStream& outA) : esm_OutFStream() { operator=(outA); }

esm_OutFStream::~esm_OutFStream() {
  // A stream destroyed while an error raised since its open unwinds belongs
  // to a save that failed: its new file is dropped and the old one stays.
  if ((tempName.length > 0 || keptName.length > 0) && std::uncaught_exceptions() > uncaughtAtOpen) {
    ert_String kept;
    if (!discard(kept)) {
      ert_warning("void esm_OutFStream::close(): the old contents of file '%s' are kept in '%s'\n", shownName(),
                  kept.cStr());
    }
    return;
  }
  // A destructor cannot raise: callers that must know whether the last bytes
  // reached the file call close() themselves (ebs_Object::save does).
  try {
    close();
  } catch (const ert_Error& errorA) {
    ert_warning("%s\n", errorA.message);
  }
}

esm_OutFStream& esm_OutFStream::operator=(const esm_OutFStream& outA) {
  if (this != &outA) esm_OutStream::operator=(outA);
  return *this;
}

// A write that the system refuses or takes short is raised, not passed
// over: the buffer has already accepted those bytes, so staying silent would
// report a truncated file as written. The error names the caller that
// flushed (callerA): a close() that failed said sync().
void esm_OutFStream::flushBuffer(const char* callerA) {
  if (fill <= 0) return;
  int64 written = 0;
  int savedErrno = 0;
  while (written < fill) {
    ssize_t r = ::write(descriptor, buffer.data + written, static_cast<size_t>(fill - written));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      savedErrno = r < 0 ? errno : EIO;
      break;
    }
    written += r;
  }
  int64 lost = fill - written;
  position += written;
  fill = 0;
  if (position > knownLength) knownLength = position;
  if (lost > 0) {
    writeError = savedErrno;
    throw esm_Error("%s: could not write %lli bytes to file '%s': %s", callerA, lost, shownName(),
                    strerror(savedErrno));
  }
}

void esm_OutFStream::sync() { flushBuffer("void esm_OutFStream::sync()"); }

bool esm_OutFStream::_put(uint8 byteA) {
  if (fill < buffer.size()) {
    buffer.data[fill++] = byteA;
    return true;
  }
  if (descriptor == -1) throw ert_Error("bool esm_OutFStream::_put( uint8 byteA ): file is closed");
  flushBuffer("bool esm_OutFStream::_put( uint8 byteA )");
  buffer.data[fill++] = byteA;
  return true;
}

int64 esm_OutFStream::_write(const void* bufA, int64 sizeA) {
  const uint8* src = static_cast<const uint8*>(bufA);
  if (sizeA <= 0) return 0;
  int64 room = buffer.size() - fill;
  if (sizeA <= room) {
    memcpy(buffer.data + fill, src, static_cast<size_t>(sizeA));
    fill += sizeA;
    return sizeA;
  }
  if (descriptor == -1) throw ert_Error("int64 esm_OutFStream::_write( const void* bufA, int64 sizeA ): file is closed");
  int64 done = room;
  if (room > 0) memcpy(buffer.data + fill, src, static_cast<size_t>(room));
  fill += room;
  while (done < sizeA) {
    flushBuffer("int64 esm_OutFStream::_write( const void* bufA, int64 sizeA )");
    int64 part = sizeA - done;
    if (part > buffer.size()) part = buffer.size();
    memcpy(buffer.data, src + done, static_cast<size_t>(part));
    fill = part;
    done += part;
  }
  return done;
}

int64 esm_OutFStream::_write(const void* bufA, int64 typeSizeA, int64 sizeA) {
  return _write(bufA, esm_saturatedProduct(typeSizeA, sizeA));
}

bool esm_OutFStream::open() const { return descriptor != -1; }

const char* esm_OutFStream::fileName() const { return nameString.length == 0 ? nullptr : nameString.cStr(); }

const char* esm_OutFStream::directory() const {
  if (nameString.length == 0) return nullptr;
  dirString = esm_directoryPart(nameString);
  return dirString.cStr();
}

int32 esm_OutFStream::handle() const { return descriptor; }

int64 esm_OutFStream::seekp(int64 indexA, int32 seekTypeA) { return seek(indexA, seekTypeA); }

int64 esm_OutFStream::tell() {
  if (ioType() == esm_IO_ASCII) {
    throw ert_NotImplementedError("int64 esm_OutFStream::tell(): function is not available in ascii mode");
  }
  return position + fill;
}

int64 esm_OutFStream::length() {
  if (ioType() == esm_IO_ASCII) {
    throw ert_NotImplementedError("int64 esm_OutFStream::length(): function is not available in ascii mode");
  }
  int64 end = position + fill;
  return end > knownLength ? end : knownLength;
}

int64 esm_OutFStream::seek(int64 indexA, int32 seekTypeA) {
  if (ioType() == esm_IO_ASCII) {
    throw ert_NotImplementedError(
        "int64 esm_OutFStream::seek( int64 indexA, int32 seekTypeA ): function is not available in ascii mode");
  }
  int64 target;
  if (!esm_seekTarget(indexA, seekTypeA, [this] { return tell(); }, [this] { return length(); },
                      &target)) {
    return tell();
  }
  flushBuffer("int64 esm_OutFStream::seek( int64 indexA, int32 seekTypeA )");
  setBuffer(target);
  return tell();
}

void esm_OutFStream::setBuffer(int64 indexA) {
  if (indexA < 0 || indexA > knownLength) {
    throw esm_BoundsError("void esm_OutFStream::setBuffer( int64 indexA ): attempt to set write index '%i' beyond file boundaries [0,%i]",
                          static_cast<int32>(indexA), static_cast<int32>(knownLength));
  }
  if (position != indexA || fill != 0) {
    if (seekTo(descriptor, indexA, SEEK_SET) != indexA) {
      throw esm_Error("void esm_OutFStream::setBuffer( int64 indexA ): could not set write pointer");
    }
    position = indexA;
    fill = 0;
  }
}

void esm_OutFStream::open(const ert_String& fileA, esm_IOType ioTypeA, bool truncateA) {
  openByName(fileA, ioTypeA, truncateA, false);
}

void esm_OutFStream::openToSave(const ert_String& fileA, esm_IOType ioTypeA) { openByName(fileA, ioTypeA, true, true); }

void esm_OutFStream::openByName(const ert_String& fileA, esm_IOType ioTypeA, bool truncateA, bool saveA) {
  if (open()) close();
  ownsDescriptor = true;
  ert_String caller(fileA);  // fileA may be our own name
  nameString = forwardSlashes(caller);
  tempName = "";
  replaceName = "";
  keptName = "";
  int fd = saveA ? createBeside(nameString, tempName, replaceName, heldDescriptor, saveMode, keptName, keptDescriptor)
                 : -1;
  int refused = fd == -2 ? errno : 0;
  if (fd < 0) {
    tempName = "";
    replaceName = "";
  }
  if (fd == -1) {
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (truncateA ? O_TRUNC : 0);
    fd = ::open(nameString.cStr(), flags, 0600);
  }
  if (fd < 0) {
    // A save written in place whose old bytes could not be kept aside (a full
    // disk) is refused; the error said only "could not open file", not why.
    raiseOpenError(fd == -2 ? refused : errno, "void esm_OutFStream::open( const char* fileA, esm_IOType ioTypeA )",
                   caller.cStr(), "Write permission denied or given path is directory", "Path not found",
                   fd == -2 ? "its old contents could not be kept aside" : nullptr);
  }
  descriptor = fd;
  uncaughtAtOpen = std::uncaught_exceptions();
  writeError = 0;
  ioType(ioTypeA);
  buffer.size(static_cast<int32>(kBufferSize));
  knownLength = seekTo(fd, 0, SEEK_END);
  if (knownLength < 0) knownLength = 0;
  seekTo(fd, 0, SEEK_SET);
  position = 0;
  fill = 0;
}

// As the input stream's wide open: a name that does not narrow is refused,
// not opened as the empty name.
void esm_OutFStream::open(const ert_WString& fileA, esm_IOType ioTypeA, bool truncateA) {
  ert_String name;
  if (!esm_narrowed(fileA.cStr(), name)) {
    if (open()) close();
    throw esm_Error("%s: could not open file '%s'", "void esm_OutFStream::open( const char* fileA, esm_IOType ioTypeA )",
                    esm_shown(fileA.cStr()).cStr());
  }
  open(name, ioTypeA, truncateA);
}

void esm_OutFStream::open(int32 handleA, esm_IOType ioTypeA) {
  // Given its own descriptor (handle()), the stream closed it before taking
  // it back: every later write went to a closed descriptor, or into whatever
  // file was next given that number. It stays open, the caller's from now on
  // as any attached descriptor.
  if (open() && handleA == descriptor) ownsDescriptor = false;
  if (open()) close();
  ownsDescriptor = false;
  descriptor = handleA;
  tempName = "";
  replaceName = "";
  writeError = 0;
  ioType(ioTypeA);
  buffer.size(handleA == -1 ? 0 : static_cast<int32>(kBufferSize));
  knownLength = 0;
  position = 0;
  fill = 0;
}

void esm_OutFStream::close() {
  if (descriptor == -1) return;
  try {
    flushBuffer("void esm_OutFStream::close()");
  } catch (...) {
    ert_String kept;
    if (discard(kept)) throw;
    try {
      throw;
    } catch (const ert_Error& errorA) {
      // The message without its class's name, which leads it.
      const char* blank = strchr(errorA.message, ' ');
      ert_String text(blank != nullptr ? blank + 1 : errorA.message);
      throw esm_Error("%s; its old contents are kept in '%s'", text.cStr(), kept.cStr());
    }
  }
  if (keptName.length > 0) {
    closeInPlace();
    return;
  }
  // A save's new file stays locked until it is renamed: another save of the
  // name would take it for one a killed save left.
  int lock = tempName.length > 0 ? fcntl(descriptor, F_DUPFD_CLOEXEC, 0) : -1;
  int lockError = lock == -1 ? errno : 0;
  int closeError = ownsDescriptor ? closeDescriptor(descriptor) : 0;
  ert_String temp(tempName);
  ert_String target(replaceName);
  int held = heldDescriptor;
  int32 mode = saveMode;
  // A write that failed earlier, its error already raised and caught, leaves
  // a new file with a hole: it never replaces the old one.
  int failure = closeError != 0 ? closeError : temp.length > 0 ? writeError : 0;
  const char* what = "write";
  bool changed = false;
  // The new file kept where writing it in place failed, and its name.
  bool keepNew = false;
  ert_String kept;
  // The old bytes, kept there where they could not be put back.
  ert_String oldName;
  // The rename's refusal, and whether the old bytes could not be kept aside
  // before writing in place (the target then stays as it was).
  int renameError = 0;
  bool notAside = false;
  heldDescriptor = -1;
  reset();
  if (failure == 0 && temp.length > 0) {
    if (lock == -1) {
      // No descriptor to hold the lock, nor to copy from where the rename
      // cannot be made.
      failure = lockError;
    } else if (mode >= 0 && fchmod(lock, static_cast<mode_t>(mode)) != 0) {
      failure = errno;
      what = "replace";
    } else if (held != -1 && !namesOpenFile(held, target.cStr())) {
      // The name no longer leads to the file the kernel let us write (it
      // was replaced meanwhile, by another save or by a link): neither that
      // file, which is no longer at the name, nor what the name now stands
      // for takes the bytes.
      changed = true;
    } else if (::rename(temp.cStr(), target.cStr()) != 0) {
      failure = errno;
      what = "replace";
      // A file mounted on its own (into a container) cannot be renamed over,
      // nor one whose folder lies on another file system: written in place.
      // Where that fails, the new file is the only whole copy of the new
      // bytes, and is kept.
      if (held != -1 && (failure == EBUSY || failure == EXDEV)) {
        renameError = failure;
        failure = replaceInPlace(lock, held, target, notAside, oldName);
        held = -1;
        what = "write";
        keepNew = failure != 0;
      }
    } else {
      temp = "";
    }
  }
  if (keepNew) {
    kept = keepAsNew(temp, target);
  } else if (temp.length > 0) {
    ::unlink(temp.cStr());
  }
  if (lock != -1) ::close(lock);
  if (held != -1) {
    int heldError = closeDescriptor(held);
    if (failure == 0) failure = heldError;
  }
  if (changed) {
    throw esm_Error("void esm_OutFStream::close(): could not replace file '%s': it was replaced during the save",
                    shownName());
  }
  if (keepNew && notAside) {
    throw esm_Error("void esm_OutFStream::close(): could not replace file '%s': %s, and its old contents could not "
                    "be kept aside: %s; its new contents are kept in '%s'",
                    shownName(), strerror(renameError), strerror(failure), kept.cStr());
  }
  if (keepNew && oldName.length > 0) {
    throw esm_Error("void esm_OutFStream::close(): could not write file '%s': %s; its new contents are kept in '%s', "
                    "its old contents in '%s'",
                    shownName(), strerror(failure), kept.cStr(), oldName.cStr());
  }
  if (keepNew) {
    throw esm_Error("void esm_OutFStream::close(): could not write file '%s': %s; its new contents are kept in '%s'",
                    shownName(), strerror(failure), kept.cStr());
  }
  if (failure != 0) {
    throw esm_Error("void esm_OutFStream::close(): could not %s file '%s': %s", what, shownName(), strerror(failure));
  }
}

void esm_OutFStream::closeInPlace() {
  int closeError = ownsDescriptor ? closeDescriptor(descriptor) : 0;
  int failure = closeError != 0 ? closeError : writeError;
  ert_String kept(keptName);
  int keptFd = keptDescriptor;
  int putBack = heldDescriptor;
  heldDescriptor = -1;
  reset();
  bool back = endInPlace(failure == 0, kept, keptFd, putBack);
  if (failure == 0) return;
  if (!back) {
    throw esm_Error("void esm_OutFStream::close(): could not write file '%s': %s; its old contents are kept in '%s'",
                    shownName(), strerror(failure), kept.cStr());
  }
  throw esm_Error("void esm_OutFStream::close(): could not write file '%s': %s", shownName(), strerror(failure));
}

const char* esm_OutFStream::shownName() const { return nameString.length > 0 ? nameString.cStr() : "(descriptor)"; }

bool esm_OutFStream::discard(ert_String& keptA) {
  if (descriptor == -1) return true;
  if (ownsDescriptor) ::close(descriptor);
  if (tempName.length > 0) ::unlink(tempName.cStr());
  bool back = true;
  if (keptName.length > 0) {
    // Written in place: the old bytes are put back, and stay beside where
    // they cannot be.
    back = endInPlace(false, keptName, keptDescriptor, heldDescriptor);
    if (!back) keptA = keptName;
  } else if (heldDescriptor != -1) {
    ::close(heldDescriptor);
  }
  heldDescriptor = -1;
  reset();
  return back;
}

void esm_OutFStream::reset() {
  descriptor = -1;
  buffer.size(0);
  knownLength = 0;
  position = 0;
  fill = 0;
  writeError = 0;
  tempName = "";
  replaceName = "";
  keptName = "";
  keptDescriptor = -1;
  saveMode = -1;
}
