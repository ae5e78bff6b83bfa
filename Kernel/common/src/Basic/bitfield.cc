#include "Kernel/common/src/Basic/bitfield.h"

#include "Kernel/common/src/Basic/fstream.h"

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

void ebs_BitField::load(const char* fileA) {
  esm_InFStream in(ert_String(fileA), esm_IO_DETECT);
  read(in);
}
