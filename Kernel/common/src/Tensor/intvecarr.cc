#include "Kernel/common/src/Tensor/intvecarr.h"

#include <string>

#include "Kernel/common/src/Basic/arrgrow_internal.h"
#include "Kernel/common/src/Tensor/tensor_internal.h"

template <class Traits>
esm_OutStream& ets_IntVecArrOf<Traits>::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  if (outA.ioType() == esm_IO_ASCII) {
    outA.write("size = ");
    outA.write(this->size());
    outA.write(" ( ");
    for (int32 i = 0; i < this->size(); ++i) {
      if (i > 0) outA.write(", ");
      this->data[i].write(outA);
    }
    outA.write(" )");
  } else {
    outA.write(this->size());
    for (int32 i = 0; i < this->size(); ++i) this->data[i].write(outA);
  }
  return outA;
}

template <class Traits>
esm_InStream& ets_IntVecArrOf<Traits>::read(esm_InStream& inA) {
  static const std::string sig = std::string("esm_InStream& ") + Traits::kName + "::read( esm_InStream& inA )";
  bool text = inA.ioType() == esm_IO_ASCII;
  if (text) {
    if (inA.isNext(Traits::kOldWord)) {
      inA.expect(Traits::kOldLabel);
    } else {
      ebs_Object::read(inA);
      inA.expect("size =");
    }
  } else {
    uint8 head[4];
    if (inA.peek(head, 1, 4) == 4 && head[0] == 0 && head[1] == 0 && head[2] == 0 && head[3] == 0) {
      inA.read(head, 1, 4);  // the older form: no tag
    } else {
      ebs_Object::read(inA);
    }
  }
  int32 count = 0;
  inA.read(count);
  inA.checkCount(count, Traits::kBinarySize, sig.c_str());
  this->size(count);
  if (text) inA.expect("(");
  for (int32 i = 0; i < count; ++i) {
    if (text && i > 0) inA.expect(",");
    this->data[i].read(inA);
  }
  if (text) inA.expect(")");
  return inA;
}

template <class Traits>
void ets_IntVecArrOf<Traits>::save(const char* fileA, esm_IOType ioTypeA) const {
  ets_internal::saveValue(*this, fileA, ioTypeA);
}

template <class Traits>
void ets_IntVecArrOf<Traits>::load(const char* fileA) {
  ets_internal::loadValue(*this, fileA);
}

template class ets_IntVecArrOf<ets_Int2DVecArrTraits>;
template class ets_IntVecArrOf<ets_Int3DVecArrTraits>;

void ets_Int2DVecArr::pushBack(const ets_Int2DVec& vecA) {
  int32 n = size();
  if (n == allocatedSize) {
    ert_TmplArr<ets_Int2DVec> grown;
    grown.size(ebs_doubledCapacity(n));
    for (int32 i = 0; i < n; ++i) grown.data[i] = data[i];
    ebs_takeBlock(*this, grown);
  }
  data[n] = vecA;
  sizeE = n + 1;
}
