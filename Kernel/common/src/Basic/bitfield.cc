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

namespace {

// Four bytes that load reads as the text "0X" and two hexadecimal digits.
bool textShaped(const uint8 (&headA)[4]) {
  static const char kHex[] = "0123456789ABCDEF";
  return headA[0] == '0' && headA[1] == 'X' && headA[2] != 0 && strchr(kHex, headA[2]) != nullptr && headA[3] != 0 &&
         strchr(kHex, headA[3]) != nullptr;
}

// Whether load takes a file of that shape for the text: it does unless the
// name's extension is a picture's, whose io type is binary.
bool shapedLoadsAsText(const char* fileA) {
  const char* name = fileA != nullptr ? fileA : "";
  const char* dot = strrchr(name, '.');
  esm_IOType picture = esm_IO_ASCII;
  return !esm_pictureIOType(ert_String(dot != nullptr ? dot + 1 : ""), picture);
}

}  // namespace

void ebs_BitField::save(const char* fileA, esm_IOType ioTypeA) const {
  esm_SaveFStream out(ert_String(fileA), ioTypeA);
  // A four-byte file "0X" and two hexadecimal digits is either the text of a
  // word 0x10 to 0xFF or the binary form of one of 256 other words; load
  // takes it for one of them by the name (binary under a picture's
  // extension). A save of the other one loaded back as another word: it is
  // refused, and the file stays as it was.
  const uint8 bytes[4] = {static_cast<uint8>(word), static_cast<uint8>(word >> 8), static_cast<uint8>(word >> 16),
                          static_cast<uint8>(word >> 24)};
  const bool asText = shapedLoadsAsText(fileA);
  const bool lost = out.ioType() != esm_IO_ASCII ? asText && textShaped(bytes) : !asText && word >= 0x10 && word <= 0xFF;
  if (lost) {
    throw ert_Error("void ebs_BitField::save( const char* fileA, esm_IOType ioTypeA ) const: 0X%X saved in this form "
                    "under the name '%s' loads back as another word",
                    word, fileA != nullptr ? fileA : "");
  }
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
  uint8 head[4];
  if (!(in.length() == 4 && in._peek(head, 4) == 4 && textShaped(head))) ebs_settleValueForm(in, 4);
  read(in);
}
