// The L01 families: every cell carries a one-bit weight (it takes part or
// not) and the activity is the share of weighted cells that disagree with
// (2x2, compact, 1x1) or agree with (the 2x4 blocks) the stored pattern;
// create sets the factor to 1 / (number of non-zero weight entries), 0 when
// there is none.
//   2x2 cells, four column-pair rules (class: cell on when)
//     vbf_L01Raa2x2Ftr all four pixels   vbf_L01Rao2x2Ftr one full cell row
//     vbf_L01Roo2x2Ftr any pixel         vbf_L01Sum2x2Ftr at least two pixels
//   vbf_L01Cpt4x4Ftr  4x4 cells on an offset, wrapping grid, on at 8 of 16
//   vbf_L01Dns2x4Ftr  2x4 blocks at rows 0 to 28 of every column pair, each
//                     with a tolerance of 0 to 7 differing pixels (W <= 32)
//   vbf_L01Tld1x1Ftr  every pixel its own cell
//   vbf_L01Tld2x4Ftr  2x4 tiles of 8-column groups with tolerances
// create refuses what the family's layout cannot hold (messages below)
// before anything changes, except a tolerance above 7, which is found once
// the patterns are stored.
#ifndef KERNEL_COMMON_SRC_BITFEATURE_L01FEATURES_H_
#define KERNEL_COMMON_SRC_BITFEATURE_L01FEATURES_H_

#include "Kernel/common/src/BitFeature/wordfeature.h"

// The four 2x2 rules share layout and create: W / 2 words, per group of four
// columns a pattern and a weight word with the 32 cells interleaved by cell
// row. ptnArrA and wgtArrA hold one entry per cell (8 * W used), of equal
// length.
class vbf_L01Cell2x2Ftr : public vbf_WordFeature {
 public:
  void create(int32 patchWidthA, int32 patchHeightA, const ebs_ByteArr& ptnArrA, const ebs_IntArr& wgtArrA);

 protected:
  void checkRead(int32 widthA, int32 heightA, const ebs_IntArr& dataA) const;
};

class vbf_L01Raa2x2Ftr : public vbf_L01Cell2x2Ftr {
  VBF_FAMILY_CLASS(vbf_L01Raa2x2Ftr, vbf_L01Cell2x2Ftr)
  VBF_OWN_FORM
};
class vbf_L01Rao2x2Ftr : public vbf_L01Cell2x2Ftr {
  VBF_FAMILY_CLASS(vbf_L01Rao2x2Ftr, vbf_L01Cell2x2Ftr)
  VBF_OWN_FORM
};
class vbf_L01Roo2x2Ftr : public vbf_L01Cell2x2Ftr {
  VBF_FAMILY_CLASS(vbf_L01Roo2x2Ftr, vbf_L01Cell2x2Ftr)
  VBF_OWN_FORM
};
class vbf_L01Sum2x2Ftr : public vbf_L01Cell2x2Ftr {
  VBF_FAMILY_CLASS(vbf_L01Sum2x2Ftr, vbf_L01Cell2x2Ftr)
  VBF_OWN_FORM
};

class vbf_L01Cpt4x4Ftr : public vbf_CptFeature {
  VBF_FAMILY_CLASS(vbf_L01Cpt4x4Ftr, vbf_CptFeature)
  VBF_OWN_FORM
 public:
  vbf_L01Cpt4x4Ftr(int16 patchWidthA, int16 patchHeightA, int16 xOffA, int16 yOffA, const ebs_ByteArr& ptnArrA,
                   const ebs_IntArr& wgtArrA) {
    create(patchWidthA, patchHeightA, xOffA, yOffA, ptnArrA, wgtArrA);
  }
  // Entry i: bit i % 32 of group i / 32 (cell column 4 (i / 32) + 3 - i % 4,
  // cell row (i % 32) / 4). Refuses a grid outside the patch, arrays of
  // unequal length and more entries than the groups hold.
  void create(int16 patchWidthA, int16 patchHeightA, int16 xOffA, int16 yOffA, const ebs_ByteArr& ptnArrA,
              const ebs_IntArr& wgtArrA);

 protected:
  static int32 dataWords(int32 widthA) { return 2 * ((widthA + 15) / 16); }
  static int32 readWords(int32 widthA) { return 2 * ((widthA >> 2) >> 2); }
  static const Shape kShape;
};

class vbf_L01Dns2x4Ftr : public vbf_WordFeature {
  VBF_FAMILY_CLASS(vbf_L01Dns2x4Ftr, vbf_WordFeature)
  VBF_OWN_FORM
 public:
  // Entry 29p + c is block c of column pair p; width 1 to 32.
  void create(int32 patchWidthA, int32 patchHeightA, const ebs_ByteArr& ptnArrA, const ebs_ByteArr& thrArrA,
              const ebs_IntArr& wgtArrA);

 protected:
  void checkRead(int32 widthA, int32 heightA, const ebs_IntArr& dataA) const;
};

class vbf_L01Tld1x1Ftr : public vbf_WordFeature {
  VBF_FAMILY_CLASS(vbf_L01Tld1x1Ftr, vbf_WordFeature)
  VBF_OWN_FORM
 public:
  // Entry 32x + r is the pixel of column x, row r.
  void create(int32 patchWidthA, int32 patchHeightA, const ebs_ByteArr& ptnArrA, const ebs_IntArr& wgtArrA);

 protected:
  void checkRead(int32 widthA, int32 heightA, const ebs_IntArr& dataA) const;
};

class vbf_L01Tld2x4Ftr : public vbf_WordFeature {
  VBF_FAMILY_CLASS(vbf_L01Tld2x4Ftr, vbf_WordFeature)
  VBF_OWN_FORM
 public:
  // Entry 32g + 8k + j is tile row j of column pair k of group g.
  void create(int32 patchWidthA, int32 patchHeightA, const ebs_ByteArr& ptnArrA, const ebs_ByteArr& thrArrA,
              const ebs_IntArr& wgtArrA);

 protected:
  void checkRead(int32 widthA, int32 heightA, const ebs_IntArr& dataA) const;
};

#endif  // KERNEL_COMMON_SRC_BITFEATURE_L01FEATURES_H_
