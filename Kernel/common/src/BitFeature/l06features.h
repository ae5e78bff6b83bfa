// The L06 dense families: an SxS cell at every position where it fits,
// each with its own pattern, tolerance (0 to 15 differing pixels) and weight
// quantised to levels 0 to 63 in six level planes (value 32 first); the
// activity is the level sum of the matching cells times the factor.
//   vbf_L06Dns3x3Ftr    3x3 cells, rows 0 to 29, 19 words a cell column
//   vbf_L06Dns4x4Ftr    4x4 cells, rows 0 to 28, 26 words a cell column
//   vbf_L06DnsNx4x4Ftr  N layers of 4x4 grids on one patch, levels added
// create returns twice the sum of the weights' magnitudes (2 when all are 0)
// and stores through offsetPtrA (if given) minus half the activity of a
// patch on which every cell matches. Weights below 0, tolerances above 15,
// arrays shorter than the cells in use and widths without a cell column are
// refused (the widths, lengths and weights before any change); longer
// arrays are taken, of any lengths, every tolerance and weight counting.
// activity compares the row positions 2^(H - S + 1) - 1 of the stored
// height H (29 or 30 at 32), so read takes any stored height.
#ifndef KERNEL_COMMON_SRC_BITFEATURE_L06FEATURES_H_
#define KERNEL_COMMON_SRC_BITFEATURE_L06FEATURES_H_

#include "Kernel/common/src/BitFeature/wordfeature.h"

class vbf_L06Dns3x3Ftr : public vbf_WordFeature {
  VBF_FAMILY_CLASS(vbf_L06Dns3x3Ftr, vbf_WordFeature)
  VBF_OWN_FORM
 public:
  // Entry c * 30 + y; pattern bits 0 to 8.
  float create(int32 patchWidthA, int32 patchHeightA, const ebs_ShortArr& ptnArrA, const ebs_ShortArr& thrArrA,
               const ebs_FloatArr& ffcArrA, float* offsetPtrA);

 protected:
  int32 sizeColumn() const { return 15; }
  void checkRead(int32 widthA, int32 heightA, const ebs_IntArr& dataA) const;
};

class vbf_L06Dns4x4Ftr : public vbf_WordFeature {
  VBF_FAMILY_CLASS(vbf_L06Dns4x4Ftr, vbf_WordFeature)
  VBF_OWN_FORM
 public:
  // Entry c * 29 + y; pattern bits 0 to 15.
  float create(int32 patchWidthA, int32 patchHeightA, const ebs_ShortArr& ptnArrA, const ebs_ShortArr& thrArrA,
               const ebs_FloatArr& ffcArrA, float* offsetPtrA);

 protected:
  int32 sizeColumn() const { return 15; }
  void checkRead(int32 widthA, int32 heightA, const ebs_IntArr& dataA) const;
};

class vbf_L06DnsNx4x4Ftr : public vbf_WordFeature {
  VBF_FAMILY_CLASS(vbf_L06DnsNx4x4Ftr, vbf_WordFeature)
  VBF_OWN_FORM
 public:
  // Entry (L * n + c) * 29 + y; the layer count is the pattern count over
  // n * 29 (later patterns are left out; the tolerance and weight arrays
  // must hold as many entries as the layers use); width at least 4.
  float create(int32 patchWidthA, int32 patchHeightA, const ebs_ShortArr& ptnArrA, const ebs_ShortArr& thrArrA,
               const ebs_FloatArr& ffcArrA, float* offsetPtrA);

  int32 layersE = 0;

 protected:
  void copyFields(const vbf_L06DnsNx4x4Ftr& featureA) {
    vbf_WordFeature::copyFields(featureA);
    layersE = featureA.layersE;
  }
  void checkRead(int32 widthA, int32 heightA, const ebs_IntArr& dataA) const;
};

#endif  // KERNEL_COMMON_SRC_BITFEATURE_L06FEATURES_H_
