// erf_LocalFeatureSet: the local features that place the landmarks of a
// face graph, one entry per landmark in list order, with the reference graph
// in whose frame the entries' positions are given. An entry is an
// ebs_ObjectSet holding the feature under id 0, an ets_Float3DVecArr of
// position, range and step under id 1 and the tag (ebs_StringObj) under id
// 2. A passive container: it evaluates nothing. Reading takes the current
// form and the old parallel-array forms (1.00 and 1.01), refusing old lists
// shorter than the feature array. The list's cursor moves even in const
// operations: one thread at a time. Any two sets compare equal (classes
// only).
#ifndef KERNEL_COMMON_SRC_RECTANGLEFEATURE_LOCALFEATURESET_H_
#define KERNEL_COMMON_SRC_RECTANGLEFEATURE_LOCALFEATURESET_H_

#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/Geometry/cluster2d.h"
#include "Kernel/common/src/RectangleFeature/rectfeaturelib.h"
#include "Kernel/common/src/Tensor/vec3d.h"

class erf_LocalFeatureSet : public ebs_Object {
 public:
  erf_LocalFeatureSet() {}
  erf_LocalFeatureSet(const erf_LocalFeatureSet& setA);
  explicit erf_LocalFeatureSet(const ebs_Object& objectA);
  ~erf_LocalFeatureSet() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  // The graph released and every entry removed.
  void free() override;
  virtual erf_LocalFeatureSet& operator=(const erf_LocalFeatureSet& setA);

  // Appends a copy of the entry.
  void append(const ebs_Object& entryA);
  // x and y of every entry's position; an entry without a position vector
  // raises ert_Error.
  void posCluster(ege_Cluster2D& clusterA) const;
  ege_Cluster2D posCluster() const;
  // The tags and, for local trees and local cascades, the trees sideways.
  void printTrees(esm_OutStream& outA) const;
  // Every entry in text form to dirA/NodeNN.txt, the folder made first.
  void saveNodes(const char* dirA) const;

  const ebs_ObjectList& localList() const { return localListE; }
  const ebs_ObjectRef& refGraphRef() const { return refGraphRefE; }
  ebs_ObjectRef& refGraphRef() { return refGraphRefE; }

 private:
  ebs_ObjectRef refGraphRefE;
  ebs_ObjectList localListE;
};

// A new entry: the tag (empty for null) under id 2, a copy of the feature
// under id 0, position, range and step under id 1.
ebs_ObjectSet erf_localEntry(const ebs_Object& featureA, const ets_Float3DVec& posA, const ets_Float3DVec& rangeA,
                             const ets_Float3DVec& stepA, const char* tagA);

#endif  // KERNEL_COMMON_SRC_RECTANGLEFEATURE_LOCALFEATURESET_H_
