// vbf_FullFeature: the masked cover feature. Each pattern has a mask and a
// pattern word per patch column (only the masked rows count), an int16
// threshold on the masked difference and a real vote; the activity is the
// float sum of the votes, added when the difference is at most the threshold
// and subtracted otherwise, in pattern order. No training operation: full
// features come from stored models or assignment.
#ifndef KERNEL_COMMON_SRC_BITFEATURE_FULLFEATURE_H_
#define KERNEL_COMMON_SRC_BITFEATURE_FULLFEATURE_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/shortarr.h"
#include "Kernel/common/src/BitFeature/feature.h"

class vbf_FullFeature : public vbf_Feature {
 public:
  vbf_FullFeature() {}
  vbf_FullFeature(const vbf_FullFeature& featureA) : ert_RefCounted(), vbf_Feature() { operator=(featureA); }
  explicit vbf_FullFeature(const ebs_Object& objectA) { operator=(objectA); }
  ~vbf_FullFeature() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  using vbf_Feature::operator==;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  int32 patchWidth() const override { return patchWidthE; }
  int32 patchHeight() const override { return patchHeightE; }
  float activity(const uint32* patchA) const override;
  virtual vbf_FullFeature& operator=(const vbf_FullFeature& featureA);

  // Scales the votes to a unit sum of magnitudes (all zeros stay zero).
  void normalize();

  int32 patchWidthE = 0;
  int32 patchHeightE = 0;
  ebs_IntArr mpArrE;  // per pattern and column: mask word, then pattern word
  ebs_ShortArr thrArrE;
  ebs_FloatArr ffcArrE;
};

#endif  // KERNEL_COMMON_SRC_BITFEATURE_FULLFEATURE_H_
