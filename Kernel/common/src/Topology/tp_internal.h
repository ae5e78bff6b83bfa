// Helpers shared by the face-model library's classes: the stream mode and
// the refusal of stored data that does not hold together.
#ifndef KERNEL_COMMON_SRC_TOPOLOGY_TP_INTERNAL_H_
#define KERNEL_COMMON_SRC_TOPOLOGY_TP_INTERNAL_H_

#include <utility>

#include "Kernel/common/src/Basic/classid.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/outstream.h"
#include "Kernel/common/src/Tensor/vec2d.h"
#include "Kernel/common/src/Tensor/vec3d.h"

namespace vtp_internal {

// Sets the array's size to sizeA keeping its first sizeA elements. With the
// fit-memory flag set any change of size takes a new block whose contents
// are undefined: a node or triangle array cut so (removeNode) held garbage.
template <class Arr>
void cutKept(Arr& arrA, int32 sizeA) {
  if (!arrA.takesNewBlock(sizeA)) {
    arrA.size(sizeA);
    return;
  }
  Arr kept;
  kept.size(sizeA);
  for (int32 i = 0; i < sizeA; ++i) kept[i] = arrA[i];
  arrA.size(sizeA);
  for (int32 i = 0; i < sizeA; ++i) arrA[i] = kept[i];
}

inline bool isText(const esm_OutStream& outA) { return outA.ioType() == esm_IO_ASCII; }
inline bool isText(const esm_InStream& inA) { return inA.ioType() == esm_IO_ASCII; }

// ert_Error "esm_InStream& <class>::read( esm_InStream& inA ):\n<reason>".
[[noreturn]] void refuseRead(const ebs_ClassId& cidA, const char* formatA, ...) ERT_PRINTF(2, 3);

// Orders three corners so that a.y >= b.y >= c.y by the three swaps the
// rasterisers use (ties keep the earlier order); false when b coincides with
// a or c (approximately), a triangle that covers nothing.
inline bool sortedByY(ets_Float2DVec& aA, ets_Float2DVec& bA, ets_Float2DVec& cA) {
  if (bA.y > aA.y) std::swap(aA, bA);
  if (bA.y < cA.y) std::swap(bA, cA);
  if (bA.y > aA.y) std::swap(aA, bA);
  return !(aA == bA || cA == bA);
}

// Unit vectors as the vector library makes them: the reciprocal of the
// length taken once and multiplied in (a quotient per component differs in
// the last bit). A zero vector stays as it is; a 2-D one is scaled only when
// its squared length is positive.
inline ets_Float3DVec normalized(const ets_Float3DVec& vA) { return vA.normalized(); }

inline ets_Float2DVec normalized(ets_Float2DVec vA) {
  if (vA.x * vA.x + vA.y * vA.y > 0.0f) vA.normalize();
  return vA;
}

}  // namespace vtp_internal

#endif  // KERNEL_COMMON_SRC_TOPOLOGY_TP_INTERNAL_H_
