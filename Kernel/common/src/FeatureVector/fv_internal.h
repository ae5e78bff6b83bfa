// What the vfv_ classes share: the class check of an assignment from an
// ebs_Object and the cue-model creators' check of the model they hold.
#ifndef KERNEL_COMMON_SRC_FEATUREVECTOR_FV_INTERNAL_H_
#define KERNEL_COMMON_SRC_FEATUREVECTOR_FV_INTERNAL_H_

#include <functional>

#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/DetectionFramework/dt_internal.h"
#include "Kernel/common/src/FeatureVector/cuemodel.h"
#include "Kernel/common/src/FeatureVector/featurevectorlib.h"

namespace vfv_internal {

// objectA as a Type when its class is classIdA's or derives from it;
// otherwise "ebs_Object& <class>::operator=( const ebs_Object& objectA ) :
// cannot convert class '<source>&' into '<class>&'", nothing changed.
template <class Type>
const Type& assignable(const ebs_Object& objectA, uint32 classIdA) {
  return ebs_assignableAs<Type>(objectA, vfv_classIdOf(classIdA));
}

// The model refA holds: "<sigA>:\ncue model missing" when empty,
// "<sigA>:\ninvalid cue model" when it is no vfv_CueModel.
const vfv_CueModel& heldCueModel(const ebs_ObjectRef& refA, const char* sigA);

// modelA's vecSize, for a vector sized before its jets are sampled:
// "<sigA>:\nfeature vector above %i elements" beyond vfv_kMaxVectorSize.
int32 boundedVecSize(const vfv_CueModel& modelA, const char* sigA);

using vde_internal::isText;

// A reference read one nesting level deeper (the stream bounds the depth).
inline void readNested(esm_InStream& inA, ebs_ObjectRef& refA) {
  esm_InStream::Nesting nesting(inA);
  refA.read(inA);
}

// The object held by refA when it is of class classIdA or derives from it;
// null for an empty reference or another class.
template <class Type>
Type* held(const ebs_ObjectRef& refA, const ebs_ClassId& classIdA) {
  if (refA.isNull() || !refA.get()->isA(classIdA)) return nullptr;
  return dynamic_cast<Type*>(refA.get());
}

// The text form of the creators whose fields stand between braces: "{" on a
// line of its own, the fields indented by one tab, "}".
void writeOpen(esm_OutStream& outA);
void writeClose(esm_OutStream& outA);
// "{", then rounds until "}": roundA tries each key once (the match
// functions below); a round that reads nothing raises "'}' expected".
void readRounds(esm_InStream& inA, const std::function<void()>& roundA);
// When keyA comes next: "=" and the value (a reference with its nesting
// bounded, or a plain value); whether it came.
bool matchRef(esm_InStream& inA, const char* keyA, ebs_ObjectRef& refA);
bool matchValue(esm_InStream& inA, const char* keyA, bool& valueA);
bool matchValue(esm_InStream& inA, const char* keyA, float& valueA);
bool matchValue(esm_InStream& inA, const char* keyA, int32& valueA);
bool matchValue(esm_InStream& inA, const char* keyA, ebs_Object& valueA);

}  // namespace vfv_internal

#endif  // KERNEL_COMMON_SRC_FEATUREVECTOR_FV_INTERNAL_H_
