// ebs_RGBByteArr: a growable array of colour triples (ebs_RGB), a plain
// value class on the array template: no object base, no reference count, no
// class tag or version in its stream forms ("size = n ( [r = .., g = .., b =
// ..], ... )" in text; the int32 count and 3 bytes a triple in binary). It
// sizes by the array rule (a reallocation keeps nothing); unlike the array
// template it takes a negative size, from its constructor, a copy or a
// stream, as the size of an array without elements, which writes and reads
// back as it is. Readers check a positive stored count before they size the
// array: one the bytes left cannot hold raises and leaves the array as it
// was; text elements, and binary ones from a stream of unknown length, are
// collected as they are read. The binary form has no tag to detect, so such
// files load with their kind named. One thread at a time.
#ifndef KERNEL_COMMON_SRC_BASIC_RGBBYTEARR_H_
#define KERNEL_COMMON_SRC_BASIC_RGBBYTEARR_H_

#include "Kernel/common/src/Basic/classid.h"
#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/outstream.h"
#include "Kernel/common/src/Basic/pixel.h"
#include "Kernel/common/src/Basic/tmplarr.h"

class ebs_RGBByteArr : public ert_TmplArr<ebs_RGB> {
 public:
  ebs_RGBByteArr() {}
  // sizeA triples, values undefined; no block for sizeA <= 0.
  explicit ebs_RGBByteArr(int32 sizeA) { takeSize(sizeA); }
  ebs_RGBByteArr(const ebs_RGBByteArr& arrA) : ert_TmplArr<ebs_RGB>() { operator=(arrA); }
  ~ebs_RGBByteArr() override {}

  ebs_RGBByteArr& operator=(const ebs_RGBByteArr& arrA);

  // rgbA may be one of the array's own elements.
  void fill(const ebs_RGB& rgbA);

  // The Basic library's row 12 (never created by id).
  virtual const ebs_ClassId& classId() const;
  virtual esm_OutStream& write(esm_OutStream& outA) const;
  virtual esm_InStream& read(esm_InStream& inA);

  // The file's kind detected on opening (text files; binary files carry no
  // tag to detect).
  void load(const char* fileA);
  // The file read as kind ioTypeA.
  void load(const char* fileA, esm_IOType ioTypeA);
  void save(const char* fileA, esm_IOType ioTypeA) const;

 private:
  // The array rule, a negative sizeA included: no element, no block (one is
  // released when fitMemory asks for an exact fit).
  void takeSize(int32 sizeA);
};

#endif  // KERNEL_COMMON_SRC_BASIC_RGBBYTEARR_H_
