// vlf_ChannelArr: the staged features of one stage of the advanced
// detector, turned into channels by init: per feature its quarter turns
// 0, 90, 180, 270 whose roll range meets the detector's, then (when its pan
// is not 0) the same turns of its left-right mirror. The unturned channel is
// the stored feature itself (shared); every other channel is a copy the
// array owns. Per window: prefilter (contrast test, then every channel's
// cheap evaluation), selectActive (channels whose pose an accepted channel
// of another array covers) and evaluate / evaluateActive (every or every
// active channel's opinion handed to the detector's addCandidate). Only the
// feature list is stored and copied; reading or assigning drops the
// channels until the next init, and the channel operations before any init
// see no channel. clipStages changes the stored features too (a later write
// stores the clipped counts). The const operations write the channels and
// work state: one call at a time. Any two arrays compare equal (classes).
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_CHANNELARR_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_CHANNELARR_H_

#include <vector>

#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/LearnedFeature/feature.h"
#include "Kernel/common/src/LearnedFeature/lf_internal.h"
#include "Kernel/common/src/LearnedFeature/opinion.h"
#include "Kernel/common/src/LearnedFeature/patch.h"
#include "Kernel/common/src/LearnedFeature/preparedfeature.h"

class vlf_AdvancedDetector;

class vlf_ChannelArr : public ebs_Object {
 public:
  vlf_ChannelArr() {}
  vlf_ChannelArr(const vlf_ChannelArr& arrA);
  explicit vlf_ChannelArr(const ebs_Object& objectA);
  ~vlf_ChannelArr() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  // Every element must be a staged feature; otherwise the read raises. A
  // failed read keeps the list as far as it was read (the refused element
  // too: every use checks the elements again); the channels are gone.
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  virtual vlf_ChannelArr& operator=(const vlf_ChannelArr& arrA);

  // Rebuilds the channels for the roll range rollStartA .. rollStartA +
  // max( rollRangeA, 1 ); every feature must have the first one's window.
  void init(float rollStartA, float rollRangeA, int32 patchWidthA, int32 patchHeightA) const;
  // The first feature's window; 0 without features.
  int32 patchWidth() const;
  int32 patchHeight() const;
  // Every channel's active stages become its stages() minus clipA, and at
  // least 1 when clipA is positive.
  void clipStages(int32 clipA) const;
  // 0 when the window's variance is not above minVarianceA (the active
  // list then stays as it was); otherwise the number of channels whose
  // cheap evaluation accepts it, which become the active ones.
  int32 prefilter(const vlf_Patch& patchA, float minVarianceA) const;
  // Active channels: those whose pose centre an active channel of preArrA
  // covers within 0.1 degree.
  void selectActive(const vlf_ChannelArr& preArrA) const;
  void evaluate(const vlf_Patch& patchA, const vlf_AdvancedDetector& detectorA) const;
  void evaluateActive(const vlf_Patch& patchA, const vlf_AdvancedDetector& detectorA) const;
  // From prepareScan until releaseScan, patches on tables of row pitch
  // pitchA are evaluated through channels laid out for that pitch (the same
  // results); the channels must not change in between (a further
  // prepareScan only changes the pitch). init, clipStages, reading and
  // assignment release too, and drop the layouts, which otherwise carry
  // over to the next scan.
  void prepareScan(int32 pitchA) const;
  void releaseScan() const;
  // Changes whenever the channels may change (init, clipStages, reading,
  // assignment; a new or copied array has its own): layouts of the
  // channels made elsewhere stay valid while it stays the same. Never 0,
  // and no two arrays or states share one.
  uint64 layoutStamp() const { return layoutStampE; }
  // Rows of windows in a prepared scan: the row form first works out what
  // it can for the countA windows stepA columns apart from firstA (all on
  // the prepared tables), then window iA of that row is evaluated or
  // pre-filtered with the same results as evaluate( patchA, detectorA ) or
  // prefilter( patchA, minVarianceA ) give it (outside a prepared scan,
  // through those).
  // With splitA (the same row on split tables of the prepared pitch), a
  // row of windows two columns apart reads its first stages from there.
  void evaluateRow(const vlf_Patch& firstA, int32 stepA, int32 countA,
                   const vlf_internal::SplitRow* splitA = nullptr) const;
  void evaluateInRow(int32 iA, const vlf_Patch& patchA, const vlf_AdvancedDetector& detectorA) const;
  // evaluateActive( patchA, detectorA ) put off: in a prepared scan the
  // window and the active channels are queued, and flushActive works out
  // every queued opinion together (a window queued twice with a channel is
  // evaluated once) and hands them to the detector in the order of the
  // queue, as the calls would have; the windows must stay on the same
  // tables until then. Outside a prepared scan, or on other tables, the
  // queue is flushed and the window evaluated at once.
  void queueActive(const vlf_Patch& patchA, const vlf_AdvancedDetector& detectorA) const;
  void flushActive(const vlf_AdvancedDetector& detectorA) const;
  void prefilterRow(const vlf_Patch& firstA, int32 stepA, int32 countA, float minVarianceA,
                    const vlf_internal::SplitRow* splitA = nullptr) const;
  int32 prefilterInRow(int32 iA, const vlf_Patch& patchA) const;
  // With onlyA, prefilter, prefilterRow and prefilterInRow leave out the
  // channels whose pan range does not hold 0 (those of faces turned away
  // from the camera): they accept no window until facingOnly( false ).
  // init, reading and assignment end it too.
  void facingOnly(bool onlyA) const;
  // False where prefilterInRow( iA, .. ) is known to find no channel.
  bool rowMayAccept(int32 iA) const {
    return rowCountE == 0 || (rowOkE[static_cast<size_t>(iA)] & rowAnyE[static_cast<size_t>(iA)]) != 0;
  }
  // The first iA from fromA on, below countA (at most the row's count),
  // where rowMayAccept( iA ); countA where there is none.
  int32 nextMayAccept(int32 fromA, int32 countA) const;

