// vfr_SowGrowClusterRelator, a deprecated relator that clusters cues over a
// matrix of all pair similarities computed once per call: seeds are the
// free cues with the densest neighbourhoods, clusters grow by the most
// similar free cue, seeds left alone are dropped, oversized clusters are
// dealt into parts; free cues are assigned to existing clusters greedily.
// Its stored form is written but never read (reading raises the
// deprecation text).
//
// Every negative id entry is free and kept when its cue gets no cluster; an
// id array of another size than the collection raises ert_RangeError; more
// than 11585 cues (a matrix beyond 2^27 entries) are refused before the
// relator is asked. Work lives in the call: one object may serve several
// threads when the relator allows it.
#ifndef KERNEL_COMMON_SRC_FACERECOGNITION_SOWGROWCLUSTERRELATOR_H_
#define KERNEL_COMMON_SRC_FACERECOGNITION_SOWGROWCLUSTERRELATOR_H_

#include "Kernel/common/src/Basic/collection.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/VisualCue/cue.h"

class vfr_SowGrowClusterRelator : public evc_Relator {
 public:
  vfr_SowGrowClusterRelator() {}
  vfr_SowGrowClusterRelator(const vfr_SowGrowClusterRelator& relatorA);
  explicit vfr_SowGrowClusterRelator(const ebs_Object& objectA);
  ~vfr_SowGrowClusterRelator() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  // Always raises the deprecation text.
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  evc_Relator& operator=(const evc_Relator& relatorA) override;

  virtual vfr_SowGrowClusterRelator& operator=(const vfr_SowGrowClusterRelator& relatorA);

  // New clusters among the free cues, numbered above every present id;
  // returns how many. thrA < 0 (or NaN): the stored sow and grow thresholds.
  // Both clustering operations are virtual, after the typed assignment.
  virtual int32 createClusters(const ebs_ObjectCollection& cueArrA, const evc_Relator& relatorA, ebs_IntArr& idArrA,
                       float thrA, int32 maxClusterSizeA) const;
  // Free cues joined to existing clusters; returns how many.
  virtual int32 assignClusters(const ebs_ObjectCollection& cueArrA, const evc_Relator& relatorA, ebs_IntArr& idArrA,
                       float thrA) const;

  float minSowSimThrE = 0.7f;
  float maxSowSimThrE = 0.98f;
  float growSimThrE = 0.7f;
};

#endif  // KERNEL_COMMON_SRC_FACERECOGNITION_SOWGROWCLUSTERRELATOR_H_
