// vde_LightEstimator, the abstract light estimator: from an image and the
// landmark graph on it, a vector describing the light on the face (light
// direction x, y, z and the ambient level first, so at least four values).
// No data; any two estimators compare equal (classes only).
#ifndef KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_LIGHTESTIMATOR_H_
#define KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_LIGHTESTIMATOR_H_

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/image.h"
#include "Kernel/common/src/Tensor/floatvec.h"

class vde_LightEstimator : public ebs_Object {
 public:
  vde_LightEstimator() {}
  vde_LightEstimator(const vde_LightEstimator& estimatorA) : ert_RefCounted(), ebs_Object(estimatorA) {}
  explicit vde_LightEstimator(const ebs_Object& objectA) { operator=(objectA); }
  ~vde_LightEstimator() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;

  virtual vde_LightEstimator& operator=(const vde_LightEstimator& estimatorA);
  virtual ets_FloatVec process(const eim_Image& imageA, const egp_SpatialGraph& graphA) const = 0;
};

#endif  // KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_LIGHTESTIMATOR_H_