  int32 channels() const { return static_cast<int32>(channelsE.size()); }
  const vlf_Feature& channel(int32 indexA) const { return *channelsE[static_cast<size_t>(indexA)]; }
  int32 activeSize() const { return activeSizeE; }
  int32 active(int32 kA) const { return activeE[static_cast<size_t>(kA)]; }
  // Whether a channel is one of the array's own copies (not a stored one).
  bool ownsChannel(int32 indexA) const;

  ebs_ObjectList featureListE;

 private:
  // Element indexA of the feature list, checked: "incorrect feature" after sigA.
  const vlf_Feature& feature(int32 indexA, const char* sigA) const;
  void evaluateChannel(int32 indexA, const vlf_Patch& patchA, const vlf_AdvancedDetector& detectorA) const;
  // Whether patchA's tables have the prepared pitch.
  bool prepared(const vlf_Patch& patchA) const;
  // Whether the window's variance is above minVarianceA, and its inverse
  // deviation.
  bool windowInvDev(const vlf_Patch& patchA, float minVarianceA, float& invDevA) const;

  mutable std::vector<ebs_ObjectPtr> copyListE;
  mutable std::vector<vlf_Feature*> channelsE;
  mutable std::vector<int32> activeE;
  // Per channel 1 where it is left out (facingOnly), else 0; empty while
  // none is.
  mutable std::vector<uint8> leftOutE;
  bool leftOut(size_t indexA) const { return !leftOutE.empty() && leftOutE[indexA] != 0; }
  mutable int32 activeSizeE = 0;
  mutable float invAreaE = 0.0f;
  mutable vlf_Opinion opinionE;
  mutable std::vector<vlf_internal::PreparedFeature> preparedE;
  // 0 while released.
  mutable int32 preparedPitchE = 0;
  // Whether preparedE still lays out the current channels.
  mutable bool layoutsKeptE = false;
  mutable uint64 layoutStampE = nextLayoutStamp();
  static uint64 nextLayoutStamp();
  void dropLayouts() const;
  // The row: per window its variance test, inverse deviation and
  // normaliser (the pre-filter's, shared by the channels), and per channel
  // (count entries each) the first member's normaliser, variance test and
  // first stage sums (kRowStages x count in the row form, count in the
  // pre-filter's); rowChannelE[ c ] how many stages channel c has (0:
  // none; in the pre-filter's row 2 where the row holds the channel's
  // whole answer, rowLiveE).
  mutable int32 rowCountE = 0;
  mutable float rowMinVarianceE = 0.0f;
  mutable std::vector<uint8> rowOkE;
  mutable std::vector<float> rowInvDevE;
  mutable std::vector<int32> rowScaleE;
  mutable std::vector<uint8> rowChannelE;
  mutable std::vector<int32> rowChannelScaleE;
  mutable std::vector<uint8> rowChannelOkE;
  mutable std::vector<int32> rowSumE;
  mutable std::vector<float> rowActivityE;
  mutable std::vector<uint8> rowAliveE;
  // The pre-filter's row: per channel (count entries each) 0 where the
  // window's run is known to end in rejection, per window 1 where some
  // channel may still accept it; the windows and first stage sums handed to
  // a channel's quad stage and its answers.
  mutable std::vector<uint8> rowLiveE;
  mutable std::vector<uint8> rowAnyE;
  mutable std::vector<int32> rowWindowE;
  mutable std::vector<int32> rowWindowSumE;
  mutable std::vector<uint8> rowRejectE;
  // Stages of a channel's first member summed for a whole row at most.
  static const size_t kRowStages = 8;
  // The queue: its windows and per window its first entry, per entry a
  // window and a channel (in order, a window's entries together), per
  // entry its opinion's slot. The flush's work: the windows in table order
  // (rows, then columns) and per window its place among the distinct
  // windows (a window queued again shares it), the distinct windows with
  // their variance and normaliser (worked out once for every channel),
  // per channel its entries by place, its distinct windows (slots) with
  // their places, variances, normalisers and opinions.
  struct Queued {
    int32 window;
    int32 channel;
  };
  // A queued window: its place and table entries; its other fields are
  // those of the queue's first window, queueModelE.
  struct QueuedWindow {
    int32 x;
    int32 y;
    const uint8* pixels;
    const int32* sums;
    const int32* sqrSums;
  };
  mutable vlf_Patch queueModelE;
  mutable std::vector<QueuedWindow> queueWindowE;
  mutable std::vector<int32> queueFirstE;
  mutable std::vector<Queued> queueE;
  mutable std::vector<int32> queueSlotE;
  mutable std::vector<int32> windowOrderE;
  mutable std::vector<int32> rowStartE;
  mutable std::vector<int32> windowPlaceE;
  mutable std::vector<vlf_Patch> placeWindowE;
  mutable std::vector<float> placeVarianceE;
  mutable std::vector<int32> placeScaleE;
  mutable std::vector<int32> channelEntryE;
  mutable std::vector<int32> channelStartE;
  mutable std::vector<int32> channelNextE;
  mutable std::vector<const vlf_Patch*> slotWindowE;
  mutable std::vector<int32> slotPlaceE;
  mutable std::vector<float> slotVarianceE;
  mutable std::vector<int32> slotScaleE;
  mutable std::vector<vlf_Opinion> slotOpinionE;
  // Per channel its specs, from their first use in a prepared scan until
  // it ends (the channels do not change in between).
  mutable std::vector<const vlf_Specs*> channelSpecsE;
  const vlf_Specs& channelSpecs(int32 indexA) const {
    const size_t i = static_cast<size_t>(indexA);
    if (i < channelSpecsE.size() && channelSpecsE[i] != nullptr) return *channelSpecsE[i];
    return firstSpecs(indexA);
  }
  const vlf_Specs& firstSpecs(int32 indexA) const;
  // windowOrderE for the queued windows.
  void orderQueue() const;
};

