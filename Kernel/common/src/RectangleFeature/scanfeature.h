// erf_ScanParam, the four numbers that shape a scan over positions and
// scales (grid step as a fraction of the reference distance, the range of
// reference distances in image pixels, the ratio between scales), and
// erf_ScanFeature, the features that carry the scan parameters they were
// made for. The parameters are a plain value: reading and assigning accept
// any values, and the scans refuse unusable ones (a step factor not above
// 1, a start not above 0) before they start.
// Any two erf_ScanParam objects compare equal (classes only).
#ifndef KERNEL_COMMON_SRC_RECTANGLEFEATURE_SCANFEATURE_H_
#define KERNEL_COMMON_SRC_RECTANGLEFEATURE_SCANFEATURE_H_

#include "Kernel/common/src/RectangleFeature/feature.h"

class erf_ScanParam : public ebs_Object {
 public:
  erf_ScanParam() {}
  erf_ScanParam(const erf_ScanParam& paramA);
  explicit erf_ScanParam(const ebs_Object& objectA);
  ~erf_ScanParam() override {}

  void init();
  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void collectivate() override {}
  void free() override {}
  virtual erf_ScanParam& operator=(const erf_ScanParam& paramA);

  float refGridBaseE = 0.0f;
  float minRefDistanceE = 0.0f;
  float maxRefDistanceE = 0.0f;
  float scaleStepFactorE = 0.0f;
};

class erf_ScanFeature : public erf_Feature {
 public:
  erf_ScanFeature() {}
  erf_ScanFeature(const erf_ScanFeature& featureA) : ert_RefCounted(), erf_Feature(featureA) {}
  ~erf_ScanFeature() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  using erf_Feature::operator=;
  void paint(eim_FloatImage& imageA) const override;

  virtual erf_ScanFeature& operator=(const erf_ScanFeature& featureA);
  virtual const erf_ScanParam& preferredScanParam() const;
};

#endif  // KERNEL_COMMON_SRC_RECTANGLEFEATURE_SCANFEATURE_H_
