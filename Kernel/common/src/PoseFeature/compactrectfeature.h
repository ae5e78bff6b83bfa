// vpf_CompactRectFeature: a cascaded rectangle feature quantised to 16-bit
// tables and evaluated with integer arithmetic on a summed-area table. It is
// made by converting a vpf_RectFeature (assignment or construction from it)
// or read from a model. The packed cascade holds q0, the stage count, then
// per stage its term count and per term its rectangles (x, y, w, h, weight),
// threshold and tblSizeE table entries. read walks that layout and refuses
// counts, lengths and rectangles that do not fit the patch; evaluation is
// in 64 bits, so results that fit 32 bits are the 32-bit ones and larger
// sums no longer wrap. No byte-patch evaluation. Stateless evaluation: one
// object may serve several threads when nothing changes it.
#ifndef KERNEL_COMMON_SRC_POSEFEATURE_COMPACTRECTFEATURE_H_
#define KERNEL_COMMON_SRC_POSEFEATURE_COMPACTRECTFEATURE_H_

#include <vector>

#include "Kernel/common/src/Basic/shortarr.h"
#include "Kernel/common/src/PoseFeature/feature.h"

class vpf_RectFeature;

class vpf_CompactRectFeature : public vpf_Feature {
 public:
  vpf_CompactRectFeature() {}
  vpf_CompactRectFeature(const vpf_CompactRectFeature& featureA) : ert_RefCounted(), vpf_Feature() {
    operator=(featureA);
  }
  explicit vpf_CompactRectFeature(const ebs_Object& objectA) { operator=(objectA); }
  ~vpf_CompactRectFeature() override {}

  // A compact feature is copied, a rectangle feature converted.
  ebs_Object& operator=(const ebs_Object& objectA) override;
  using vpf_Feature::operator==;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  vpf_Feature& operator=(const vpf_Feature& featureA) override {
    operator=(static_cast<const ebs_Object&>(featureA));
    return *this;
  }
  int32 patchWidth() const override { return patchWidthE; }
  int32 patchHeight() const override { return patchHeightE; }
  // An empty feature or one without stages gives 0.
  float activity(const uint32* iPatchA, int32 iWidthA, float invDevA) const override;
  float activity(const uint8* patchA, int32 imageWidthA, float avgA, float invDevA) const override;
  float activity(const uint8* patchA, int32 imageWidthA) const override {
    return vpf_Feature::activity(patchA, imageWidthA);
  }
  float activity(const vpf_Sample& sampleA) const override { return vpf_Feature::activity(sampleA); }
  void rotateRight90() override;
  void rotateLeft90() override;
  void mirrorX() override;
  void mirrorY() override;
  virtual vpf_CompactRectFeature& operator=(const vpf_CompactRectFeature& featureA);
  // The conversion. Terms after the last stage end belong to no stage and
  // are not converted (without any stage end the result has no stages).
  // Refused when a scaled weight, threshold or table value or the weight
  // scale leaves 16 bits; this feature then stays unchanged, since a partly
  // written cascade would be walked past its entries.
  virtual vpf_CompactRectFeature& operator=(const vpf_RectFeature& rectFeatureA);

  // The feature's cascade bound to one table row width: corner offsets
  // worked out once, for scans that score many windows of one table. Same
  // results as activity(iPatchA, rowWidthA, invDevA) of the feature as it
  // was when prepared; the feature must outlive it.
  class Prepared {
   public:
    Prepared(const vpf_CompactRectFeature& featureA, int32 rowWidthA);
    float activity(const uint32* iPatchA, float invDevA) const;
    // The windows at iPatchA and iPatchA + 1 at once: the same two answers
    // as activity() gives each.
    void activityPair(const uint32* iPatchA, float invDev0A, float invDev1A, float& act0A, float& act1A) const;
    // The windows at iPatchA + i, 0 <= i < countA <= 8, all inside the
    // table: those whose bit i is set in maskA scored with invDevA[i] into
    // actA[i], the same answers as activity() gives each; the others are
    // left as they are. Eight at once where the processor and the cascade
    // allow it.
    void activityRun(const uint32* iPatchA, const float* invDevA, uint32 maskA, int32 countA, float* actA) const;
    int32 rowWidth() const { return rowWidthE; }
    const vpf_CompactRectFeature& feature() const { return *featureE; }

   private:
    const vpf_CompactRectFeature* featureE;
    int32 rowWidthE;
    int32 tblSizeE;
    float actAdjustE;
    // The packed layout with each rectangle's x, y, w, h as four corner
    // offsets (and zeros past its end for the eight-window tables); empty
    // when the feature's own evaluation is used.
    std::vector<int32> codeE;
    // Whether eight windows may run side by side: an AVX2 processor, at
    // most three rectangles a term and running margins inside 32 bits.
    bool wideE = false;
  };

  int32 patchWidthE = 0;
  int32 patchHeightE = 0;
  int32 tblSizeE = 0;
  ebs_ShortArr dataE;
  float actAdjustE = 0.0f;

 private:
  // Calls rectA(entry of x) for every rectangle of the packed cascade.
  template <class Visit>
  void forEachRect(Visit visitA) const;
  void transform(const char* signatureA, int turnA);
};

#endif  // KERNEL_COMMON_SRC_POSEFEATURE_COMPACTRECTFEATURE_H_
