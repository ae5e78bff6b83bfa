#include "Kernel/common/src/Basic/rgbbytearr.h"

#include <vector>

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/fstream.h"

namespace {

const char kReadSig[] = "esm_InStream& ebs_RGBByteArr::read( esm_InStream& inA )";

}  // namespace

ebs_RGBByteArr& ebs_RGBByteArr::operator=(const ebs_RGBByteArr& arrA) {
  if (this == &arrA) return *this;
  // A view of a part of this array's block: where the size rule replaced
  // the block, the view was copied from the freed one. It is copied aside.
  if (holdsPartOf(arrA)) {
    const ebs_RGBByteArr aside(arrA);
    return operator=(aside);
  }
  takeSize(arrA.sizeE);
  for (int32 i = 0; i < sizeE; ++i) data[i] = arrA.data[i];
  return *this;
}

void ebs_RGBByteArr::takeSize(int32 sizeA) {
  if (sizeA >= 0) {
    size(sizeA);
    return;
  }
  if (takesNewBlock(sizeA)) {
    free();
    allocatedSize = sizeA;
    ownData = true;
  }
  sizeE = sizeA;
}

void ebs_RGBByteArr::fill(const ebs_RGB& rgbA) {
  ebs_RGB value = rgbA;
  for (int32 i = 0; i < sizeE; ++i) data[i] = value;
}

const ebs_ClassId& ebs_RGBByteArr::classId() const { return ebs_basicClassId(ebs_CID_RGBByteArr); }

esm_OutStream& ebs_RGBByteArr::write(esm_OutStream& outA) const {
  if (outA.ioType() != esm_IO_ASCII) {
    outA.write(sizeE);
    for (int32 i = 0; i < sizeE; ++i) data[i].write(outA);
    return outA;
  }
  outA.write("size = ");
  outA.write(sizeE);
  outA.write(" ( ");
  for (int32 i = 0; i < sizeE; ++i) {
    if (i > 0) outA.write(", ");
    data[i].write(outA);
  }
  outA.write(" )");
  return outA;
}

esm_InStream& ebs_RGBByteArr::read(esm_InStream& inA) {
  int32 count = 0;
  const bool text = inA.ioType() == esm_IO_ASCII;
  if (!text) {
    inA.read(count);
    if (count > 0) inA.checkCount(count, 3, kReadSig);
    if (inA.remaining() >= 0) {
      takeSize(count);
      for (int32 i = 0; i < count; ++i) data[i].read(inA);
      return inA;
    }
  } else {
    inA.expect("size =");
    inA.read(count);
    inA.expect("(");
  }
  // A text count, or a binary one from a stream of unknown length, says
  // nothing about the bytes behind it (sized first, 2^31 - 1 asked for 6 GB
  // before a triple was there): the triples are collected as they are read,
  // and the array takes them at the end.
  std::vector<ebs_RGB> elements;
  for (int32 i = 0; i < count; ++i) {
    if (text && i > 0) inA.expect(",");
    ebs_RGB element;
    element.read(inA);
    elements.push_back(element);
  }
  if (text) inA.expect(")");
  takeSize(count);
  for (int32 i = 0; i < count; ++i) data[i] = elements[static_cast<size_t>(i)];
  return inA;
}

void ebs_RGBByteArr::load(const char* fileA) { load(fileA, esm_IO_DETECT); }

void ebs_RGBByteArr::load(const char* fileA, esm_IOType ioTypeA) {
  esm_InFStream in(ert_String(fileA != nullptr ? fileA : ""), ioTypeA);
  read(in);
}

void ebs_RGBByteArr::save(const char* fileA, esm_IOType ioTypeA) const {
  esm_SaveFStream out(ert_String(fileA != nullptr ? fileA : ""), ioTypeA);
  write(out);
  out.close();
}
