// The staged bit features: stages of any bit feature evaluated in turn on the
// same patch, each against its threshold, the first stage below its
// threshold ending the evaluation; the margins met are folded into one
// activity. vbf_Sequence weighs each margin (no weights: all 1) and keeps a
// list of text lines; vbf_Cascade adds the margins themselves and keeps one
// text. Both report the patch size of their first stage (0 without stages).
// Every stage holds a vbf_Feature no wider than the first stage (a wider
// one would read column words past the patch; a higher one reads rows of
// the same words), and thresholds (and weights, when there are any) cover
// every stage (no threshold NaN): read, add and assignment keep this so, and a
// stream that breaks it is refused before the feature changes. The staged
// activity with a stage limit equals the activity of the feature cut to its
// first stages, without changing the feature.
#ifndef KERNEL_COMMON_SRC_BITFEATURE_STAGEDFEATURES_H_
#define KERNEL_COMMON_SRC_BITFEATURE_STAGEDFEATURES_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/string.h"
#include "Kernel/common/src/Basic/stringlist.h"
#include "Kernel/common/src/BitFeature/feature.h"

class vbf_Sequence : public vbf_Feature {
 public:
  vbf_Sequence() {}
  vbf_Sequence(const vbf_Sequence& sequenceA) : ert_RefCounted(), vbf_Feature() { operator=(sequenceA); }
  explicit vbf_Sequence(const ebs_Object& objectA) { operator=(objectA); }
  ~vbf_Sequence() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  using vbf_Feature::operator==;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  int32 patchWidth() const override;
  int32 patchHeight() const override;
  float activity(const uint32* patchA) const override;
  virtual vbf_Sequence& operator=(const vbf_Sequence& sequenceA);

  // The activity of the sequence cut to its first stageLimitA stages (all
  // of them when the limit is larger; a limit <= 0 scores 1).
  float activity(const uint32* patchA, int32 stageLimitA) const;
  // Appends a copy of the stage; a weighted sequence gives it weight 1.
  void add(const vbf_Feature& featureA, float thrA);
  int32 stageCount() const { return featureArrE.size(); }

  ebs_ObjectArr featureArrE;
  ebs_FloatArr thrArrE;
  ebs_FloatArr wgtArrE;  // empty: every weight 1
  ebs_StringList infoListE;
};

class vbf_Cascade : public vbf_Feature {
 public:
  vbf_Cascade() {}
  vbf_Cascade(const vbf_Cascade& cascadeA) : ert_RefCounted(), vbf_Feature() { operator=(cascadeA); }
  explicit vbf_Cascade(const ebs_Object& objectA) { operator=(objectA); }
  ~vbf_Cascade() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  using vbf_Feature::operator==;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  int32 patchWidth() const override;
  int32 patchHeight() const override;
  float activity(const uint32* patchA) const override;
  virtual vbf_Cascade& operator=(const vbf_Cascade& cascadeA);

  float activity(const uint32* patchA, int32 stageLimitA) const;
  void add(const vbf_Feature& featureA, float thrA);
  int32 stageCount() const { return featureArrE.size(); }

  ebs_ObjectArr featureArrE;
  ebs_FloatArr thrArrE;
  ebs_String infoE;
};

// The activity of any feature cut to its first stageLimitA stages when it is
// a sequence or a cascade; other features are evaluated whole.
float vbf_stagedActivity(const vbf_Feature& featureA, const uint32* patchA, int32 stageLimitA);

#endif  // KERNEL_COMMON_SRC_BITFEATURE_STAGEDFEATURES_H_
