// vbf_CoverFeature: a list of bit patterns the size of the patch, each with a
// threshold on the number of bits in which the patch differs from it and a
// signed int16 vote: the vote counts for the patch when the difference is at
// most the threshold and against it otherwise; the vote sum times the
// activity factor is the activity. create builds it from real votes scaled
// to a unit sum of magnitudes and quantised so the largest becomes +-32767.
#ifndef KERNEL_COMMON_SRC_BITFEATURE_COVERFEATURE_H_
#define KERNEL_COMMON_SRC_BITFEATURE_COVERFEATURE_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/shortarr.h"
#include "Kernel/common/src/BitFeature/feature.h"

class vbf_CoverFeature : public vbf_Feature {
 public:
  vbf_CoverFeature() {}
  vbf_CoverFeature(const vbf_CoverFeature& featureA) : ert_RefCounted(), vbf_Feature() { operator=(featureA); }
  explicit vbf_CoverFeature(const ebs_Object& objectA) { operator=(objectA); }
  ~vbf_CoverFeature() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  using vbf_Feature::operator==;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  int32 patchWidth() const override { return patchWidthE; }
  int32 patchHeight() const override { return patchHeightE; }
  float activity(const uint32* patchA) const override;
  virtual vbf_CoverFeature& operator=(const vbf_CoverFeature& featureA);

  // ptnArrA holds patchWidthA words per pattern (none when the width is not
  // positive: such a feature compares no column), thrArrA and ffcArrA one
  // threshold and one vote per pattern. A height other than 32 and arrays
  // that do not fit each other are refused before anything changes. All
  // votes 0 give factor 0 and activity 0.
  void create(int32 patchWidthA, int32 patchHeightA, const ebs_IntArr& ptnArrA, const ebs_ShortArr& thrArrA,
              const ebs_FloatArr& ffcArrA);

  int32 patchWidthE = 0;
  int32 patchHeightE = 0;
  ebs_IntArr ptnArrE;    // pattern i: words i*W to i*W + W - 1, in the patch's word form
  ebs_ShortArr tfcArrE;  // (threshold, vote) per pattern
  float activityFactorE = 0.0f;
};

#endif  // KERNEL_COMMON_SRC_BITFEATURE_COVERFEATURE_H_
