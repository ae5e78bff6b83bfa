// vfr_VbfLandmarker refines the main spatial graph of an approved carrier
// with a bit-feature local detector, or with a collection of them one after
// the other (confidence: their mean), and, with an SDK graph set, warps a
// copy of that graph onto the refined landmarks as the toolkit graph. The
// carrier is approved whatever the confidence. A missing detector, image,
// graph, an empty collection or one holding other classes, and an SDK graph
// of another class are refused before anything changes. No commands. One
// module serves one thread at a time (the fitted map is working state).
#ifndef KERNEL_COMMON_SRC_FACERECOGNITION_VBFLANDMARKER_H_
#define KERNEL_COMMON_SRC_FACERECOGNITION_VBFLANDMARKER_H_

#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Geometry/rbfmap2d.h"

class vfr_VbfLandmarker : public epi_Module {
 public:
  vfr_VbfLandmarker() {}
  vfr_VbfLandmarker(const vfr_VbfLandmarker& landmarkerA);
  explicit vfr_VbfLandmarker(const ebs_Object& objectA);
  ~vfr_VbfLandmarker() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override { return ebs_Object::operator==(objectA); }
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  void inProcess() const override;
  epi_Module& operator=(const epi_Module& moduleA) override;

  virtual vfr_VbfLandmarker& operator=(const vfr_VbfLandmarker& landmarkerA);

  ebs_ObjectRef detectorE;
  ebs_ObjectRef sdkGraphE;

 private:
  // The stored form into this module as it stands (read takes it whole).
  esm_InStream& readInPlace(esm_InStream& inA);
  mutable ege_RBFMap2D mapE;
};

#endif  // KERNEL_COMMON_SRC_FACERECOGNITION_VBFLANDMARKER_H_
