#include "Kernel/common/src/Basic/filechain.h"

#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>

namespace {

// Each thread reads its own files (a stream is used by one thread at a time).
thread_local ert_String g_chain[ebs_FileChain::kMaxFiles];
thread_local int32 g_depth = 0;

// The top-level read running on this thread: its object readers, the file
// references it resolved, and what each file it read gave.
struct Recalled {
  ebs_ObjectPtr object;
  // The references resolving it took: the file and those inside it.
  int64 references;
  // The bytes resolving it took: the lengths of the files read and the
  // bytes of the copies made.
  int64 bytes;
};
thread_local int32 g_readers = 0;
thread_local int64 g_resolved = 0;
// The bytes of the files read and of the copies made, and of the copies alone.
thread_local int64 g_bytes = 0;
thread_local int64 g_copied = 0;
thread_local std::unordered_map<std::string, Recalled> g_recalled;

void endRead() {
  g_recalled.clear();
  g_resolved = 0;
  g_bytes = 0;
  g_copied = 0;
}

ert_String canonical(const char* pathA) {
  char resolved[PATH_MAX];
  if (realpath(pathA, resolved) != nullptr) return ert_String(resolved);
  return ert_String(pathA);
}

[[noreturn]] void refuse(esm_InStream* fromA, const char* reasonA, const char* pathA) {
  if (fromA != nullptr) fromA->parseError("file reference '%s' %s", pathA, reasonA);
  throw ert_Error("file reference '%s' %s", pathA, reasonA);
}

// The file's length (0 when it is missing).
int64 refuseSpecial(const char* pathA, esm_InStream* fromA) {
  struct stat info;
  // A missing file is left to the opening, which names it as not found.
  if (stat(pathA, &info) != 0) return 0;
  if (!S_ISREG(info.st_mode)) refuse(fromA, "does not name a regular file", pathA);
  // A file longer than the copies may take can never be copied: counted at
  // just past that bound, the sums below stay far from overflowing.
  const int64 length = static_cast<int64>(info.st_size);
  return length > ebs_FileChain::kMaxCopiedBytes ? ebs_FileChain::kMaxCopiedBytes + 1 : length;
}

}  // namespace

void ebs_FileChain::check(const char* pathA, esm_InStream* fromA) { refuseSpecial(pathA != nullptr ? pathA : "", fromA); }

ebs_FileChain::ebs_FileChain(const char* pathA, esm_InStream* fromA, const char* kindA)
    : start_(0), startBytes_(0), recalled_(nullptr), found_(false) {
  const char* path = pathA != nullptr ? pathA : "";
  int64 bytes = refuseSpecial(path, fromA);
  if (g_depth >= kMaxFiles) {
    refuse(fromA, "lies more than 16 files deep", path);
  }
  ert_String file = canonical(path);
  for (int32 i = 0; i < g_depth; ++i) {
    if (g_chain[i] == file) refuse(fromA, "refers back to a file that is being read", path);
  }
  int64 cost = 1;
  if (kindA != nullptr) {
    key_ = kindA;
    key_ += '\n';
    key_ += file;
    auto earlier = g_recalled.find(std::string(key_.cStr()));
    if (earlier != g_recalled.end()) {
      cost = earlier->second.references;
      bytes = earlier->second.bytes;
      recalled_ = earlier->second.object.get();
      found_ = true;
    }
  }
  if (cost > kMaxReferences - g_resolved) {
    refuse(fromA, "takes the read past 262144 file references", path);
  }
  // One file named up to 262,144 times was copied as often, whatever its
  // length: the copies are bounded in bytes as well.
  if (found_ && bytes > kMaxCopiedBytes - g_copied) {
    refuse(fromA, "takes the read past 268435456 bytes of copies", path);
  }
  start_ = g_resolved;
  startBytes_ = g_bytes;
  g_resolved += cost;
  g_bytes += bytes;
  if (found_) g_copied += bytes;
  g_chain[g_depth++] = file;
}

ebs_FileChain::~ebs_FileChain() {
  --g_depth;
  g_chain[g_depth] = "";
  if (g_depth == 0 && g_readers == 0) endRead();
}

bool ebs_FileChain::recall(const ebs_Object** objectA) const {
  if (found_) *objectA = recalled_;
  return found_;
}

void ebs_FileChain::remember(const ebs_Object* objectA) {
  if (key_.length == 0 || found_) return;
  Recalled entry;
  entry.references = g_resolved - start_;
  entry.bytes = g_bytes - startBytes_;
  if (objectA != nullptr) {
    // A class that cannot be copied is read again at its next reference.
    try {
      entry.object = objectA->clone();
    } catch (const ert_Error&) {
      return;
    }
  }
  g_recalled[std::string(key_.cStr())] = entry;
}

void ebs_FileChain::readerEntered() { ++g_readers; }

void ebs_FileChain::readerLeft() {
  if (--g_readers == 0 && g_depth == 0) endRead();
}

ert_String ebs_excerpt(esm_InStream& inA, int32 maxA, bool lineA, bool rawA) {
  ert_String text;
  bool ended = false;
  for (int32 i = 0; i < maxA && !inA.eof(); ++i) {
    if (lineA && inA._peek() == '\n') break;
    uint8 c = inA.get();
    if (rawA) {
      ended = ended || c == 0;
      if (!ended) text += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f) {
      text += static_cast<char>(c);
    } else if (c == '\n' && !lineA) {
      text += '\n';
    } else {
      char escaped[8];
      snprintf(escaped, sizeof(escaped), "\\x%02X", c);
      text += escaped;
    }
  }
  return text;
}
