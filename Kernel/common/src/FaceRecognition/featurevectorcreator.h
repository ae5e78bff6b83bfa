// vfr_FeatureVectorCreator, the abstract base of the face-recognition
// library's feature-vector creators: process (pure, from the converter
// library's base) fills a vector from a face image and its landmark graph
// and answers a confidence; kernelCount answers -1 unless a creator samples
// Gabor jets. No data; any two creators compare equal.
#ifndef KERNEL_COMMON_SRC_FACERECOGNITION_FEATUREVECTORCREATOR_H_
#define KERNEL_COMMON_SRC_FACERECOGNITION_FEATUREVECTORCREATOR_H_

#include "Kernel/common/src/Converter/featurevectorcreator.h"

class vfr_FeatureVectorCreator : public vcv_FeatureVectorCreator {
 public:
  vfr_FeatureVectorCreator() {}
  vfr_FeatureVectorCreator(const vfr_FeatureVectorCreator& creatorA)
      : ert_RefCounted(), vcv_FeatureVectorCreator(creatorA) {}
  ~vfr_FeatureVectorCreator() override {}

  using vcv_FeatureVectorCreator::operator=;
  const ebs_ClassId& classId() const override;

  virtual vfr_FeatureVectorCreator& operator=(const vfr_FeatureVectorCreator&) { return *this; }
  virtual int32 kernelCount() const { return -1; }
};

#endif  // KERNEL_COMMON_SRC_FACERECOGNITION_FEATUREVECTORCREATOR_H_
