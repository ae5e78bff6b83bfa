#include "Kernel/common/src/Basic/filechain.h"

#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

// One thread at a time, like every stream of the library.
ert_String g_chain[ebs_FileChain::kMaxFiles];
int32 g_depth = 0;

ert_String canonical(const char* pathA) {
  char resolved[PATH_MAX];
  if (realpath(pathA, resolved) != nullptr) return ert_String(resolved);
  return ert_String(pathA);
}

[[noreturn]] void refuse(esm_InStream* fromA, const char* reasonA, const char* pathA) {
  if (fromA != nullptr) fromA->parseError("file reference '%s' %s", pathA, reasonA);
  throw ert_Error("file reference '%s' %s", pathA, reasonA);
}

void refuseSpecial(const char* pathA, esm_InStream* fromA) {
  struct stat info;
  // A missing file is left to the opening, which names it as not found.
  if (stat(pathA, &info) == 0 && !S_ISREG(info.st_mode)) {
    refuse(fromA, "does not name a regular file", pathA);
  }
}

}  // namespace

void ebs_FileChain::check(const char* pathA, esm_InStream* fromA) { refuseSpecial(pathA != nullptr ? pathA : "", fromA); }

ebs_FileChain::ebs_FileChain(const char* pathA, esm_InStream* fromA) {
  const char* path = pathA != nullptr ? pathA : "";
  refuseSpecial(path, fromA);
  if (g_depth >= kMaxFiles) {
    refuse(fromA, "lies more than 16 files deep", path);
  }
  ert_String key = canonical(path);
  for (int32 i = 0; i < g_depth; ++i) {
    if (g_chain[i] == key) refuse(fromA, "refers back to a file that is being read", path);
  }
  g_chain[g_depth++] = key;
}

ebs_FileChain::~ebs_FileChain() {
  --g_depth;
  g_chain[g_depth] = "";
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
