// The interfaces that the recognition modules' clusterers and cluster
// relators implement: field-less abstract bases that compare single cues only
// through a relator the caller passes in. Both keep the class-tag stored form,
// test the class on assignment (through the most-derived typed assignment)
// and count any object of a derived class as equal.
#ifndef KERNEL_COMMON_SRC_VISUALCUE_CLUSTERING_H_
#define KERNEL_COMMON_SRC_VISUALCUE_CLUSTERING_H_

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/object.h"

class ebs_ObjectCollection;
class evc_Cue;
class evc_Relator;

class evc_Clusterer : public ebs_Object {
 public:
  evc_Clusterer() {}
  // Derived clusterers construct their base part from an object through the
  // class-testing assignment.
  explicit evc_Clusterer(const ebs_Object& objectA);
  evc_Clusterer(const evc_Clusterer&) : ert_RefCounted(), ebs_Object() {}
  ~evc_Clusterer() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;

  virtual evc_Clusterer& operator=(const evc_Clusterer& clustererA);
  // New clusters among the cues whose id entry is negative.
  virtual int32 createClusters(const ebs_ObjectCollection& cueArrA, const evc_Relator& relatorA, ebs_IntArr& idArrA,
                               float thrA, int32 maxClusterSizeA) const = 0;
  // Unclustered cues joined to existing clusters reaching thrA.
  virtual int32 assignClusters(const ebs_ObjectCollection& cueArrA, const evc_Relator& relatorA, ebs_IntArr& idArrA,
                               float thrA) const = 0;
  // Up to countA positions of chosen cues, written into indexArrA.
  virtual int32 selectCues(const ebs_ObjectCollection& cueArrA, const evc_Relator& relatorA, int32 countA,
                           ebs_IntArr& indexArrA) const = 0;

  // The name the recognition modules use for selectCues.
  int32 selectRepresentatives(const ebs_ObjectCollection& cueArrA, const evc_Relator& relatorA, int32 countA,
                              ebs_IntArr& indexArrA) const {
    return selectCues(cueArrA, relatorA, countA, indexArrA);
  }
};

class evc_ClusterRelator : public ebs_Object {
 public:
  evc_ClusterRelator() {}
  explicit evc_ClusterRelator(const ebs_Object& objectA);
  evc_ClusterRelator(const evc_ClusterRelator&) : ert_RefCounted(), ebs_Object() {}
  ~evc_ClusterRelator() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;

  virtual evc_ClusterRelator& operator=(const evc_ClusterRelator& relatorA);
  virtual float compareClusters(const evc_Relator& relatorA, const ebs_ObjectCollection& cluster1A,
                                const ebs_ObjectCollection& cluster2A) const = 0;
  virtual float compareToCluster(const evc_Relator& relatorA, const evc_Cue& cueA,
                                 const ebs_ObjectCollection& clusterA) const = 0;
};

#endif  // KERNEL_COMMON_SRC_VISUALCUE_CLUSTERING_H_
