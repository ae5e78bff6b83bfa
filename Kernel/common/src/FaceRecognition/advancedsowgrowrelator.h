// vfr_AdvancedSowGrowRelator, a deprecated relator that also clusters cues:
// seeds at the densest cues ("sow"), clusters grown along similarity links,
// then fused, dissolved and split; new cues assigned to existing clusters;
// cluster-to-cluster and cue-to-cluster similarities. Its stored form is
// written but never read (reading raises the deprecation text). Pair caps
// of 0 or below other than -1, a label array of another size than the cue
// collection and members that are no cues raise. The operations keep their
// work in locals: one relator may serve several threads.
#ifndef KERNEL_COMMON_SRC_FACERECOGNITION_ADVANCEDSOWGROWRELATOR_H_
#define KERNEL_COMMON_SRC_FACERECOGNITION_ADVANCEDSOWGROWRELATOR_H_

#include "Kernel/common/src/Basic/collection.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/FaceRecognition/simnorm.h"
#include "Kernel/common/src/VisualCue/cue.h"

class vfr_AdvancedSowGrowRelator : public evc_Relator {
 public:
  vfr_AdvancedSowGrowRelator() {}
  vfr_AdvancedSowGrowRelator(const vfr_AdvancedSowGrowRelator& relatorA);
  explicit vfr_AdvancedSowGrowRelator(const ebs_Object& objectA);
  ~vfr_AdvancedSowGrowRelator() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override { return ebs_Object::operator==(objectA); }
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  // Always raises the deprecation text.
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  evc_Relator& operator=(const evc_Relator& relatorA) override;

  virtual vfr_AdvancedSowGrowRelator& operator=(const vfr_AdvancedSowGrowRelator& relatorA);

  // Each clustering operation follows the query that says whether the
  // relator offers it; it offers all but the choice of representatives.
  virtual bool canCreateClusters() const { return true; }
  // New clusters among the cues labelled -1 in idArrA (labels above every
  // present one); returns their number. thrA < 0: "sim thr".
  virtual int32 createClusters(const ebs_ObjectCollection& cueArrA, const evc_Relator& relatorA, ebs_IntArr& idArrA,
                               float thrA, int32 maxClusterSizeA) const;
  virtual bool canAssignClusters() const { return true; }
  // Unlabelled cues joined to the existing clusters; returns how many.
  virtual int32 assignClusters(const ebs_ObjectCollection& cueArrA, const evc_Relator& relatorA, ebs_IntArr& idArrA,
                               float thrA) const;
  virtual bool canSelectRepresentatives() const { return false; }
  virtual bool canCompareClusters() const { return true; }
  virtual float compareClusters(const ebs_ObjectCollection& clusterA, const ebs_ObjectCollection& clusterB) const;
  virtual bool canCompareToCluster() const { return true; }
  virtual float compareToCluster(const evc_Cue& cueA, const ebs_ObjectCollection& clusterA) const;

  float simThrE = 0.7f;
  float maxSimThrE = 0.98f;
  float fuseThrE = 1.0f;
  int32 createClustersPairsCapE = 25000000;
  int32 assignClustersPairsCapE = 25000000;
  int32 compareClustersPairsCapE = 10000;
  vfr_SimNorm compareClustersNormE = vfr_SIM_NORM_RMS;
  vfr_SimNorm compareToClusterNormE = vfr_SIM_NORM_MAX;
};

#endif  // KERNEL_COMMON_SRC_FACERECOGNITION_ADVANCEDSOWGROWRELATOR_H_
