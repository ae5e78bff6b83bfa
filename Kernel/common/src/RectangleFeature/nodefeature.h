// erf_NodeFeature: one node of a binary decision tree of features, and a
// feature itself (a node stands for the tree below it). Each node owns its
// feature, a threshold and an upper (activity >= threshold) and a lower
// child; copies are deep. While a growth path is marked (path +1 or -1 from
// the root to the bud) evaluation answers +1 for a sample that reaches the
// bud and -1 for one that leaves the path; with every path 0 it is a scoring
// walk: the mean of the margins left through the upper side when the walk
// ends on an accepting node, the last negative margin otherwise, never below
// -1. Every node below the root holds a feature: reading and add refuse
// trees that break this, or that hold other classes in the references, and
// trees deeper than erf_kMaxTreeDepth nodes, which bounds every recursive
// walk. No state while evaluating; changes need exclusive access.
#ifndef KERNEL_COMMON_SRC_RECTANGLEFEATURE_NODEFEATURE_H_
#define KERNEL_COMMON_SRC_RECTANGLEFEATURE_NODEFEATURE_H_

#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/RectangleFeature/feature.h"

// The deepest tree (in nodes along one branch) that add, the conversions
// and the readers accept, one number for all: every tree built reads back.
// Reading a node below the root takes three of the stream's nesting levels
// (the child reference, the object it loads, the node); 20 of the stream's
// bound are left to what holds the tree (a cascade, a feature set, a module
// list). The stream's bound itself, 200 levels, is what keeps the stack.
inline constexpr int32 erf_kMaxTreeDepth = (esm_InStream::kMaxDepth - 20) / 3;

class erf_NodeFeature : public erf_Feature {
 public:
  erf_NodeFeature() {}
  erf_NodeFeature(const erf_NodeFeature& nodeA);
  explicit erf_NodeFeature(const ebs_Object& objectA);
  ~erf_NodeFeature() override {}

  // Threshold, id, path, fpr and fnr to 0.
  void init();
  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  // Releases the feature and both children; the plain fields stay.
  void free() override;

  erf_Feature& operator=(const erf_Feature& featureA) override;
  // The feature's values; a node without a feature raises ert_Error.
  const ege_Cluster2D& refCluster() const override;
  const ebs_IntArr& refIdArr() const override;
  int32 patchWidth() const override;
  int32 patchHeight() const override;
  float activity(const eim_IntImage& imageA, int32 xA, int32 yA, float scaleA, uint32 mirrorA) const override;
  float activity(const eim_IntImage& imageA, int32 xA, int32 yA, float scaleA) const override;
  float activity(const eim_IntImage& patchA, float scaleA) const override;
  virtual erf_NodeFeature& operator=(const erf_NodeFeature& nodeA);

  // Grafts a copy of nodeA (with its subtree) at the bud. Refused, with the
  // tree unchanged: an id already in the tree, a path mark other than +1 or
  // -1 on the way, a grafted node without a feature, a tree grown deeper
  // than erf_kMaxTreeDepth.
  void add(const erf_NodeFeature& nodeA);
  erf_NodeFeature& bud();
  const erf_NodeFeature& bud() const;
  void resetPath();
  void resetPaths() { resetPath(); }
  // First node of that id in pre-order (this, upper subtree, lower subtree).
  erf_NodeFeature* node(int32 idA);
  const erf_NodeFeature* node(int32 idA) const;
  int32 numberOfNodes() const;
  int32 maxId() const;
  int32 depth() const;
  void printTree(esm_OutStream& outA, int32 indentA, bool onPathA) const;

  // The held objects (null when empty).
  const erf_Feature* feature() const { return static_cast<const erf_Feature*>(featureRefE.get()); }
  const erf_NodeFeature* upper() const { return static_cast<const erf_NodeFeature*>(upperRefE.get()); }
  const erf_NodeFeature* lower() const { return static_cast<const erf_NodeFeature*>(lowerRefE.get()); }
  erf_NodeFeature* upper() { return static_cast<erf_NodeFeature*>(upperRefE.get()); }
  erf_NodeFeature* lower() { return static_cast<erf_NodeFeature*>(lowerRefE.get()); }
  // Holds a clone of featureA.
  void feature(const erf_Feature& featureA) { featureRefE.assign(featureA); }

  float thresholdE = 0.0f;
  int32 idE = 0;
  int32 pathE = 0;
  float fprE = 0.0f;
  float fnrE = 0.0f;

 private:
  template <class Eval>
  float evaluate(const Eval& evalA) const;
  template <class Visit>
  void forEach(const Visit& visitA) const;

  ebs_ObjectRef featureRefE;  // an erf_Feature or empty
  ebs_ObjectRef upperRefE;    // an erf_NodeFeature or empty
  ebs_ObjectRef lowerRefE;    // an erf_NodeFeature or empty
};

#endif  // KERNEL_COMMON_SRC_RECTANGLEFEATURE_NODEFEATURE_H_
