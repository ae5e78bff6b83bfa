// The two abstract bases of the bit-feature detectors. vbf_Detector is a
// detection-library detector that scans a whole byte image (or given
// candidate positions) into (x, y, scale) positions with one score each; the
// face finder calls its two process forms and the patch size. The region
// forms of vde_Detector are not given here: they forward to each other in
// the detection library, whose re-entry guard answers "function is not
// implemented". vbf_LocalDetector moves the nodes of a landmark graph onto an
// image and reports a confidence. Neither base holds data or has a stored
// form of its own; any two detectors of one base compare equal.
#ifndef KERNEL_COMMON_SRC_BITFEATURE_BITDETECTOR_H_
#define KERNEL_COMMON_SRC_BITFEATURE_BITDETECTOR_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/DetectionFramework/detector.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Tensor/floatpointarr.h"

class vbf_Detector : public vde_Detector {
 public:
  vbf_Detector() {}
  vbf_Detector(const vbf_Detector& detectorA) : ert_RefCounted(), vde_Detector(detectorA) {}
  ~vbf_Detector() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  using vde_Detector::operator=;
  using vde_Detector::process;

  const egp_SpatialGraph& refGraph() const override = 0;
  void setRange(float minDistA, float maxDistA) override = 0;

  virtual vbf_Detector& operator=(const vbf_Detector& detectorA);
  // The whole image: positions of the patch's upper-left corner with their
  // scale, one score each; returns the count.
  virtual int32 process(const eim_ByteImage& imageA, ets_Float3DVecArr& ulsArrA, ebs_FloatArr& actArrA) const;
  // The candidates of inUlsArrA that the detector confirms.
  virtual int32 process(const eim_ByteImage& imageA, const ets_Float3DVecArr& inUlsArrA,
                        ets_Float3DVecArr& outUlsArrA, ebs_FloatArr& outActArrA) const;
};

class vbf_LocalDetector : public ebs_Object {
 public:
  vbf_LocalDetector() {}
  vbf_LocalDetector(const vbf_LocalDetector&) : ert_RefCounted(), ebs_Object() {}
  ~vbf_LocalDetector() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;

  virtual vbf_LocalDetector& operator=(const vbf_LocalDetector& detectorA);
  // The activities of the last search, one per scan node.
  virtual ebs_FloatArr actArr() const;
  // Refines the node positions of inGraphA into outGraphA (which may be the
  // same graph) and returns a confidence.
  virtual float process(const eim_ByteImage& imageA, const egp_SpatialGraph& inGraphA,
                        egp_SpatialGraph& outGraphA) const = 0;
};

#endif  // KERNEL_COMMON_SRC_BITFEATURE_BITDETECTOR_H_