namespace vlf_internal {

// The features of an array read aside handed to toA without copying them:
// toA is then as after reading them itself.
inline void takeChannels(vlf_ChannelArr& toA, vlf_ChannelArr& fromA) {
  toA = vlf_ChannelArr();
  takeElements(toA.featureListE, fromA.featureListE);
}

// How a detector's stored fields pass from another detector of its class:
// each detector lists them once (its passStored), for the typed assignment,
// which copies them, and for the read, which takes those of the detector it
// read aside. Two lists of their own let a field added to one and left out
// of the other be silently lost. The take hands held objects over by their
// pointer and lists and channels whole, never copying them (a finder's are
// megabytes).
// The stored fields both detectors have (the channel and the advanced
// detector), passed from fromA to toA through passA as above.
template <class Detector, class Source, class Pass>
void passCommonStored(Detector& toA, Source& fromA, Pass& passA) {
  passA(toA.patchSizeE, fromA.patchSizeE);
  passA(toA.minVarianceE, fromA.minVarianceE);
  passA(toA.scaleStepE, fromA.scaleStepE);
  passA(toA.borderWidthE, fromA.borderWidthE);
  passA(toA.borderHeightE, fromA.borderHeightE);
  passA(toA.borderSofteningE, fromA.borderSofteningE);
  passA(toA.useBorderInEffMaxScaleE, fromA.useBorderInEffMaxScaleE);
  passA(toA.sectionHeightE, fromA.sectionHeightE);
  passA(toA.overlapThrE, fromA.overlapThrE);
  passA(toA.outlierRollDevE, fromA.outlierRollDevE);
  passA(toA.outlierLogScaleDevE, fromA.outlierLogScaleDevE);
  passA(toA.outlierCenterDevE, fromA.outlierCenterDevE);
  passA(toA.rollRefinementE, fromA.rollRefinementE);
  passA(toA.refGraphE, fromA.refGraphE);
  passA(toA.refId1E, fromA.refId1E);
  passA(toA.refId2E, fromA.refId2E);
  passA(toA.panMapE, fromA.panMapE);
  passA(toA.tiltMapE, fromA.tiltMapE);
}

struct CopyStored {
  template <class Type>
  void operator()(Type& toA, const Type& fromA) const {
    toA = fromA;
  }
};
struct TakeStored {
  void operator()(ebs_ObjectRef& toA, ebs_ObjectRef& fromA) const { toA = fromA.ptr(); }
  void operator()(ebs_ObjectList& toA, ebs_ObjectList& fromA) const { takeElements(toA, fromA); }
  void operator()(vlf_ChannelArr& toA, vlf_ChannelArr& fromA) const { takeChannels(toA, fromA); }
  template <class Type>
  void operator()(Type& toA, Type& fromA) const {
    toA = fromA;
  }
};

}  // namespace vlf_internal

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_CHANNELARR_H_
