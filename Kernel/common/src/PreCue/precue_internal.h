// The class check the pre-cue library's classes make on an assignment from
// an ebs_Object, and the crop geometry both creators share. Their keyed
// fields use the detection library's helpers (dt_internal.h), which this
// library builds on.
#ifndef KERNEL_COMMON_SRC_PRECUE_PRECUE_INTERNAL_H_
#define KERNEL_COMMON_SRC_PRECUE_PRECUE_INTERNAL_H_

#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/PreCue/precuelib.h"
#include "Kernel/common/src/Tensor/mat3d.h"

class egp_SpatialGraph;

namespace vpt_internal {

// objectA as a Type when its class is classIdA's or derives from it;
// otherwise "ebs_Object& <class>::operator=( const ebs_Object& objectA ) :
// cannot convert class '<source>&' into '<class>&'", nothing changed.
template <class Type>
const Type& assignable(const ebs_Object& objectA, uint32 classIdA) {
  return ebs_assignableAs<Type>(objectA, vpt_classIdOf(classIdA));
}

// The creators' reference graph: "ref graph = " and the object reference
// (text), the reference alone (binary).
void writeRefGraph(esm_OutStream& outA, const ebs_ObjectRef& refA);
void readRefGraph(esm_InStream& inA, ebs_ObjectRef& refA);
// The graph refA holds; an empty reference or another class raises
// formatA (a format with "%s" for the signature, then for the class name or
// "NULL").
const egp_SpatialGraph& heldGraph(const ebs_ObjectRef& refA, const char* formatA, const char* signatureA);

// Truncation toward zero, resp. the nearest integer (ties to even), of a
// crop value that must be a finite int32; otherwise "<signatureA>:\ninvalid
// crop geometry".
int32 cropTrunc(float valueA, const char* signatureA);
int32 cropRound(float valueA, const char* signatureA);

// The axis-parallel crop of a face rolled by the fit fitA: widthA x heightA
// turned by the roll of fitA's pose and enclosed, in float.
void rolledSize(const ets_Float3DMat& fitA, float widthA, float heightA, float& outWidthA, float& outHeightA);

}  // namespace vpt_internal

#endif  // KERNEL_COMMON_SRC_PRECUE_PRECUE_INTERNAL_H_
