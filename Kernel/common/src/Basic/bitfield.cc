#include "Kernel/common/src/Basic/bitfield.h"

#include "Kernel/common/src/Basic/fstream.h"
#include "Kernel/common/src/Basic/valuefile_internal.h"

#include <cstdio>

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
  // A four-byte file that the text reader takes whole ("0X1F", "0x1f",
  // "1234") loads as that text (valuefile_internal.h): the binary save of
  // the word whose bytes spell it would load back as another word.
  char name[16];
  snprintf(name, sizeof(name), "0X%X", word);
  ebs_refuseTextShapedSave(*this, fileA, ioTypeA, "void ebs_BitField::save( const char* fileA, esm_IOType ioTypeA ) const",
                           name, "word", ebs_ValueForms());
  esm_SaveFStream out(ert_String(fileA), ioTypeA);
  write(out);
  out.close();
}

// A uint32 in binary: 4 bytes, a text of that length ("0X1F", "1234") too.
void ebs_BitField::load(const char* fileA) { ebs_loadFixedValue(*this, fileA, 4); }
