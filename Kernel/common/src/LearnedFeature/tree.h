// vlf_Tree: a learned decision tree, a staged feature evaluated by walking
// its vlf_Branch nodes from the root (see branch.h). It has a pose
// specification of its own; the window size is the root branch's. The
// evaluate forms without an opinion, and activity, reset and write a work
// opinion: one call at a time per tree. The root is a branch or nothing:
// another class is read as stored and refused by every use. Copies are
// deep; the work opinion is neither stored nor copied.
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_TREE_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_TREE_H_

#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Basic/string.h"
#include "Kernel/common/src/LearnedFeature/feature.h"
#include "Kernel/common/src/LearnedFeature/opinion.h"
#include "Kernel/common/src/LearnedFeature/specs.h"

class vlf_Branch;

class vlf_Tree : public vlf_Feature {
 public:
  vlf_Tree() {}
  vlf_Tree(const vlf_Tree& treeA);
  explicit vlf_Tree(const ebs_Object& objectA);
  ~vlf_Tree() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  // Forwards to the class-checked assignment.
  vlf_Feature& operator=(const vlf_Feature& featureA) override;

  // Always -1.
  int32 activeStages() const override;
  using vlf_Feature::activeStages;
  const vlf_Specs& specs() const override { return specsE; }
  void specs(const vlf_Specs& specsA) const override { specsE = specsA; }
  // The root branch's; raise without a root.
  int32 patchWidth() const override;
  int32 patchHeight() const override;
  // Without a root 0.0 (work opinion untouched); else the sum over the path
  // walked with the reset work opinion.
  float activity(const vlf_Patch& patchA) const override;
  using vlf_Feature::evaluate;
  // Without a root 0, opinionA untouched; else the walk continuing opinionA.
  int32 evaluate(const vlf_Patch& patchA, vlf_Opinion& opinionA) const override;
  // Without a root 0; else the walk with the reset work opinion.
  int32 evaluate(const vlf_Patch& patchA) const override;
  // The tree's features, then its specification; nothing without a root.
  void roll(float angleA) override;
  void mirror(float angleA) override;
  virtual vlf_Tree& operator=(const vlf_Tree& treeA);

  // The root's drawing (vlf_Branch::toString); empty without a root.
  ebs_String toString() const;
  // The work opinion of the last activity or evaluate without an opinion.
  const vlf_Opinion& opinion() const { return opinionE; }

  ebs_ObjectRef rootE;
  // Set through the const specs( specsA ).
  mutable vlf_Specs specsE;

 private:
  const vlf_Branch& root(const char* sigA) const;

  mutable vlf_Opinion opinionE;
};

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_TREE_H_
