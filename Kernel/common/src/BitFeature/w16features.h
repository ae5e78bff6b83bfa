// The W16 dense features: an n x n window (n = 3 or 4) at every column and
// row position of the patch, each with its own pattern and threshold (0 to
// 15); where more bits differ than the threshold allows the position fires
// and its int16 weight (stored negated) is added. The activity is that sum
// less sumOffsE, times the factor.
//   vbf_W16Dns3x3Ftr  rows 0 to 29; create halves the weight total into
//                     sumOffsE and doubles the factor, so a patch rates the
//                     scaled weights of its quiet positions less those of
//                     its firing ones
//   vbf_W16Dns4x4Ftr  rows 0 to 28; create keeps sumOffsE and the plain factor
// read refuses arrays whose sizes do not fit the width (n*n*P pattern words,
// 4*P threshold words, P*R weights for P window columns and R rows).
#ifndef KERNEL_COMMON_SRC_BITFEATURE_W16FEATURES_H_
#define KERNEL_COMMON_SRC_BITFEATURE_W16FEATURES_H_

#include "Kernel/common/src/BitFeature/wordfeature.h"

class vbf_W16Feature : public vbf_Feature {
 public:
  vbf_W16Feature() {}
  vbf_W16Feature(const vbf_W16Feature&) : ert_RefCounted(), vbf_Feature() {}
  ~vbf_W16Feature() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  int32 patchWidth() const override { return patchWidthE; }
  int32 patchHeight() const override { return patchHeightE; }

  // Element p = i * R + r of each array (all P * R long) is the window at
  // column i, row r. Height 32, a width of at least n - 1, thresholds of at
  // most 15 (the 4x4 class finds a larger one after storing the weights);
  // the 3x3 class refuses weights whose half total (its sumOffsE) leaves
  // int32, after storing them.
  void create(int32 patchWidthA, int32 patchHeightA, const ebs_ShortArr& ptnArrA, const ebs_ByteArr& thrArrA,
              const ebs_FloatArr& ffcArrA);

  int32 patchWidthE = 0;
  int32 patchHeightE = 0;
  ebs_IntArr ptnArrE;
  ebs_IntArr thrArrE;
  ebs_ShortArr ffcArrE;
  float activityFactorE = 0.0f;
  int32 sumOffsE = 0;

 protected:
  void copyFields(const vbf_W16Feature& featureA);
  // The window's side: 4 for the 4x4 class, else 3 (by the class record, so
  // that the base adds no virtual operation).
  int32 size() const;
  template <int32 kSize>
  float windowActivity(const uint32* patchA) const;
};

class vbf_W16Dns3x3Ftr : public vbf_W16Feature {
  VBF_FAMILY_CLASS(vbf_W16Dns3x3Ftr, vbf_W16Feature)
};

class vbf_W16Dns4x4Ftr : public vbf_W16Feature {
  VBF_FAMILY_CLASS(vbf_W16Dns4x4Ftr, vbf_W16Feature)
};

#endif  // KERNEL_COMMON_SRC_BITFEATURE_W16FEATURES_H_
