// vbf_ScanDetector: finds objects of one kind and pose in a gray image. A
// window of the patch size slides over the scanner's bit image at increasing
// scales; the first feature picks candidate windows (activity above 0), each
// further feature keeps those it also rates above 0, the score being the
// running average of the stage activities. Survivors become (x, y, scale)
// detections of the patch's upper-left corner; overlapping ones are thinned
// within each scale and across scales. A pre-scan may rate only every S-th
// window with the first feature cut to its first L stages, then refine each
// hit in its neighbourhood with the whole feature. When nothing is found the
// one result is the best fallback: position of the best rejected window and
// score (s + b + 1 - n) / n for rejection at stage s with best activity b.
//
// init refuses a detector it cannot run: no feature, elements that are no
// vbf_Feature, fewer bit parameters than features (or ones that are no
// vbf_BitParam), a patch without pixels and features wider than the
// patch; the detector is
// initialised only after success. The pre-scan evaluates the first feature
// through a stage limit, never by cutting the shared feature. process is
// const but uses the work members: one caller at a time.
#ifndef KERNEL_COMMON_SRC_BITFEATURE_SCANDETECTOR_H_
#define KERNEL_COMMON_SRC_BITFEATURE_SCANDETECTOR_H_

#include <vector>

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/BitFeature/bitdetector.h"
#include "Kernel/common/src/BitFeature/bitparam.h"
#include "Kernel/common/src/BitFeature/feature.h"
#include "Kernel/common/src/BitFeature/scanner.h"

class vbf_ScanDetector : public vbf_Detector {
 public:
  vbf_ScanDetector() {}
  vbf_ScanDetector(const vbf_ScanDetector& detectorA) : ert_RefCounted(), vbf_Detector() { operator=(detectorA); }
  explicit vbf_ScanDetector(const ebs_Object& objectA) { operator=(objectA); }
  ~vbf_ScanDetector() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  vbf_Detector& operator=(const vbf_Detector& detectorA) override;
  using vbf_Detector::operator==;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  int32 patchWidth() const override;
  int32 patchHeight() const override;
  const egp_SpatialGraph& refGraph() const override;
  void setRange(float minDistA, float maxDistA) override;
  using vbf_Detector::process;
  int32 process(const eim_ByteImage& imageA, ets_Float3DVecArr& ulsArrA, ebs_FloatArr& actArrA) const override;
  int32 process(const eim_ByteImage& imageA, const ets_Float3DVecArr& inUlsArrA, ets_Float3DVecArr& outUlsArrA,
                ebs_FloatArr& actArrA) const override;
  virtual vbf_ScanDetector& operator=(const vbf_ScanDetector& detectorA);

  void add(const vbf_BitParam& bitParamA, const vbf_Feature& featureA);
  void init() const;
  bool initialised() const { return initialisedE; }
  float rangeMinScale() const { return rangeMinScaleE; }
  float rangeMaxScale() const { return rangeMaxScaleE; }
  const vbf_Scanner& scanner() const { return scannerE; }

  int32 patchWidthE = -1;
  int32 patchHeightE = -1;
  float minDefScaleE = 1.0f;
  float maxDefScaleE = -1.0f;
  float scaleStepE = 1.07177f;
  float overlapThrE = 0.25f;
  int32 borderWidthE = 6;
  int32 borderHeightE = 8;
  ebs_ObjectRef bitParamE;
  ebs_ObjectRef featureE;
  ebs_ObjectRef refGraphE;
  int32 refId1E = 0;
  int32 refId2E = 1;
  int32 preScanStrideE = 1;
  int32 preScanLevelE = 0;
  bool preFilterE = false;

 private:
  // The stages and their bit parameters from the references, checked.
  void formLists(const char* signatureA) const;
  // Whole-image index (column + bitWidthE * row) as a detection at the
  // current scale.
  ets_Float3DVec decode(int64 indexA) const;
  // Rates the candidates with stages fromA on; false when none survives
  // (the fallback is then updated).
  bool confirm(int32 fromA, bool firstScoresA, float& fallbackA, ets_Float3DVec& positionA) const;
  void keepFallback(int32 stageA, float bestA, int64 indexA, float& fallbackA, ets_Float3DVec& positionA) const;
  void report(ets_Float3DVecArr& ulsArrA, ebs_FloatArr& actArrA) const;

  mutable bool initialisedE = false;
  mutable float rangeMinScaleE = -1.0f;
  mutable float rangeMaxScaleE = -1.0f;
  mutable vbf_Scanner scannerE;
  mutable ebs_IntArr candIndexE;
  mutable ebs_FloatArr candScoreE;
  mutable std::vector<const vbf_Feature*> featureListE;
  mutable std::vector<const vbf_BitParam*> bitParamListE;
  // Counted holds on the listed objects: add (or a caller) replaces the
  // objects of the references, while the whole-image form keeps scanning
  // with the lists of init.
  mutable std::vector<ebs_ObjectPtr> listedE;
};

// The add of the scan detectors: a single bit-parameter set and a single
// feature held by the references first become one-element lists (empty
// references empty lists), then copies of the pair are appended. A
// reference holding anything else raises "<signatureA>\n:invalid bit
// parameters" or "<signatureA>\n:invalid feature data"; the references
// change only when both lists took their element.
void vbf_appendScanPair(ebs_ObjectRef& bitParamRefA, ebs_ObjectRef& featureRefA, const vbf_BitParam& bitParamA,
                        const vbf_Feature& featureA, const char* signatureA);

#endif  // KERNEL_COMMON_SRC_BITFEATURE_SCANDETECTOR_H_
