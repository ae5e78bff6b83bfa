#include "Kernel/common/src/Basic/bitfield.h"

#include "Kernel/common/src/Basic/fstream.h"
#include "Kernel/common/src/Basic/valuefile_internal.h"

#include <cstring>

int32 ebs_BitField::highestBit() const {
  for (int32 i = 31; i >= 0; --i) {
    if (word & (1u << i)) return i;
  }
  return -1;
}

int32 ebs_BitField::lowestBit() const {
  for (int32 i = 0; i < 32; ++i) {
    if (word & (1u << i)) return i;
  }
  return 32;
}

esm_OutStream& ebs_BitField::write(esm_OutStream& outA) const {
  outA.writeHex(word);
  return outA;
}

esm_InStream& ebs_BitField::read(esm_InStream& inA) {
  inA.read(word);
  return inA;
}

void ebs_BitField::save(const char* fileA, esm_IOType ioTypeA) const {
  esm_SaveFStream out(ert_String(fileA), ioTypeA);
  write(out);
  out.close();
}

// A uint32 in binary: 4 bytes (the form detected from the first byte alone
// took most binary saves for text). The text form "0X" and upper-case hex
// digits is 4 bytes long too for words 0x10 to 0xFF: a file of that shape
// reads as detected, as before (the binary saves of the 256 words whose bytes
// spell it cannot be told from those texts); any other as the value files.
void ebs_BitField::load(const char* fileA) {
  esm_InFStream in(ert_String(fileA), esm_IO_DETECT);
  static const char kHex[] = "0123456789ABCDEF";
  uint8 head[4];
  const bool textShaped = in.length() == 4 && in._peek(head, 4) == 4 && head[0] == '0' && head[1] == 'X' &&
                          head[2] != 0 && strchr(kHex, head[2]) != nullptr && head[3] != 0 &&
                          strchr(kHex, head[3]) != nullptr;
  if (!textShaped) ebs_settleValueForm(in, 4);
  read(in);
}
