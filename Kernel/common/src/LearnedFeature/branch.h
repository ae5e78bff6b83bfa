// vlf_Branch: a node of a learned decision tree. It holds an evaluating
// feature, a threshold and a positive and a negative child branch. A step
// adds the feature's activity to the caller's opinion, sets status 0 and
// goes positive when the sum reaches the threshold (status -1 and negative
// otherwise, NaN included), with the confidence set to the sum; the walk
// goes on until a branch without a feature or an empty child. The opinion is
// never reset and its stage, stages and hit stay. Leaves are branches
// without children. Children are branches and the feature a vlf_Feature;
// slots of another class are read as stored: the walk evaluates a child
// feature that is no branch through its own evaluate and raises on anything
// that is no feature. Copies are deep. The pose specification and the window
// size are the feature's; a branch without one raises for them. Every
// feature a walk reaches fits that window: reading refuses a child whose
// feature's window is wider or higher than the branch's feature's, and the
// walk one placed by hand.
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_BRANCH_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_BRANCH_H_

#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Basic/string.h"
#include "Kernel/common/src/LearnedFeature/feature.h"

class vlf_Branch : public vlf_Feature {
 public:
  vlf_Branch() {}
  vlf_Branch(const vlf_Branch& branchA);
  explicit vlf_Branch(const ebs_Object& objectA);
  // Members go in reverse order: negE, posE, then evalE.
  ~vlf_Branch() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  // Forwards to the class-checked assignment.
  vlf_Feature& operator=(const vlf_Feature& featureA) override;

  const vlf_Specs& specs() const override;
  using vlf_Feature::specs;
  int32 patchWidth() const override;
  int32 patchHeight() const override;
  // The sum over the path, walked with a default opinion.
  float activity(const vlf_Patch& patchA) const override;
  using vlf_Feature::evaluate;
  // The walk from this branch (see above); 0 after a positive and -1 after
  // a negative last decision, the opinion's status when it ends at a branch
  // without a feature.
  int32 evaluate(const vlf_Patch& patchA, vlf_Opinion& opinionA) const override;
  // The feature, then the positive and the negative subtree.
  void roll(float angleA) override;
  void mirror(float angleA) override;
  virtual vlf_Branch& operator=(const vlf_Branch& branchA);

  // The child slot at the end of a path (element 0 positive, any other
  // value negative), empty or not; a path of length n names a slot at depth
  // n. A path of length <= 0 raises " path mismatch", an empty or foreign
  // slot on the way "path to requested leaf does not exist".
  ebs_ObjectRef& leaf(const int32* pathA, int32 sizeA);
  const ebs_ObjectRef& leaf(const int32* pathA, int32 sizeA) const;
  // The atoms of this branch's feature and of the features of the branches
  // in every slot the path visits (sizeA + 1 branches).
  int32 atoms(const int32* pathA, int32 sizeA) const;
  using vlf_Feature::atoms;
  // One letter per node (Q, W, R by the feature's exact class, O for other
  // features, X without one), positive children after "-" to the right,
  // negative ones below after a "|" line; no final line end.
  ebs_String toString() const;

  ebs_ObjectRef evalE;
  float thrE = 0.0f;
  ebs_ObjectRef posE;
  ebs_ObjectRef negE;

 private:
  // The evaluating feature; raises (with sigA) without one.
  const vlf_Feature& feature(const char* sigA) const;
  // opA on the feature, then on the positive and the negative child.
  template <class Op>
  void transform(const char* sigA, Op opA);
};

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_BRANCH_H_
