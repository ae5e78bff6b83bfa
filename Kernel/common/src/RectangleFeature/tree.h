// erf_TreeFeature (a scan feature) and erf_LocalTreeFeature (for a patch
// of fixed size): a decision tree of erf_NodeFeature nodes under a root held
// by value, evaluated as the root evaluates (1 while the root holds no
// feature). A cascade assigned to a tree (a local cascade to a local tree)
// becomes the chain of its stages along upper nodes with every path 0;
// cascades too long for the tree depth bound are refused, and so are stored
// trees deeper than it. No state while evaluating; the nodes'
// features decide about threads. Any two trees compare equal (classes only).
#ifndef KERNEL_COMMON_SRC_RECTANGLEFEATURE_TREE_H_
#define KERNEL_COMMON_SRC_RECTANGLEFEATURE_TREE_H_

#include "Kernel/common/src/RectangleFeature/nodefeature.h"
#include "Kernel/common/src/RectangleFeature/scanfeature.h"
#include "Kernel/common/src/RectangleFeature/stages_internal.h"

class erf_TreeFeature : public erf_ScanFeature, public erf_internal::ScanFrame {
 public:
  erf_TreeFeature() {}
  erf_TreeFeature(const erf_TreeFeature& featureA);
  explicit erf_TreeFeature(const ebs_Object& objectA);
  ~erf_TreeFeature() override {}

  void init();
  // A tree, or a cascade converted into a chain.
  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  // A failed read leaves the tree as it was.
  esm_InStream& read(esm_InStream& inA) override;
  // Empties the reference data, the patch size and the root's feature and
  // children; the scan parameters stay.
  void free() override;

  using erf_ScanFeature::operator=;
  const ege_Cluster2D& refCluster() const override { return refClusterE; }
  const ebs_IntArr& refIdArr() const override { return refIdArrE; }
  int32 patchWidth() const override { return patchWidthE; }
  int32 patchHeight() const override { return patchHeightE; }
  float activity(const eim_IntImage& imageA, int32 xA, int32 yA, float scaleA, uint32 mirrorA) const override;
  float activity(const eim_IntImage& imageA, int32 xA, int32 yA, float scaleA) const override;
  float activity(const eim_IntImage& patchA, float scaleA) const override;
  erf_ScanFeature& operator=(const erf_ScanFeature& featureA) override;
  const erf_ScanParam& preferredScanParam() const override { return preferredScanParamE; }
  virtual erf_TreeFeature& operator=(const erf_TreeFeature& featureA);

  // Neither the root nor a node of its upper chain has a lower node.
  bool isCascade() const;
  // The root becomes a copy of nodeA while it holds no feature; otherwise
  // the root's add, with its refusals.
  void add(const erf_NodeFeature& nodeA);
  const erf_NodeFeature& root() const { return rootE; }

 private:
  erf_NodeFeature rootE;
};

class erf_LocalTreeFeature : public erf_Feature {
 public:
  erf_LocalTreeFeature() {}
  erf_LocalTreeFeature(const erf_LocalTreeFeature& featureA);
  explicit erf_LocalTreeFeature(const ebs_Object& objectA);
  ~erf_LocalTreeFeature() override {}

  // A local tree, or a local cascade converted into a chain.
  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  // Patch size 0 x 0, the root's feature and children released.
  void free() override;

  erf_Feature& operator=(const erf_Feature& featureA) override;
  int32 patchWidth() const override { return patchWidthE; }
  int32 patchHeight() const override { return patchHeightE; }
  float activity(const eim_IntImage& imageA, int32 xA, int32 yA, float scaleA) const override;
  float activity(const eim_IntImage& patchA, float scaleA) const override;
  using erf_Feature::activity;
  virtual erf_LocalTreeFeature& operator=(const erf_LocalTreeFeature& featureA);

  void add(const erf_NodeFeature& nodeA);
  const erf_NodeFeature& root() const { return rootE; }

  int32 patchWidthE = 0;
  int32 patchHeightE = 0;

 private:
  erf_NodeFeature rootE;
};

#endif  // KERNEL_COMMON_SRC_RECTANGLEFEATURE_TREE_H_
