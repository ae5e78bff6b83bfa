// ebs_BitField: 32 flags in one uint32, written "0X%X" in text and as four
// bytes in binary.
#ifndef KERNEL_COMMON_SRC_BASIC_BITFIELD_H_
#define KERNEL_COMMON_SRC_BASIC_BITFIELD_H_

#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/outstream.h"

class ebs_BitField {
 public:
  ebs_BitField() {}  // the owner sets the word
  ebs_BitField(uint32 wordA) : word(wordA) {}

  void bit(int32 indexA, bool valueA) { mask(1u << (static_cast<uint32>(indexA) & 31), valueA); }
  void mask(uint32 maskA, bool valueA) { word = valueA ? (word | maskA) : (word & ~maskA); }
  int32 highestBit() const;
  int32 lowestBit() const;
  esm_OutStream& write(esm_OutStream& outA) const;
  esm_InStream& read(esm_InStream& inA);
  void save(const char* fileA, esm_IOType ioTypeA) const;
  void load(const char* fileA);

  uint32 word;
};

#endif  // KERNEL_COMMON_SRC_BASIC_BITFIELD_H_
