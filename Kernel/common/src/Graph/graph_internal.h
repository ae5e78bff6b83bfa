// Checks the graph writers share: a tag is written only in a form that reads
// back to the same text. The readers share the check of a stored count.
#ifndef KERNEL_COMMON_SRC_GRAPH_GRAPH_INTERNAL_H_
#define KERNEL_COMMON_SRC_GRAPH_GRAPH_INTERNAL_H_

#include <cstring>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/outstream.h"
#include "Kernel/common/src/Basic/string.h"

namespace egp_internal {

// A tag stored as the rest of a line: a line feed would end it early and a
// carriage return is dropped by the reader. A form whose readers are meant
// to drop carriage returns refuses line feeds alone (endsA "\n"). The whole
// tag is searched: a binary form keeps a zero byte, and a line feed behind
// one (missed by a search that stopped at it) was written, then ended the
// tag early when read back and the rest of it was read as the node count.
inline void checkLineTag(const ebs_String& tagA, const char* sigA, const char* nameA, const char* endsA = "\n\r") {
  const char* text = tagA.cStr();
  for (int32 i = 0; i < tagA.length; ++i) {
    if (text[i] != 0 && strchr(endsA, text[i]) != nullptr) {
      throw ert_Error("%s: %s holds a line end and could not be read back", sigA, nameA);
    }
  }
}

// A tag stored as the rest of its line in text: the reader skips the blanks
// after the label, so a tag that starts with a space or a tab read back
// without it (another tag, and another text written again).
// A tag stored zero-terminated in binary: a zero byte inside would end it
// early, and the rest of it read as the fields after it.
inline void checkZeroFreeTag(const ebs_String& tagA, const char* sigA, const char* nameA) {
  if (memchr(tagA.cStr(), 0, static_cast<size_t>(tagA.length)) != nullptr) {
    throw ert_Error("%s: %s holds a zero byte and could not be read back", sigA, nameA);
  }
}

// A text form ends at a zero byte (a text held as a string is cut there), so
// a tag holding one is refused in text as well: written whole, the form read
// back up to the zero and missed every field after it.
inline void checkTextLineTag(const ebs_String& tagA, const char* sigA, const char* nameA) {
  if (tagA.cStr()[0] == ' ' || tagA.cStr()[0] == '\t') {
    throw ert_Error("%s: %s starts with a blank and could not be read back", sigA, nameA);
  }
  checkZeroFreeTag(tagA, sigA, nameA);
}

// Writes a tag stored as the rest of a line, byte for byte, and its line
// end. The line reader keeps a zero byte, so a tag written only up to its
// first zero byte (as a C text) read back cut short.
inline void writeLineTag(esm_OutStream& outA, const ebs_String& tagA) {
  for (int32 i = 0; i < tagA.length; ++i) outA.write(tagA.cStr()[i]);
  outA.put('\n');
}

// A tag stored in quotes: a quote inside would end it early.
inline void checkQuotedTag(const ebs_String& tagA, const char* sigA, const char* nameA) {
  if (strchr(tagA.cStr(), '"') != nullptr) {
    throw ert_Error("%s: %s holds a '\"' and could not be read back", sigA, nameA);
  }
}

// The old text forms number their nodes and edges: labelA, the number and
// ":"; a number out of sequence raises messageA with it and the expected one.
inline void expectNumbered(esm_InStream& inA, const char* labelA, int32 expectedA, const char* messageA) {
  inA.expect(labelA);
  int32 found = 0;
  inA.read(found);
  if (found != expectedA) throw ert_Error(messageA, found, expectedA);
  inA.expect(":");
}

// A stored node or edge count. One below 0 is taken as stored: replacing
// the nodes or edges by that many leaves none. A binary count above 0 must
// fit in the bytes left before anything is made for it (a made-up count
// would otherwise make that many nodes ahead of any data).
inline void checkStoredCount(esm_InStream& inA, int32 countA, int64 elementBytesA, const char* sigA) {
  if (countA > 0 && inA.ioType() != esm_IO_ASCII) inA.checkCount(countA, elementBytesA, sigA);
}

}  // namespace egp_internal

#endif  // KERNEL_COMMON_SRC_GRAPH_GRAPH_INTERNAL_H_
