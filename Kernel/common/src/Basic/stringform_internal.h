// Writing one string in the quoted text form or the zero-terminated binary
// form, refusing what the form cannot carry: a double quote in text (it would
// end the string early) and a zero byte in binary (it would split it). The
// refusal is an ert_Error naming the writer; nothing of the string is written.
#ifndef KERNEL_COMMON_SRC_BASIC_STRINGFORM_INTERNAL_H_
#define KERNEL_COMMON_SRC_BASIC_STRINGFORM_INTERNAL_H_

#include <cstring>

#include "Kernel/common/src/Basic/outstream.h"
#include "Kernel/common/src/Basic/string.h"

inline esm_OutStream& ebs_writeStoredString(esm_OutStream& outA, const ebs_String& stringA, const char* writerA) {
  size_t n = static_cast<size_t>(stringA.length);
  if (outA.ioType() == esm_IO_ASCII) {
    if (memchr(stringA.cStr(), '"', n) != nullptr || memchr(stringA.cStr(), 0, n) != nullptr) {
      throw ert_Error("%s: the string '%s' holds a double quote or a zero byte, which the text form cannot carry", writerA,
                      stringA.cStr());
    }
  } else if (memchr(stringA.cStr(), 0, n) != nullptr) {
    throw ert_Error("%s: the string '%s' holds a zero byte, which the binary form cannot carry", writerA, stringA.cStr());
  }
  return outA << stringA;
}

// The same, with the messages of the writers whose text form took a string up
// to its first zero byte (as the string's own stream form writes it): a
// double quote is refused in text, and a zero byte inside the string in
// either form: in binary it would split the string and shift every later
// one, in text the rest of the string was dropped without an error ("ab<0>cd"
// written "ab").
inline esm_OutStream& ebs_writeQuotedString(esm_OutStream& outA, const ebs_String& stringA, const char* writerA) {
  if (outA.ioType() == esm_IO_ASCII) {
    if (strchr(stringA.cStr(), '"') != nullptr) {
      throw ert_Error("%s: the string '%s' holds a double quote, which the text form cannot carry", writerA,
                      stringA.cStr());
    }
    if (memchr(stringA.cStr(), 0, static_cast<size_t>(stringA.length)) != nullptr) {
      throw ert_Error("%s: the string '%s' holds a zero byte, which the text form cannot carry", writerA,
                      ert_wholeToken(stringA).cStr());
    }
  } else if (memchr(stringA.cStr(), 0, static_cast<size_t>(stringA.length)) != nullptr) {
    throw ert_Error("%s: the string '%s' holds a zero byte, which the binary form cannot carry", writerA, stringA.cStr());
  }
  return outA << stringA;
}

#endif  // KERNEL_COMMON_SRC_BASIC_STRINGFORM_INTERNAL_H_
