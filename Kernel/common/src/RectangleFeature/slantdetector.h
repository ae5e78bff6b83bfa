// erf_SlantDetector: the in-plane angle of an object already found at a
// position and scale, from one feature per candidate angle: the angle of
// the strongest response (the first on ties), with the response minus the
// mean of all responses as its activity, corrected for the mirror code. It
// has the scan feature's interface but is registered under erf_Feature, and
// is evaluated only through slantActivity (the generic activities refuse).
// Reading takes what was stored; slantActivity refuses a detector without
// features, with fewer angles than features or with an element that is no
// feature. No state of its
// own while evaluating; its features decide about threads. Any two
// detectors compare equal (classes only).
#ifndef KERNEL_COMMON_SRC_RECTANGLEFEATURE_SLANTDETECTOR_H_
#define KERNEL_COMMON_SRC_RECTANGLEFEATURE_SLANTDETECTOR_H_

#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/stringlist.h"
#include "Kernel/common/src/RectangleFeature/stages_internal.h"

class erf_SlantDetector : public erf_ScanFeature, public erf_internal::ScanFrame {
 public:
  erf_SlantDetector() {}
  erf_SlantDetector(const erf_SlantDetector& detectorA);
  explicit erf_SlantDetector(const ebs_Object& objectA);
  ~erf_SlantDetector() override {}

  // Patch size to 0.
  void init();
  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  // A failed read leaves the detector as it was.
  esm_InStream& read(esm_InStream& inA) override;
  // Releases the reference points and ids and sets the patch size to 0; the
  // features, thresholds, angles, tags and scan parameters stay.
  void free() override;

  using erf_ScanFeature::operator=;
  const ege_Cluster2D& refCluster() const override { return refClusterE; }
  const ebs_IntArr& refIdArr() const override { return refIdArrE; }
  int32 patchWidth() const override { return patchWidthE; }
  int32 patchHeight() const override { return patchHeightE; }
  float activity(const eim_IntImage& imageA, int32 xA, int32 yA, float scaleA) const override;
  float activity(const eim_IntImage& patchA, float scaleA) const override;
  using erf_ScanFeature::activity;
  erf_ScanFeature& operator=(const erf_ScanFeature& featureA) override;
  const erf_ScanParam& preferredScanParam() const override { return preferredScanParamE; }
  virtual erf_SlantDetector& operator=(const erf_SlantDetector& detectorA);

  // The angle in radians at the patch of (xA, yA) scaled by scaleA; 0 (then
  // corrected for the mirror code) with activity 0 when the scaled patch
  // does not lie inside the image. A detector without features, or with
  // fewer angles than features, raises ert_Error.
  float slantActivity(const eim_IntImage& imageA, int32 xA, int32 yA, float scaleA, uint32 mirrorA,
                      float* activityPtrA) const;

  ebs_ObjectArr featureArrE;
  ebs_FloatArr thrArrE;
  ebs_FloatArr angleArrE;
  ebs_StringList tagArrE;
};

#endif  // KERNEL_COMMON_SRC_RECTANGLEFEATURE_SLANTDETECTOR_H_
