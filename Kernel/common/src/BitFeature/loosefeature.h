// The loose features: each element names its own 8-bit cell anywhere in the
// 32-row patch (a column and a row offset), compares it with its pattern,
// and adds its signed int16 weight when at most its threshold of bits
// differ, subtracts it otherwise; the sum times the factor is the activity.
//   vbf_Loose1x8Feature  rows y to y + 7 of column x
//   vbf_Loose2x4Feature  rows y to y + 3 of columns x and x + 1
// Rows past 31 read as 0. Three int16 values an element: position (x in the
// low byte, y in the high one), pattern (low byte) with threshold (high
// byte), weight. read and create refuse positions outside the patch.
#ifndef KERNEL_COMMON_SRC_BITFEATURE_LOOSEFEATURE_H_
#define KERNEL_COMMON_SRC_BITFEATURE_LOOSEFEATURE_H_

#include "Kernel/common/src/Basic/bytearr.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/shortarr.h"
#include "Kernel/common/src/BitFeature/wordfeature.h"
#include "Kernel/common/src/Tensor/intvecarr.h"

class vbf_LooseFeature : public vbf_Feature {
 public:
  vbf_LooseFeature() {}
  vbf_LooseFeature(const vbf_LooseFeature&) : ert_RefCounted(), vbf_Feature() {}
  ~vbf_LooseFeature() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  int32 patchWidth() const override { return patchWidthE; }
  int32 patchHeight() const override { return patchHeightE; }

  // Element i from element i of each array (of one length); weights scaled
  // to a unit sum of magnitudes, the largest held as +-32767.
  void create(int32 patchWidthA, int32 patchHeightA, const ets_Int2DVecArr& posArrA, const ebs_ByteArr& ptnArrA,
              const ebs_ByteArr& thrArrA, const ebs_FloatArr& ffcArrA);

  int32 patchWidthE = 0;
  int32 patchHeightE = 0;
  ebs_ShortArr dataE;
  float activityFactorE = 0.0f;

 protected:
  void copyFields(const vbf_LooseFeature& featureA);
  // The columns a cell reads beyond x: 1 for the 2x4 cells, else 0 (by the
  // class record, so that the base adds no virtual operation).
  int32 extraColumns() const;
};

class vbf_Loose1x8Feature : public vbf_LooseFeature {
  VBF_FAMILY_CLASS(vbf_Loose1x8Feature, vbf_LooseFeature)
};

class vbf_Loose2x4Feature : public vbf_LooseFeature {
  VBF_FAMILY_CLASS(vbf_Loose2x4Feature, vbf_LooseFeature)
};

#endif  // KERNEL_COMMON_SRC_BITFEATURE_LOOSEFEATURE_H_
