// Helpers the gender library's features share: the class-checked source of
// an assignment from an ebs_Object, and the stored fields (text: the key, the
// value, a line end; binary: the value alone; reading expects the key in
// text only).
#ifndef KERNEL_COMMON_SRC_GENDERCLASSIFICATION_VGC_INTERNAL_H_
#define KERNEL_COMMON_SRC_GENDERCLASSIFICATION_VGC_INTERNAL_H_

#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/GenderClassification/genderlib.h"
#include "Kernel/common/src/PoseFeature/feature.h"
#include "Kernel/common/src/PoseFeature/posefeaturelib.h"

namespace vgc_internal {

// objectA as a Type when its class is classIdA's or derives from it;
// otherwise "<signatureA> : cannot convert class '<source>&' into
// '<target>&'". Nothing has changed when it throws.
template <class Type>
const Type& checkedSource(const ebs_Object& objectA, uint32 classIdA, const char* signatureA) {
  return ebs_checkedSource<Type>(objectA, vgc_classIdOf(classIdA), signatureA);
}

// The pose feature a feature's array starts with; an empty array, an empty
// first element or one of another class raises with signatureA.
inline const vpf_Feature& firstPoseFeature(const ebs_ObjectArr& arrA, const char* signatureA) {
  const vpf_Feature* feature = arrA.size() > 0 ? dynamic_cast<const vpf_Feature*>(arrA[0].get()) : nullptr;
  if (feature == nullptr || !feature->isA(vpf_classIdOf(vpf_CID_Feature))) {
    throw ert_Error("%s:\nfirst element of the feature array is no vpf_Feature", signatureA);
  }
  return *feature;
}

template <class Write>
void field(esm_OutStream& outA, const char* keyA, Write fA) {
  const bool text = outA.ioType() == esm_IO_ASCII;
  if (text) outA.write(keyA);
  fA();
  if (text) outA.newLine();
}

inline void key(esm_InStream& inA, const char* keyA) {
  if (inA.ioType() == esm_IO_ASCII) inA.expect(keyA);
}

}  // namespace vgc_internal

#endif  // KERNEL_COMMON_SRC_GENDERCLASSIFICATION_VGC_INTERNAL_H_
