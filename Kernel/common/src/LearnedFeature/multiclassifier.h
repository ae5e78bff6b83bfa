// vlf_MultiClassifier scores the classes of a face: its image transform cuts
// a patch of patchSizeE plus borderE on every side around the landmark
// graph, each class's staged feature is evaluated at every shift 0 ... 2
// borderE of the window, and the mean of the confidences (damped by
// stageBaseE per stage short of the feature's last active stage when a
// window is rejected) is the class score. The scores pass the optional
// vector map, are squashed into -1 ... 1 by tanh( ( score x confFactorE +
// confOffsetE ) / 2 ) and answered with the best index, the optional class
// value and the confidence (the best output, or the confidence map's value
// when a class value is asked for). Refused before any output: a gray image
// missing, a missing or foreign transform, features missing, empty or
// foreign, a negative border, maps of the wrong family; after the transform
// (its own errors first), an output smaller than the bordered patch, a
// feature whose window would read past it, an empty score vector
// or one that does not match the tags. The work images make process const
// but not shareable: one call at a time. Any two multi-class classifiers
// compare equal (classes only).
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_MULTICLASSIFIER_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_MULTICLASSIFIER_H_

#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Basic/stringlist.h"
#include "Kernel/common/src/Classifier/classifiers.h"
#include "Kernel/common/src/LearnedFeature/classifierpatch.h"
#include "Kernel/common/src/LearnedFeature/patchsize.h"

class vlf_MultiClassifier : public vcl_MultiClassifier {
 public:
  vlf_MultiClassifier() {}
  vlf_MultiClassifier(const vlf_MultiClassifier& classifierA);
  explicit vlf_MultiClassifier(const ebs_Object& objectA);
  ~vlf_MultiClassifier() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  // Text: the eleven keys required, in the written order.
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  // Class-checked: a classifier of another class raises.
  vcl_MultiClassifier& operator=(const vcl_MultiClassifier& classifierA) override;
  int32 numberOfClasses() const override;
  // An index outside 0 ... numberOfClasses() - 1 raises ert_RangeError.
  const char* classTag(int32 indexA) const override;
  float process(const eim_Image& imageA, const egp_SpatialGraph& graphA, ebs_FloatArr& scoreArrA,
                int32* classIndexPtrA, float* classValuePtrA) const override;
  virtual vlf_MultiClassifier& operator=(const vlf_MultiClassifier& classifierA);

  vlf_PatchSize patchSizeE;
  int32 borderE = 0;
  ebs_ObjectRef patchTrafoE;  // a vde_ImageTrafo
  float stageBaseE = 0.0f;
  ebs_ObjectRef featureArrE;  // an ebs_ObjectCollection of vlf_Feature objects
  ebs_ObjectRef vectorMapE;   // optional ets_VectorMap
  float confFactorE = 0.0f;
  float confOffsetE = 0.0f;
  ebs_StringList tagListE;
  ebs_ObjectRef classValMapE;  // optional ets_ScalarMap
  ebs_ObjectRef confMapE;      // optional ets_ScalarMap

 private:
  mutable vlf_ClassifierPatch workE;
};

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_MULTICLASSIFIER_H_
