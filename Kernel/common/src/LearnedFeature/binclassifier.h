// vlf_BinClassifier scores a face with one staged feature: its image
// transform cuts a patch of patchSizeE plus borderE on every side around the
// landmark graph, the feature is evaluated at every shift 0 ... 2 borderE of
// the window, and the mean of the confidences (damped by stageBaseE per
// stage short of the feature's last active stage when a window is rejected)
// is the score, mapped by the optional confidence operator. With a switch,
// the feature is the element of a feature collection the switch picks for
// the image and graph. Refused before the transform runs: a gray image
// missing, a transform missing or foreign, a feature missing or foreign, a
// switch or operator of the wrong family, a switch index outside the
// collection, a negative border; after it (its own errors first), a feature
// whose window would read past the transformed patch. Older stored forms (1.00)
// become a patch image transform and a logistic operator. The work images
// make process const but not shareable: one call at a time. Any two binary
// classifiers compare equal (classes only).
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_BINCLASSIFIER_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_BINCLASSIFIER_H_

#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Basic/string.h"
#include "Kernel/common/src/Classifier/classifiers.h"
#include "Kernel/common/src/LearnedFeature/classifierpatch.h"
#include "Kernel/common/src/LearnedFeature/patchsize.h"

class vlf_BinClassifier : public vcl_BinClassifier {
 public:
  vlf_BinClassifier() {}
  vlf_BinClassifier(const vlf_BinClassifier& classifierA);
  explicit vlf_BinClassifier(const ebs_Object& objectA);
  ~vlf_BinClassifier() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  // Always version 1.02; reads 1.02, 1.01, 1.00 and older.
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  // Class-checked: a binary classifier of another class raises.
  vcl_BinClassifier& operator=(const vcl_BinClassifier& classifierA) override;
  const char* classTag() const override { return tagE.data; }
  float process(eim_Image& imageA, const egp_SpatialGraph& graphA) const override;
  virtual vlf_BinClassifier& operator=(const vlf_BinClassifier& classifierA);
  virtual ebs_String& tag() { return tagE; }

  ebs_String tagE;
  vlf_PatchSize patchSizeE;
  int32 borderE = 0;
  ebs_ObjectRef switchE;       // optional vcl_Switch
  ebs_ObjectRef patchTrafoE;   // a vde_ImageTrafo
  ebs_ObjectRef featureE;      // a vlf_Feature, or with a switch an ebs_ObjectCollection of them
  float stageBaseE = 0.0f;
  ebs_ObjectRef confOperatorE;  // optional ets_ScalarOperator

 private:
  mutable vlf_ClassifierPatch workE;
};

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_BINCLASSIFIER_H_
