#include "Kernel/common/src/FaceRecognition/featurevectorcreator.h"

#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"

const ebs_ClassId& vfr_FeatureVectorCreator::classId() const {
  return vfr_classIdOf(vfr_CID_FeatureVectorCreator);
}
