// vcf_ChannelArr, the staged colour features of one detector level (coarse
// "pre" or fine "main" channels), each trained for one pose. init turns
// every feature into the channels that serve a roll range: the feature at 0,
// 90, 180 and 270 degrees and, when its pan is not 0, mirrored left-right at
// the same turns, each kept when its roll interval overlaps the range. The
// scan then asks which channels accept a window (preSelect), which fine
// channels match an accepting coarse one (selectMatching), and hands every
// evaluated channel to the detector (evaluateAll, evaluateSelected).
// Only the feature list is stored. The active channels point into the list
// and into the turned copies, so reading and assigning empty them together
// with the selection, and init must run before the next scan; the copies
// also hold the listed features the channels use, so a list a caller
// replaces leaves nothing dangling either. Working data changes in const operations: one caller at a time.
#ifndef KERNEL_COMMON_SRC_COLORCASCADE_CHANNELARR_H_
#define KERNEL_COMMON_SRC_COLORCASCADE_CHANNELARR_H_

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/tmplarr.h"
#include "Kernel/common/src/ColorCascade/feature.h"
#include "Kernel/common/src/ColorCascade/opinion.h"
#include "Kernel/common/src/ColorCascade/specs.h"

class vcf_ChannelArr : public ebs_Object {
 public:
  vcf_ChannelArr() {}
  VCF_COMMON_DECLS(vcf_ChannelArr);
  ~vcf_ChannelArr() override {}
  void free() override {}
  virtual vcf_ChannelArr& operator=(const vcf_ChannelArr& arrA);

  // Selection size and inverse patch area to 0.
  void clear() const;
  // Of the first feature; 0 without features.
  int32 patchWidth() const;
  int32 patchHeight() const;
  void init(float rollStartA, float rollRangeA, int32 patchWidthA, int32 patchHeightA) const;
  // Every active channel keeps nA stages fewer.
  void reduceActiveStages(int32 nA) const;
  // 0 when the window's luma variance is at most minVarianceA (the selection
  // kept); otherwise the number of active channels that do not reject the
  // window under the norm 1 / deviation, which become the selection.
  int32 preSelect(const vcf_Patch& patchA, float minVarianceA) const;
  // The active channels whose pose lies in a channel selected in preA.
  void selectMatching(const vcf_ChannelArr& preA) const;

  // Each active (or selected) channel on the window into a fresh opinion,
  // then receiverA.recordHit( patch, opinion, channel specs, number ); the
  // number is the channel's, or its position in the selection.
  template <class Receiver>
  void evaluateAll(const vcf_Patch& patchA, const Receiver& receiverA) const {
    for (int32 i = 0; i < activeE.size(); ++i) report(patchA, *activeE[i], i, receiverA);
  }
  template <class Receiver>
  void evaluateSelected(const vcf_Patch& patchA, const Receiver& receiverA) const {
    for (int32 k = 0; k < selectionSizeE; ++k) report(patchA, *activeE[selectionE[k]], k, receiverA);
  }

  int32 activeChannels() const { return activeE.size(); }
  const vcf_Feature& activeChannel(int32 indexA) const { return *activeE[indexA]; }
  int32 selectionSize() const { return selectionSizeE; }
  const ebs_IntArr& selection() const { return selectionE; }

  ebs_ObjectList featureListE;

 private:
  template <class Receiver>
  void report(const vcf_Patch& patchA, const vcf_Feature& channelA, int32 numberA, const Receiver& receiverA) const {
    opinionE = vcf_Opinion();
    opinionE.statusE = -1;
    channelA.evaluate(patchA, opinionE);
    receiverA.recordHit(patchA, opinionE, channelA.specs(), numberA);
  }
  // Drops the channels and the selection (they point into the list).
  void dropChannels() const;

  mutable ebs_ObjectList channelCopiesE;
  mutable ert_TmplArr<vcf_Feature*> activeE;
  mutable ebs_IntArr selectionE;
  mutable int32 selectionSizeE = 0;
  mutable float invPatchAreaE = 0.0f;
  mutable vcf_Opinion opinionE;
};

#endif  // KERNEL_COMMON_SRC_COLORCASCADE_CHANNELARR_H_
