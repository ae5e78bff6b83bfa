#include "Kernel/common/src/Basic/pixel.h"

#include "Kernel/common/src/Basic/valuefile_internal.h"

namespace {

// Bytes go as 16-bit numbers in text ("%hi") and raw in binary; a text value
// keeps its low 8 bits.
void writeByte(esm_OutStream& outA, const char* labelA, uint8 valueA) {
  if (outA.ioType() != esm_IO_ASCII) {
    outA.write(valueA);
    return;
  }
  outA.write(labelA);
  outA.write(static_cast<int16>(valueA));
}

void readByte(esm_InStream& inA, const char* labelA, uint8& valueA) {
  if (inA.ioType() != esm_IO_ASCII) {
    // The stream's byte read gives 0 past the end; a pixel cut short is an error.
    if (inA.read(&valueA, 1, 1) != 1) inA.parseError("esm_InStream& read( esm_InStream& inA ): could not read binary value");
    return;
  }
  inA.expect(labelA);
  int16 stored = 0;
  inA.read(stored);
  valueA = static_cast<uint8>(stored);
}

void writeFloat(esm_OutStream& outA, const char* labelA, float valueA) {
  if (outA.ioType() == esm_IO_ASCII) outA.write(labelA);
  outA.write(valueA);
}

void readFloat(esm_InStream& inA, const char* labelA, float& valueA) {
  if (inA.ioType() == esm_IO_ASCII) inA.expect(labelA);
  inA.read(valueA);
}

void writeClose(esm_OutStream& outA) {
  if (outA.ioType() == esm_IO_ASCII) outA.write("]");
}

void readClose(esm_InStream& inA) {
  if (inA.ioType() == esm_IO_ASCII) inA.expect("]");
}

}  // namespace

esm_OutStream& ebs_RGB::write(esm_OutStream& outA) const {
  writeByte(outA, "[r = ", r);
  writeByte(outA, ", g = ", g);
  writeByte(outA, ", b = ", b);
  writeClose(outA);
  return outA;
}

esm_InStream& ebs_RGB::read(esm_InStream& inA) {
  readByte(inA, "[r = ", r);
  readByte(inA, ", g = ", g);
  readByte(inA, ", b = ", b);
  readClose(inA);
  return inA;
}

esm_OutStream& ebs_FloatBGR::write(esm_OutStream& outA) const {
  writeFloat(outA, "[b = ", b);
  writeFloat(outA, ", g = ", g);
  writeFloat(outA, ", r = ", r);
  writeClose(outA);
  return outA;
}

esm_InStream& ebs_FloatBGR::read(esm_InStream& inA) {
  readFloat(inA, "[b = ", b);
  readFloat(inA, ", g = ", g);
  readFloat(inA, ", r = ", r);
  readClose(inA);
  return inA;
}

esm_OutStream& ebs_UV::write(esm_OutStream& outA) const {
  writeByte(outA, "[u = ", u);
  writeByte(outA, ", v = ", v);
  writeClose(outA);
  return outA;
}

esm_InStream& ebs_UV::read(esm_InStream& inA) {
  readByte(inA, "[u = ", u);
  readByte(inA, ", v = ", v);
  readClose(inA);
  return inA;
}

// The binary forms are 3, 12 and 2 bytes.
void ebs_RGB::save(const char* fileA, esm_IOType ioTypeA) const {
  ebs_saveFixedValue(*this, fileA, ioTypeA, "void ebs_RGB::save( const char* fileA, esm_IOType ioTypeA ) const");
}
void ebs_RGB::load(const char* fileA) { ebs_loadFixedValue(*this, fileA, 3); }
void ebs_FloatBGR::save(const char* fileA, esm_IOType ioTypeA) const {
  ebs_saveFixedValue(*this, fileA, ioTypeA, "void ebs_FloatBGR::save( const char* fileA, esm_IOType ioTypeA ) const");
}
void ebs_FloatBGR::load(const char* fileA) { ebs_loadFixedValue(*this, fileA, 12); }
void ebs_UV::save(const char* fileA, esm_IOType ioTypeA) const {
  ebs_saveFixedValue(*this, fileA, ioTypeA, "void ebs_UV::save( const char* fileA, esm_IOType ioTypeA ) const");
}
void ebs_UV::load(const char* fileA) { ebs_loadFixedValue(*this, fileA, 2); }
