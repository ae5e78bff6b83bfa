// vbf_L00Tld1x1Ftr: one stored bit pattern as large as the patch; the
// activity is the share of patch bits that differ from it (0 equal, 1 every
// bit differs). Columns are counted four at a time; a stored width that is
// not a multiple of 4 leaves its last columns out.
#ifndef KERNEL_COMMON_SRC_BITFEATURE_L00TLD1X1FTR_H_
#define KERNEL_COMMON_SRC_BITFEATURE_L00TLD1X1FTR_H_

#include "Kernel/common/src/Basic/bytearr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/BitFeature/feature.h"

class vbf_L00Tld1x1Ftr : public vbf_Feature {
 public:
  vbf_L00Tld1x1Ftr() {}
  vbf_L00Tld1x1Ftr(const vbf_L00Tld1x1Ftr& featureA) : ert_RefCounted(), vbf_Feature() { operator=(featureA); }
  explicit vbf_L00Tld1x1Ftr(const ebs_Object& objectA) { operator=(objectA); }
  ~vbf_L00Tld1x1Ftr() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  using vbf_Feature::operator==;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  int32 patchWidth() const override { return patchWidthE; }
  int32 patchHeight() const override { return patchHeightE; }
  float activity(const uint32* patchA) const override;
  virtual vbf_L00Tld1x1Ftr& operator=(const vbf_L00Tld1x1Ftr& featureA);

  // ptnArrA: one byte per patch bit, 32 per column (non-zero means 1);
  // thrArrA is not used. Height 32, a width that is a non-negative multiple
  // of 4 and a pattern of 32 * width bytes, else refused before any change.
  void create(int32 patchWidthA, int32 patchHeightA, const ebs_ByteArr& ptnArrA, const ebs_ByteArr& thrArrA);

  int32 patchWidthE = 0;
  int32 patchHeightE = 0;
  ebs_IntArr dataArrE;  // the pattern, one word per column
  float activityFactorE = 0.0f;
};

#endif  // KERNEL_COMMON_SRC_BITFEATURE_L00TLD1X1FTR_H_
