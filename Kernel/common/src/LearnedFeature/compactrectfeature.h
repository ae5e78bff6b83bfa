// vlf_CompactRectFeature: a staged feature of Haar-like rectangle atoms
// (vlf_CompactRectData). The window is normalised once by its standard
// deviation (its own statistics, or the caller's inverse deviation in the
// invDevA forms) into an integer scale; each atom's pattern sum times that
// scale plus its offset selects one of 16 bins by its top bits, all in
// 32-bit integers that wrap; a stage sums its atoms' shifted codes as an
// integer and adds them to the running float activity with one rounding.
// Windows whose variance is below the minimum (or NaN) are rejected by the
// forms that measure it; scales beyond int32 saturate (NaN gives 0).
// Reading refuses negative stage sizes, fewer rejection thresholds than
// stages, invalid types and atoms outside the window.
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_COMPACTRECTFEATURE_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_COMPACTRECTFEATURE_H_

#include "Kernel/common/src/LearnedFeature/compactfeature.h"
#include "Kernel/common/src/LearnedFeature/compactrectdata.h"

// The pattern sum of an atom times its arg weight, from the integral image
// at the window's top-left entry (row pitch intWidthA), in 32-bit integers
// that wrap; 0 for a type above 18.
namespace vlf_internal {

// The integral-table corners of a pattern that carry a weight: corner
// (col, row) of the cell grid weighs f(c-1, r-1) - f(c, r-1) - f(c-1, r) +
// f(c, r), f the cell factors (0 outside the grid). typeA below 19.
struct RectCorners {
  int32 count = 0;
  int32 col[16];
  int32 row[16];
  int32 weight[16];
};
const RectCorners& rectCorners(int32 typeA);

// The same pattern as a few weighted boxes of cells (columns col0 .. col1,
// rows row0 .. row1 of the cell grid, ends excluded): the whole grid times
// the most common factor, then each block of cells of one other factor
// times the difference. Its corners weigh what rectCorners gives, but a box
// sum needs no multiplication, so the pattern sum takes one product per box
// (two for the common patterns) instead of one per corner. typeA below 19.
struct RectBox {
  int32 col0, row0, col1, row1;
  int32 weight;
};
struct RectBoxes {
  int32 count = 0;
  RectBox box[10];
};
const RectBoxes& rectBoxes(int32 typeA);

}  // namespace vlf_internal

int32 vlf_rectResponse(const vlf_CompactRectData& atomA, const int32* sumA, int32 intWidthA);

class vlf_CompactRectFeature
    : public vlf_CompactFeatureOf<vlf_CompactRectFeature, vlf_CompactRectData, vlf_CID_CompactRectFeature> {
 public:
  vlf_CompactRectFeature() {}
  vlf_CompactRectFeature(const vlf_CompactRectFeature& featureA);
  explicit vlf_CompactRectFeature(const ebs_Object& objectA);
  ~vlf_CompactRectFeature() override {}

  using vlf_CompactFeatureOf::operator=;

  void checkIntegrity() const override;
  // Every stage with the variance raised to the minimum; the active stages,
  // or all of them when that is negative or above stages().
  float activity(const vlf_Patch& patchA) const override;
  int32 evaluate(const vlf_Patch& patchA, vlf_Opinion& opinionA) const override;
  int32 evaluate(const vlf_Patch& patchA) const override;
  int32 evaluate(const vlf_Patch& patchA, float invDevA) const override;
  int32 evaluate(const vlf_Patch& patchA, vlf_Opinion& opinionA, float invDevA) const override;
  virtual vlf_CompactRectFeature& operator=(const vlf_CompactRectFeature& featureA);

  // The window's variance by the stored reciprocal area (float steps).
  float windowVariance(const vlf_Patch& patchA) const;
  // The fixed-point normaliser for a variance or an inverse deviation.
  static int32 scaleOfVariance(float varianceA);
  static int32 scaleOfInvDev(float invDevA);
  // The integer sum of the shifted codes of countA atoms from firstA on.
  int32 stageSum(const vlf_Patch& patchA, int32 scaleA, int32 firstA, int32 countA) const;

  float invAreaE = 0.0f;

 protected:
  void writeLeading(esm_OutStream& outA) const override;
  void readLeading(esm_InStream& inA) override;
  void checkTables(bool activeA) const override;
  void transformAtoms(Turn turnA) override { transformEach(turnA); }

 private:
  // The cascade from opinion values aA and cA; -1 or 0, with the stage
  // count passed in passedA.
  int32 cascade(const vlf_Patch& patchA, int32 scaleA, float& aA, float& cA, int32& passedA) const;
  int32 evaluateWithScale(const vlf_Patch& patchA, vlf_Opinion& opinionA, int32 scaleA) const;
};

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_COMPACTRECTFEATURE_H_
