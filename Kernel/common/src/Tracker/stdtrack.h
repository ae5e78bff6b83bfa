// vtr_StdTrack follows one object for a tracker of several objects: the
// owned flow moves its graph, the owned revisor corrects it when the flow
// lost the object or the revision interval (chosen by quality) has passed,
// the owned filter smooths it; a similarity threshold (chosen by
// smoothness) decides whether a revised, smoothed or injected graph
// replaces the track's. Configuration (components, ranges, quality,
// smoothness) is stored (1.01 written; binary 1.00 with its second version
// word read) and cloned on assignment; the tracking state (graph,
// confidences, id, last revision time, borrowed detector) is neither
// stored nor copied. Operations that need the flow (init, inject, process)
// or, for a due revision, the revisor raise "no flow" / "no revisor"
// without one; components of another family are refused on read. A revisor
// that came with an assignment or a read has no detector until the next
// init hands the borrowed one over.
#ifndef KERNEL_COMMON_SRC_TRACKER_STDTRACK_H_
#define KERNEL_COMMON_SRC_TRACKER_STDTRACK_H_

#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Tracker/interfaces.h"
#include "Kernel/common/src/Tracker/range.h"

class vtr_StdTrack : public vtr_Track {
 public:
  vtr_StdTrack() {}
  vtr_StdTrack(const vtr_StdTrack& trackA);
  explicit vtr_StdTrack(const ebs_Object& objectA);
  ~vtr_StdTrack() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  vtr_Track& operator=(const vtr_Track& trackA) override;
  const egp_SpatialGraph& graph() const override { return graphE; }
  float confidence() const override { return confE; }
  int32 trackId() const override { return idE; }
  vde_TrackInfo trackInfo() const override;
  void quality(float qualityA) override { qualityE = qualityA; }
  void smoothness(float smoothnessA) override;
  void init(vde_Detector* detectorPtrA, const eim_Image& imageA, const egp_SpatialGraph& graphA, float confidenceA,
            double timeA, int32 idA) override;
  float process(const eim_Image& imageA, double timeA) override;
  void inject(const eim_Image& imageA, const egp_SpatialGraph& graphA, float confidenceA, double timeA) override;
  virtual vtr_StdTrack& operator=(const vtr_StdTrack& trackA);

  vde_Detector* detectorPtr() const { return detectorE; }

  ebs_ObjectRef revisorE;
  ebs_ObjectRef flowE;
  ebs_ObjectRef filterE;
  vtr_Range graphSimThrE;
  vtr_Range revisionIntervalE;
  float qualityE = 0.5f;
  float smoothnessE = 0.1f;

 private:
  vtr_Flow& requireFlow(const char* signatureA) const;

  double lastRevisionE = -3.4028234663852886e+38;
  vde_Detector* detectorE = nullptr;
  egp_SpatialGraph graphE;
  float baseConfE = 0.0f;
  float confE = 0.0f;
  int32 idE = 0;
};

#endif  // KERNEL_COMMON_SRC_TRACKER_STDTRACK_H_
