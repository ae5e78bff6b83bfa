/*
 * Streams integer vector arrays as text or binary and converts float arrays to them. Reading first
 * settles whether a tag or an older form lies ahead, then leaves the stream at the count, so one
 * body reader serves every form. The template members are defined here and instantiated below for
 * both traits.
 */
#include "Kernel/common/src/Tensor/intvecarr.h"

#include <string>

#include "Kernel/common/src/Tensor/floatpointarr.h"
#include "Kernel/common/src/Tensor/tensor_internal.h"

template <class Traits>
esm_OutStream& ets_IntVecArrOf<Traits>::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ets_internal::writeVecArrBody(*this, outA, " )");
  return outA;
}

template <class Traits>
esm_InStream& ets_IntVecArrOf<Traits>::read(esm_InStream& inA) {
  // Appended, not joined by operator+ of a temporary, which g++ 12 takes for
  // a write past the string's own buffer (-Warray-bounds).
  static const std::string sig =
      std::string("esm_InStream& ").append(Traits::kName).append("::read( esm_InStream& inA )");
  bool text = inA.ioType() == esm_IO_ASCII;
  if (text) {
    // The old label begins with this same word, so the test must leave it unread for expect.
    if (inA.isNext(Traits::kOldWord)) {
      inA.expect(Traits::kOldLabel);
    } else {
      ebs_Object::read(inA);
      inA.expect("size = ");
    }
  } else {
    // Fewer than four bytes ahead also falls through to the tagged read.
    uint8 head[4];
    if (inA.peek(head, 1, 4) == 4 && head[0] == 0 && head[1] == 0 && head[2] == 0 && head[3] == 0) {
      inA.read(head, 1, 4);  // the older form: no tag
    } else {
      ebs_Object::read(inA);
    }
  }
  // The integer arrays' labels include their blanks: "size = ", "( " and ", ".
  ets_internal::readVecArrBody(*this, inA, Traits::kBinarySize, sig.c_str(), "( ", ", ");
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

// The header declares these extern, so another traits type needs a line in both places.
template class ets_IntVecArrOf<ets_Int2DVecArrTraits>;
template class ets_IntVecArrOf<ets_Int3DVecArrTraits>;

void ets_Int2DVecArr::pushBack(const ets_Int2DVec& vecA) { ets_internal::pushBackCopy<ets_Int2DVec>(*this, vecA); }

// The cast picks the array overload; passing arrA unchanged would select this constructor again.
ets_Int2DVecArr::ets_Int2DVecArr(const ets_Float2DVecArr& arrA)
    : ets_Int2DVecArr(static_cast<const ert_TmplArr<ets_Float2DVec>&>(arrA)) {}

ets_Int3DVecArr::ets_Int3DVecArr(const ets_Float3DVecArr& arrA)
    : ets_Int3DVecArr(static_cast<const ert_TmplArr<ets_Float3DVec>&>(arrA)) {}
