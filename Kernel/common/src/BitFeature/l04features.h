// The L04 families: cell weights quantised to levels 0 to 15, stored bit by
// bit in four level words (value 8 first); the activity is the sum of the
// levels of the qualifying cells times the factor, the value of one level.
// create scales a copy of the weights to a unit sum of magnitudes, makes the
// largest 15 levels and rounds halves to even.
//   vbf_L04Cpt4x4Ftr  4x4 cells on an offset, wrapping grid (on at 8 of 16);
//                     the cells that differ from the pattern count
//   vbf_L04Cpt6x6Ftr  6x6 cells, one group of at most 5 x 5 (on at 19 of 36 in
//                     cell rows 0, 2, 4 and 18 in rows 1, 3), width <= 32
//   vbf_L04Tld2x4Ftr  2x4 tiles of 8-column groups with tolerances; the
//                     matching tiles count
//   vbf_L04Dns2x2Ftr  exact 2x2 matches at every position, plus w shift per
//                     match (weights of any sign)
//   vbf_L04Dns2x4Ftr  2x4 blocks at rows 0 to 28 with tolerances 0 to 7
//   vbf_L04Dns3x3Ftr  3x3 blocks at rows 0 to 29 with tolerances 0 to 15
// Weights below 0 are refused where a level cannot hold them (all but the
// 2x2 class). Arrays that do not hold one entry per cell, widths the layout
// cannot hold and grids outside the patch are refused before any change.
// The dense classes compare the row positions 2^(H - ch + 1) - 1 of their
// stored height H (cells ch rows high), so read takes any stored height.
#ifndef KERNEL_COMMON_SRC_BITFEATURE_L04FEATURES_H_
#define KERNEL_COMMON_SRC_BITFEATURE_L04FEATURES_H_

#include "Kernel/common/src/BitFeature/wordfeature.h"

class vbf_L04Cpt4x4Ftr : public vbf_CptFeature {
  VBF_FAMILY_CLASS(vbf_L04Cpt4x4Ftr, vbf_CptFeature)
  VBF_OWN_FORM
 public:
  vbf_L04Cpt4x4Ftr(int16 patchWidthA, int16 patchHeightA, int16 xOffA, int16 yOffA, const ebs_ByteArr& ptnArrA,
                   const ebs_FloatArr& ffcArrA) {
    create(patchWidthA, patchHeightA, xOffA, yOffA, ptnArrA, ffcArrA);
  }
  // Entry i: bit i % 32 of group i / 32; at most 32 entries a group.
  void create(int16 patchWidthA, int16 patchHeightA, int16 xOffA, int16 yOffA, const ebs_ByteArr& ptnArrA,
              const ebs_FloatArr& ffcArrA);

 protected:
  static int32 dataWords(int32 widthA) { return 5 * ((widthA + 15) / 16); }
  static int32 readWords(int32 widthA) { return 5 * ((widthA >> 2) >> 2); }
  static const Shape kShape;
};

class vbf_L04Cpt6x6Ftr : public vbf_CptFeature {
  VBF_FAMILY_CLASS(vbf_L04Cpt6x6Ftr, vbf_CptFeature)
  VBF_OWN_FORM
 public:
  vbf_L04Cpt6x6Ftr(int16 patchWidthA, int16 patchHeightA, int16 xOffA, int16 yOffA, const ebs_ByteArr& ptnArrA,
                   const ebs_FloatArr& ffcArrA) {
    create(patchWidthA, patchHeightA, xOffA, yOffA, ptnArrA, ffcArrA);
  }
  // Entry i < 32: bit i of the one group; later entries set nothing.
  void create(int16 patchWidthA, int16 patchHeightA, int16 xOffA, int16 yOffA, const ebs_ByteArr& ptnArrA,
              const ebs_FloatArr& ffcArrA);

 protected:
  static int32 dataWords(int32) { return 5; }
  // create takes at most 32 columns. A stored form is read up to 41: six cell
  // columns fit the cell word (the sixth at bits 6k, which the first five
  // leave free), while a seventh, shifted by 6, would fall on the first
  // column's bits of the cell row below and merge two cells into one bit. A
  // feature never created or read holds no words and rates 0. Words past the
  // five are kept and never read.
  static const Shape kShape;
};

class vbf_L04Tld2x4Ftr : public vbf_WordFeature {
  VBF_FAMILY_CLASS(vbf_L04Tld2x4Ftr, vbf_WordFeature)
  VBF_OWN_FORM
 public:
  // Entry 32g + 8p + k is tile row k of column pair p of group g; at least
  // 4 * W entries in every array (every tolerance given is checked; further
  // patterns and weights take no part). Returns twice the sum of the weights'
  // magnitudes (2 when all are 0) and stores through offsetPtrA (if given)
  // minus half the activity of a patch on which every tile matches.
  float create(int32 patchWidthA, int32 patchHeightA, const ebs_ByteArr& ptnArrA, const ebs_ByteArr& thrArrA,
               const ebs_FloatArr& ffcArrA, float* offsetPtrA);

 protected:
  void checkRead(int32 widthA, int32 heightA, const ebs_IntArr& dataA) const;
};

class vbf_L04Dns2x2Ftr : public vbf_WordFeature {
  VBF_FAMILY_CLASS(vbf_L04Dns2x2Ftr, vbf_WordFeature)
  VBF_OWN_FORM
 public:
  // Entry c * (H - 1) + y is the cell at column c, row y; width at least 1,
  // height 2 to 32.
  void create(int32 patchWidthA, int32 patchHeightA, const ebs_ByteArr& ptnArrA, const ebs_FloatArr& ffcArrA);

  float wShiftE = 0.0f;  // the smallest normalised weight, added per match

 protected:
  void copyFields(const vbf_L04Dns2x2Ftr& featureA) {
    vbf_WordFeature::copyFields(featureA);
    wShiftE = featureA.wShiftE;
  }
  void checkRead(int32 widthA, int32 heightA, const ebs_IntArr& dataA) const;
};

class vbf_L04Dns2x4Ftr : public vbf_WordFeature {
  VBF_FAMILY_CLASS(vbf_L04Dns2x4Ftr, vbf_WordFeature)
  VBF_OWN_FORM
 public:
  // Entry c * 29 + y; returns and offsets as vbf_L04Tld2x4Ftr::create does.
  float create(int32 patchWidthA, int32 patchHeightA, const ebs_ByteArr& ptnArrA, const ebs_ByteArr& thrArrA,
               const ebs_FloatArr& ffcArrA, float* offsetPtrA);

 protected:
  int32 sizeColumn() const { return 15; }
  void checkRead(int32 widthA, int32 heightA, const ebs_IntArr& dataA) const;
};

class vbf_L04Dns3x3Ftr : public vbf_WordFeature {
  VBF_FAMILY_CLASS(vbf_L04Dns3x3Ftr, vbf_WordFeature)
  VBF_OWN_FORM
 public:
  // Entry c * 30 + y; pattern bits 0 to 8, tolerances 0 to 15.
  void create(int32 patchWidthA, int32 patchHeightA, const ebs_ShortArr& ptnArrA, const ebs_ByteArr& thrArrA,
              const ebs_FloatArr& ffcArrA);

 protected:
  int32 sizeColumn() const { return 15; }
  void checkRead(int32 widthA, int32 heightA, const ebs_IntArr& dataA) const;
};

#endif  // KERNEL_COMMON_SRC_BITFEATURE_L04FEATURES_H_
