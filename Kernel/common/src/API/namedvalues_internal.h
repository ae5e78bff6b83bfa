// The name tables behind the processing library's enumerations and data-
// carrier ids: one first name per value (the only one ever produced) and up
// to two further accepted forms. Lookups compare whole texts exactly (case,
// length, blanks). The stream helpers give every enumeration the same forms:
// text the bare first name, binary four raw little-endian bytes unchecked.
#ifndef KERNEL_COMMON_SRC_API_NAMEDVALUES_INTERNAL_H_
#define KERNEL_COMMON_SRC_API_NAMEDVALUES_INTERNAL_H_

#include <cstring>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/outstream.h"
#include "Kernel/common/src/Basic/string.h"

namespace epi_internal {

struct NamedValue {
  uint32 value;
  const char* first;
  const char* second;  // null: none
  const char* third;   // null: none
};

template <size_t N>
const char* firstNameOf(const NamedValue (&tableA)[N], uint32 valueA) {
  for (const NamedValue& entry : tableA) {
    if (entry.value == valueA) return entry.first;
  }
  return nullptr;
}

template <size_t N>
bool valueNamed(const NamedValue (&tableA)[N], const char* textA, uint32& valueA) {
  if (textA == nullptr) textA = "";
  for (const NamedValue& entry : tableA) {
    if (strcmp(entry.first, textA) == 0 || (entry.second != nullptr && strcmp(entry.second, textA) == 0) ||
        (entry.third != nullptr && strcmp(entry.third, textA) == 0)) {
      valueA = entry.value;
      return true;
    }
  }
  return false;
}

// nameOfA raises for a value outside the table; the binary form writes any
// value as it is.
template <class Enum>
esm_OutStream& writeNamed(esm_OutStream& outA, Enum valueA, const char* (*nameOfA)(Enum)) {
  if (outA.ioType() == esm_IO_ASCII) {
    outA.write(nameOfA(valueA));
  } else {
    outA.write(static_cast<uint32>(valueA));
  }
  return outA;
}

// One token in text (the separator after it stays in the stream); the
// variable changes only once the value is known.
template <class Enum>
esm_InStream& readNamed(esm_InStream& inA, Enum& valueA, Enum (*parseA)(const char*)) {
  if (inA.ioType() == esm_IO_ASCII) {
    ert_String token;
    inA >> token;
    // A zero byte inside the token ended its text early, so a damaged form
    // read as the name in front of it; shown as \0 it matches no name.
    token = ert_wholeToken(token);
    const char* text = token.cStr() != nullptr ? token.cStr() : "";
    valueA = parseA(text);
  } else {
    uint32 raw = 0;
    inA.read(raw);
    valueA = static_cast<Enum>(raw);
  }
  return inA;
}

}  // namespace epi_internal

#endif  // KERNEL_COMMON_SRC_API_NAMEDVALUES_INTERNAL_H_
