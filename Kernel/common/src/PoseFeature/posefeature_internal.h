// What the composite pose features share: their referenced objects in the
// keyed stored forms, and the checked views of referenced objects as
// features, so that a stored object of another class is refused by name
// instead of being evaluated as a feature.
#ifndef KERNEL_COMMON_SRC_POSEFEATURE_POSEFEATURE_INTERNAL_H_
#define KERNEL_COMMON_SRC_POSEFEATURE_POSEFEATURE_INTERNAL_H_

#include "Kernel/common/src/Basic/collection.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/BitFeature/feature_internal.h"
#include "Kernel/common/src/PoseFeature/feature.h"

namespace vpf_internal {

// In text the key padded with blanks to columnA characters, the reference's
// form and a line end; in binary the reference's form alone.
void writeRef(esm_OutStream& outA, const char* keyA, int32 columnA, const ebs_ObjectRef& refA);

// objectA as a pose feature; anything else raises "<signatureA>:\n<whatA>
// is not a pose feature (<class>)".
const vpf_Feature& asFeature(const ebs_Object& objectA, const char* signatureA, const char* whatA);

// The collection held by objectA, or null when it is a single object.
inline const ebs_ObjectCollection* asCollection(const ebs_Object& objectA) {
  return dynamic_cast<const ebs_ObjectCollection*>(&objectA);
}

// The quarter turns of a roll step applied to a copy of a feature: 1 right,
// -1 left, -2 left twice. Odd turns of a non-square feature are refused (the
// turned feature would read H x W where its window is W x H).
void turn(vpf_Feature& featureA, int32 quartersA, const char* signatureA);

}  // namespace vpf_internal

#endif  // KERNEL_COMMON_SRC_POSEFEATURE_POSEFEATURE_INTERNAL_H_
