#include "Kernel/common/src/PoseFeature/posefeature_internal.h"

#include <cstring>

namespace vpf_internal {

void writeRef(esm_OutStream& outA, const char* keyA, int32 columnA, const ebs_ObjectRef& refA) {
  const bool text = outA.ioType() == esm_IO_ASCII;
  if (text) {
    outA.write(keyA);
    for (int32 i = static_cast<int32>(std::strlen(keyA)); i < columnA; ++i) outA.put(' ');
  }
  refA.write(outA);
  if (text) outA.put('\n');
}

const vpf_Feature& asFeature(const ebs_Object& objectA, const char* signatureA, const char* whatA) {
  if (!objectA.isA(vpf_classIdOf(vpf_CID_Feature))) {
    vbf_internal::refuse(signatureA, "%s is not a pose feature (%s)", whatA, objectA.classId().name);
  }
  return static_cast<const vpf_Feature&>(objectA);
}

void turn(vpf_Feature& featureA, int32 quartersA, const char* signatureA) {
  if (quartersA % 2 != 0 && featureA.patchWidth() != featureA.patchHeight()) {
    vbf_internal::refuse(signatureA, "an odd quarter turn of a %i x %i feature is not supported",
                         featureA.patchWidth(), featureA.patchHeight());
  }
  if (quartersA == 1) featureA.rotateRight90();
  if (quartersA == -1) featureA.rotateLeft90();
  if (quartersA == -2) {
    featureA.rotateLeft90();
    featureA.rotateLeft90();
  }
}

}  // namespace vpf_internal
