// epi_RFObjectFinder: a module that finds objects in the carrier's main byte
// image with one scanning rectangle feature. in() builds the integral image
// (optionally of the image extended by a border), scans the feature over
// positions and scales (once per mirror code when codes are set), merges
// overlapping detections and orders them by activity; every out() then
// hands out the next one as a graph of the feature's reference points (turned
// by a slant detector's roll estimate when one is set), a box, a confidence
// and the approval flag (set for positive activity only), each starting from
// the objects the carrier came in with. The feature, slant detector, byte
// image and border are checked before the scan; a failed scan leaves no
// detections. Takes the command "set range" (two floats: min and max
// reference distance). Processes approved carriers only by default. One
// thread at a time.
#ifndef KERNEL_COMMON_SRC_API_RFOBJECTFINDER_H_
#define KERNEL_COMMON_SRC_API_RFOBJECTFINDER_H_

#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/Image/intimage.h"
#include "Kernel/common/src/RectangleFeature/scanfeature.h"
#include "Kernel/common/src/Tensor/floatpointarr.h"

class erf_SlantDetector;

class epi_RFObjectFinder : public epi_Module {
 public:
  epi_RFObjectFinder();
  epi_RFObjectFinder(const epi_RFObjectFinder& finderA);
  // Default construction, then the checked assignment from objectA.
  explicit epi_RFObjectFinder(const ebs_Object& objectA);
  ~epi_RFObjectFinder() override;

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void collectivate() override;
  // Drops the feature and the slant detector; the rest stays.
  void free() override;
  void inProcess() const override;
  void outProcess() const override;
  epi_Module& operator=(const epi_Module& moduleA) override;
  epi_DataFlowType dataFlowType() const override { return epi_DATA_PROCESS; }
  ebs_ObjectPtr execute(const ebs_String& commandA, const ebs_ObjectList& objectListA) override;
  void* execute(const ebs_String& commandA, void* argPtrA) override;
  bool canExecute(const ebs_String& commandA) const override;

  // The module part and the stored fields (references clone); work data stays.
  virtual epi_RFObjectFinder& operator=(const epi_RFObjectFinder& finderA);

  // Detections of the last in(), in the order out() hands them out.
  int32 detectionCount() const { return posArrE.size(); }
  const ets_Float2DVec& borderOffset() const { return borderE; }

  ebs_ObjectRef featureRefE;
  erf_ScanParam scanParamE;
  ebs_IntArr mirrorArrE;
  ebs_ObjectRef slantDetectorRefE;
  bool denseSearchE;
  float imageBorderFractionE;

 private:
  // The stored form into this module as it stands (read takes it whole).
  esm_InStream& readInPlace(esm_InStream& inA);
  const erf_ScanFeature& feature(const char* sigA) const;
  const erf_SlantDetector* slantDetector(const char* sigA) const;
  void clearDetections() const;

  // Work data: never stored, copied or compared.
  mutable eim_IntImage integralE;
  mutable ets_Float3DVecArr posArrE;
  mutable ebs_FloatArr actArrE;
  mutable ebs_IntArr mirrorIdxE;
  mutable ebs_IntArr orderE;
  mutable int32 nextE;
  mutable ebs_ObjectSet savedE;
  mutable ets_Float2DVec borderE;
};

#endif  // KERNEL_COMMON_SRC_API_RFOBJECTFINDER_H_
