// Cluster relators: vfr_StdClusterRelator reduces the relator's pair
// similarities of two clusters (every pair below a cap, else a fixed
// pseudo-random draw of cap pairs) or of a cue and a cluster by a
// vfr_SimNorm; vfr_SimMapClusterRelator asks an inner cluster relator and
// shifts its result by an offset that falls with the decimal logarithm of
// the size compared, in full inside a band of similarities and fading
// linearly towards 0 and 1.
//
// Caps of 0 and negative caps other than -1 give 0, never a NaN. The
// similarity map checks its configuration on every read; comparing without
// an inner cluster relator raises, and a similarity whose band end would
// divide by zero (t min 0 below 0, t max 1 above 1) passes unchanged. Both
// hold settings only: calls may run on several threads when the relator
// allows it.
#ifndef KERNEL_COMMON_SRC_FACERECOGNITION_CLUSTERRELATORS_H_
#define KERNEL_COMMON_SRC_FACERECOGNITION_CLUSTERRELATORS_H_

#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/FaceRecognition/simnorm.h"
#include "Kernel/common/src/VisualCue/clustering.h"
#include "Kernel/common/src/VisualCue/cue.h"

class vfr_StdClusterRelator : public evc_ClusterRelator {
 public:
  vfr_StdClusterRelator() {}
  vfr_StdClusterRelator(const vfr_StdClusterRelator& relatorA);
  explicit vfr_StdClusterRelator(const ebs_Object& objectA);
  ~vfr_StdClusterRelator() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  evc_ClusterRelator& operator=(const evc_ClusterRelator& relatorA) override;
  float compareClusters(const evc_Relator& relatorA, const ebs_ObjectCollection& cluster1A,
                        const ebs_ObjectCollection& cluster2A) const override;
  float compareToCluster(const evc_Relator& relatorA, const evc_Cue& cueA,
                         const ebs_ObjectCollection& clusterA) const override;

  virtual vfr_StdClusterRelator& operator=(const vfr_StdClusterRelator& relatorA);

  int32 compareClustersPairsCapE = 10000;
  vfr_SimNorm compareClustersNormE = vfr_SIM_NORM_RMS;
  vfr_SimNorm compareToClusterNormE = vfr_SIM_NORM_MAX;
};

class vfr_SimMapClusterRelator : public evc_ClusterRelator {
 public:
  vfr_SimMapClusterRelator() {}
  vfr_SimMapClusterRelator(const vfr_SimMapClusterRelator& relatorA);
  explicit vfr_SimMapClusterRelator(const ebs_Object& objectA);
  ~vfr_SimMapClusterRelator() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  // Runs checkConsistency after the fields.
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  evc_ClusterRelator& operator=(const evc_ClusterRelator& relatorA) override;
  float compareClusters(const evc_Relator& relatorA, const ebs_ObjectCollection& cluster1A,
                        const ebs_ObjectCollection& cluster2A) const override;
  float compareToCluster(const evc_Relator& relatorA, const evc_Cue& cueA,
                         const ebs_ObjectCollection& clusterA) const override;

  virtual vfr_SimMapClusterRelator& operator=(const vfr_SimMapClusterRelator& relatorA);

  void checkConsistency() const;
  float mapSim(double simA, double sizeA) const;

  ebs_ObjectRef clusterRelatorE;
  bool applyToCompareClustersE = false;
  bool applyToCompareToClusterE = false;
  int32 clusterSizeCapE = 1000;
  float aE = 1.0f;
  float bE = 0.0f;
  float tMinE = 0.0f;
  float tMaxE = 1.0f;

 private:
  const evc_ClusterRelator& inner(const char* sigA) const;
};

#endif  // KERNEL_COMMON_SRC_FACERECOGNITION_CLUSTERRELATORS_H_
