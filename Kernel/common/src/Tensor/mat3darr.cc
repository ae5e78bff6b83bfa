#include "Kernel/common/src/Tensor/mat3darr.h"

#include "Kernel/common/src/Basic/arrgrow_internal.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace {

// Nine raw floats a matrix.
const int32 kMatrixBytes = 36;

}  // namespace

ebs_Object& ets_Float3DMatArr::operator=(const ebs_Object& objectA) {
  if (objectA.isA(ets_classIdOf(ets_CID_Float3DMatArr))) {
    if (const ets_Float3DMatArr* arr = dynamic_cast<const ets_Float3DMatArr*>(&objectA)) return operator=(*arr);
  }
  throw ert_Error("ebs_Object& ets_Float3DMatArr::operator=( const ebs_Object& objectA ): cannot convert class '%s&' into '%s&'",
                  objectA.classId().name, "ets_Float3DMatArr");
}

bool ets_Float3DMatArr::operator==(const ets_Float3DMatArr& arrA) const {
  if (size() != arrA.size()) return false;
  for (int32 i = 0; i < size(); ++i) {
    if (!(data[i] == arrA.data[i])) return false;
  }
  return true;
}

const ebs_ClassId& ets_Float3DMatArr::classId() const { return ets_classIdOf(ets_CID_Float3DMatArr); }

esm_OutStream& ets_Float3DMatArr::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  bool text = outA.ioType() == esm_IO_ASCII;
  if (text) outA.write("size = ");
  outA.write(size());
  if (text) outA.write("\n");
  for (int32 i = 0; i < size(); ++i) {
    data[i].write(outA);
    if (text) outA.write("\n");
  }
  return outA;
}

esm_InStream& ets_Float3DMatArr::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  if (inA.ioType() == esm_IO_ASCII) inA.expect("size =");
  int32 count = 0;
  inA.read(count);
  inA.checkCount(count, kMatrixBytes, "esm_InStream& ets_Float3DMatArr::read( esm_InStream& inA )");
  // Into a fresh array, taken once every matrix is read: read in place, a
  // refused matrix left the array at the stored count with the matrices not
  // reached as they were.
  ebs_readArrFresh(static_cast<ert_TmplArr<ets_Float3DMat>&>(*this), [&](ert_TmplArr<ets_Float3DMat>& freshA) {
    freshA.size(count);
    for (int32 i = 0; i < count; ++i) freshA.data[i].read(inA);
  });
  return inA;
}
