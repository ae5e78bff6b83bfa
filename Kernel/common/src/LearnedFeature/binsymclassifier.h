// vlf_BinSymClassifier scores a face with a positive and a negative staged
// feature: as vlf_BinClassifier (patch, shifts, damping, operator), but every
// window counts the positive feature's damped confidence minus the negative
// one's; both features must have as many active stages. No switch. Refused
// before the transform runs: a gray image missing, a transform missing or
// foreign, a feature missing or foreign, an operator of the wrong family, a
// negative border; after it, features of unlike stage counts, then one whose
// window would read past the transformed patch. Older stored forms (1.00)
// become a patch image transform and a logistic operator. One call at a
// time. Any two binary classifiers compare equal (classes only).
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_BINSYMCLASSIFIER_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_BINSYMCLASSIFIER_H_

#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Basic/string.h"
#include "Kernel/common/src/Classifier/classifiers.h"
#include "Kernel/common/src/LearnedFeature/classifierpatch.h"
#include "Kernel/common/src/LearnedFeature/patchsize.h"

class vlf_BinSymClassifier : public vcl_BinClassifier {
 public:
  vlf_BinSymClassifier() {}
  vlf_BinSymClassifier(const vlf_BinSymClassifier& classifierA);
  explicit vlf_BinSymClassifier(const ebs_Object& objectA);
  ~vlf_BinSymClassifier() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  // Always version 1.01; reads 1.01, 1.00 and older.
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  // Class-checked: a binary classifier of another class raises.
  vcl_BinClassifier& operator=(const vcl_BinClassifier& classifierA) override;
  const char* classTag() const override { return tagE.data; }
  float process(eim_Image& imageA, const egp_SpatialGraph& graphA) const override;
  virtual vlf_BinSymClassifier& operator=(const vlf_BinSymClassifier& classifierA);

  ebs_String tagE;
  vlf_PatchSize patchSizeE;
  int32 borderE = 0;
  ebs_ObjectRef patchTrafoE;   // a vde_ImageTrafo
  ebs_ObjectRef posFeatureE;   // a vlf_Feature
  ebs_ObjectRef negFeatureE;   // a vlf_Feature with as many active stages
  float stageBaseE = 0.0f;
  ebs_ObjectRef confOperatorE;  // optional ets_ScalarOperator

 private:
  mutable vlf_ClassifierPatch workE;
};

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_BINSYMCLASSIFIER_H_
