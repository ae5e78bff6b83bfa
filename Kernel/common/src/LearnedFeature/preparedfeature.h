// vlf_internal::PreparedFeature: a channel of the scanning detectors laid
// out for integral tables of one row pitch. A sequence whose members are
// compact rectangle and quad features (what the detectors' channels hold)
// becomes flat lists of table offsets, combined corner weights and bin
// codes, so a window costs loads, integer products and look-ups instead of
// virtual calls and per-corner index arithmetic. Every result is the
// feature's own to the bit: the same integer and float operations in the
// same order. Members of other classes are evaluated by themselves, and a
// channel that is not a sequence is evaluated by the feature alone. A
// stage's atoms are laid out when a window first reaches it. The feature
// must not change between prepare and the evaluations that use it; one
// thread at a time.
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_PREPAREDFEATURE_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_PREPAREDFEATURE_H_

#include <vector>

#include "Kernel/common/src/Basic/types.h"
#include "Kernel/common/src/LearnedFeature/opinion.h"
#include "Kernel/common/src/LearnedFeature/rowstage.h"
#include "Kernel/common/src/LearnedFeature/windowlanes.h"

class vlf_CompactQuadFeature;
class vlf_CompactRectFeature;
class vlf_CompactWaveFeature;
class vlf_Feature;
class vlf_Patch;

namespace vlf_internal {

class PreparedFeature {
 public:
  // featureA, kept by address, for tables of row pitch pitchA.
  void prepare(const vlf_Feature& featureA, int32 pitchA);
  // The same feature (unchanged since prepare) for tables of pitchA: what
  // is laid out keeps its codes, and its offsets follow. The offsets of
  // the last pitches are kept, so that a scan's scales, which come again
  // every frame, find theirs made.
  void repitch(int32 pitchA);
  const vlf_Feature& feature() const { return *featureE; }
  // Whether what is laid out is still featureA's: the prepared object, and
  // for a sequence the same members with the active stages they had when
  // prepared (a caller may change those on a feature it shares).
  bool current(const vlf_Feature& featureA) const;
  int32 pitch() const { return pitchE; }

  // What featureA.evaluate( patchA, opinionA ) gives, for a patch on
  // tables of the prepared pitch.
  int32 evaluate(const vlf_Patch& patchA, vlf_Opinion& opinionA) const;
  // What featureA.evaluate( patchA, invDevA ) returns.
  int32 evaluate(const vlf_Patch& patchA, float invDevA) const;

  // Rows of windows: when the channel starts with a rectangle feature that
  // runs a stage, its first stage can be summed for many windows at once.
  bool rowStage() const { return rowStageE; }
  // For countA windows stepA table entries apart from firstA's: scaleA[ i ]
  // the normaliser of the window's variance, okA[ i ] 0 where the variance
  // is below the first member's minimum or not a number.
  void rowScales(const vlf_Patch& firstA, int32 stepA, int32 countA, int32* scaleA, uint8* okA) const;
  // sumA[ i ] the integer sum of the first member's stage stageA (below
  // firstStages()) of window i with scaleA[ i ]. With splitA (the same
  // row on split tables; stepA 2) read from there where its pitch is the
  // prepared one.
  void rowStageSums(const vlf_Patch& firstA, int32 stepA, int32 countA, const int32* scaleA, int32* sumA,
                    int32 stageA = 0, const SplitRow* splitA = nullptr) const;
  // Whether rowQuadRejects serves: the first member a rectangle feature
  // that runs one stage, the second a quad feature that runs a stage.
  bool rowQuad() const { return rowQuadE; }
  // For windows windowA[ k ] (k < countA) of the row from firstA, stepA
  // entries apart, that pass the first member with first stage sum
  // sumA[ k ] from a fresh opinion: rejectA[ k ] 1 where the second
  // member's first stage rejects the window (its run ends there, status -1),
  // else 0.
  void rowQuadRejects(const vlf_Patch& firstA, int32 stepA, const int32* windowA, const int32* sumA, int32 countA,
                      uint8* rejectA) const;
  // Whether rowPassStages decides the whole run: the channel a sequence
  // of one rectangle feature alone.
  bool rowWhole() const { return rowWholeE; }
  // For windows windowA[ k ] (k < countA) of the row from firstA, stepA
  // entries apart, with normalisers scaleA[ windowA[ k ] ], that pass the
  // first member's first stage with sum sumA[ k ] from a fresh opinion:
  // the first member's later stages for them together, stage by stage,
  // those still running side by side. Keeps in windowA, in order, the
  // windows that pass every stage (where rowWhole, those whose run ends
  // with status 0, the others' with -1); returns how many.
  int32 rowPassStages(const vlf_Patch& firstA, int32 stepA, const int32* scaleA, int32* windowA, const int32* sumA,
                      int32 countA) const;
  // The first member's stages run and a stage's rejection threshold.
  int32 firstStages() const { return memberE[0].runStages; }
  float firstThreshold(int32 stageA) const;
  // Whether a run from a fresh opinion ends at the first stage with this
  // first stage sum; with opinionA (fresh) also the opinion it ends with.
  bool firstStageRejects(int32 stageSumA) const { return stageSumA < firstPassE; }
  // The smallest first stage sum that passes from a fresh opinion.
  int64 firstPass() const { return firstPassE; }
  bool firstStageRejects(int32 stageSumA, vlf_Opinion& opinionA) const;
  // The two evaluations above for a window whose first member's normaliser
  // and first stage sum are known (for the opinion form, a window whose
  // variance passed): the same results.
  int32 evaluate(const vlf_Patch& patchA, vlf_Opinion& opinionA, int32 scaleA, int32 stageSumA) const;
  int32 evaluate(const vlf_Patch& patchA, float invDevA, int32 scaleA, int32 stageSumA) const;
  // The opinion form with the first member's first stagesA stage sums
  // known: stage s's at sumsA[ s * strideA ].
  int32 evaluate(const vlf_Patch& patchA, vlf_Opinion& opinionA, int32 scaleA, const int32* sumsA, int32 strideA,
                 int32 stagesA) const;

  // What evaluate( *windowsA[ i ], opinionsA[ i ] ) gives each of countA
  // windows on the prepared tables, worked out together (member by member,
  // stage by stage, the windows still running side by side). The windows
  // must be distinct, of one size and on one pair of tables.
  // With variancesA, the windows' variances worked out before (once for
  // several channels): variance[ i ] what windowVariance of a rectangle
  // feature whose inverse area has invArea's bits gives window i, scale[ i ]
  // scaleOfVariance of it; members of that area take them from there.
  struct WindowVariances {
    float invArea;
    const float* variance;
    const int32* scale;
  };
  void evaluateWindows(const vlf_Patch* const* windowsA, int32 countA, vlf_Opinion* opinionsA,
                       const WindowVariances* variancesA = nullptr) const;
  // The first member where it is a rectangle feature laid out here (its
  // variance test comes first in every run), else null.
  const vlf_CompactRectFeature* firstRect() const;

 private:
  using QuadAtom = PreparedQuadAtom;
  using WaveAtom = PreparedWaveAtom;
  enum Kind { kRect, kQuad, kWave, kOther };
  struct Member {
    Kind kind = kOther;
    const vlf_Feature* feature = nullptr;
    // Stages run: the rectangle's active stages, the quad's evaluated ones.
    int32 runStages = 0;
    // The member's active stages, atom count and (for the kinds laid out)
    // stage sizes when laid out: what the layout's atom indexes rest on.
    int32 activeStages = 0;
    int32 atoms = 0;
    std::vector<int32> stageSizes;
    int32 preparedStages = 0;
    // Per stage: its first atom and its atom count, the atoms of one stage
    // laid out together (first -1 until then).
    std::vector<int32> stageStart;
    // Per stage: its first atom in the feature.
    std::vector<int32> featureFirst;
    // A wave's 1 / cols^2.
    float meanFactor = 0.0f;
  };

  struct RowCol {
    int32 row;
    int32 col;
  };
  // Lays out stage stageA of memberA.
  void layOut(Member& memberA, int32 stageA) const;
  // Stage stageA laid out (every laid-out atom has offsets for the
  // current pitch).
  void ensureStage(const Member& memberA, int32 stageA) const {
    if (memberA.stageStart[static_cast<size_t>(stageA)] < 0) layOut(const_cast<Member&>(memberA), stageA);
  }
  // The atom's table offsets for the current pitch.
  void boxAt(QuadAtom& atomA) const;
  void boxAt(WaveAtom& atomA) const;
  // A member's evaluate( patchA, opinionA ), or with withInvDevA its
  // evaluate( patchA, opinionA, invDevA ).
  // What is known of the first member's run: its normaliser and the sums
  // of its first stages.
  struct Known {
    int32 scale;
    const int32* sums;
    int32 stride;
    int32 stages;
  };
  // knownA: for the first member, or null.
  int32 runRect(const Member& memberA, const vlf_Patch& patchA, vlf_Opinion& opinionA, bool withInvDevA,
                float invDevA, const Known* knownA) const;
  int32 runQuad(const Member& memberA, const vlf_Patch& patchA, vlf_Opinion& opinionA) const;
  int32 runWave(const Member& memberA, const vlf_Patch& patchA, vlf_Opinion& opinionA) const;
  // The sequence's run over its members.
  int32 runMembers(const vlf_Patch& patchA, vlf_Opinion& opinionA, bool withInvDevA, float invDevA,
                   const Known* knownA) const;
  // The member's stage stageA, laid out first when needed.
  int32 rectStageSum(const Member& memberA, int32 stageA, const uint32* tableA, int32 scaleA) const;
  // The member's stage stageA (laid out) for the window at sumA, sqrA:
  // the activity aA grows by each atom's in turn.
  float quadStage(const Member& memberA, int32 stageA, const uint32* sumA, const uint32* sqrA, float aA) const;
  float waveStage(const Member& memberA, int32 stageA, const uint32* sumA, const uint32* sqrA, float aA) const;

  // evaluateWindows, member by member. The windows still running (their
  // index into the caller's arrays) are laneTaskE[ 0 .. runningE - 1 ];
  // a member ends the run of those whose status it leaves not 0.
  void rectWindows(const Member& memberA, const vlf_Patch* const* windowsA, vlf_Opinion* opinionsA,
                   const WindowVariances* variancesA) const;
  void quadWindows(const Member& memberA, const vlf_Patch* const* windowsA, vlf_Opinion* opinionsA) const;
  // The quad's and the wave's cascades alike: stages of activities tested
  // against rejA (and accA, unless null); oneA( s, sum, sqr, a ) the stage
  // for one window, lanesA( s, windows, activities ) for eight.
  template <class One, class Lanes>
  void activityWindows(const Member& memberA, vlf_Opinion* opinionsA, const float* rejA, const float* accA,
                       const vlf_Patch* const* windowsA, One oneA, Lanes lanesA) const;
  void waveWindows(const Member& memberA, const vlf_Patch* const* windowsA, vlf_Opinion* opinionsA) const;
  // The running windows in batches for the lane kernels (groups of up to
  // four windows side by side in a table row, up to four groups to a
  // batch), and those without room for a group: rebuilt from the running
  // windows.
  void groupLanes(const vlf_Patch* const* windowsA) const;
  // One stage for the running windows, those that stay running after it
  // (keepA( i, value ) true) in order: oneA( i ) the stage's value for
  // window i, or where the lane kernels run, lanesA( windows, in, out ) on
  // lane values packed from inA[ i ] (oneA for windows without room for a
  // group).
  template <class T, class One, class Lanes, class Keep>
  void stageOverWindows(const vlf_Patch* const* windowsA, const T* inA, One oneA, Lanes lanesA, Keep keepA) const;
  // The running windows that stay, in order: those keepA( i ) approves.
  template <class Keep>
  void keepRunning(Keep keepA) const;

  const vlf_Feature* featureE = nullptr;
  int32 pitchE = 0;
  // Whether the channel runs here (a sequence) or by itself.
  bool sequenceE = false;
  bool rowStageE = false;
  bool rowQuadE = false;
  bool rowWholeE = false;
  // The smallest first stage sum that passes from a fresh opinion (the
  // activity grows with the sum, so the test is one integer comparison).
  int64 firstPassE = 0;
  int32 runCountE = 0;
  int32 activeSizeE = 0;
  // The sequence's member count when laid out.
  int32 sizeE = 0;
  mutable std::vector<Member> memberE;
  mutable std::vector<PreparedRectAtom> rectE;
  mutable std::vector<QuadAtom> quadE;
  mutable std::vector<WaveAtom> waveE;
  // The waves' cell factors.
  mutable std::vector<float> cellE;
  mutable std::vector<PreparedCorner> cornerE;
  // The corners of cornerE with offsets on split tables, for windows of
  // even and of odd columns (p 0, 1): those of the first member's stage s
  // for pitch splitPitchE[ p ][ s ] (0: none yet).
  mutable std::vector<PreparedCorner> splitCornerE[2];
  mutable std::vector<int32> splitPitchE[2];
  // splitCornerE[ parityA ] with the first member's stage stageA (laid
  // out) for the current pitch.
  const PreparedCorner* splitCorners(int32 stageA, int32 parityA) const;
  // Each corner's table row and column below and right of the window's
  // corner entry.
  mutable std::vector<RowCol> cornerAtE;
  // The offsets of other pitches: their corners, quad and wave atoms as
  // cornerE, quadE and waveE hold them for pitchE (the leading ones: a
  // stage laid out since is added when the pitch comes back); pitch 0 for
  // a free bank; the last use, to give up the longest unused one. The
  // pitches and uses lie apart from the buffers: every scale of a scan
  // looks its pitch up in each channel's banks, and a compact array keeps
  // that to a cache line or two.
  struct Bank {
    std::vector<PreparedCorner> corners;
    std::vector<QuadAtom> quads;
    std::vector<WaveAtom> waves;
  };
  static const size_t kBanks = 32;
  std::vector<Bank> bankE;
  std::vector<int32> bankPitchE;
  std::vector<uint64> bankUsedE;
  uint64 bankClockE = 0;
  // The offsets of corners, quads and waves from the firsts on for pitchE.
  void relocateFrom(size_t cornerA, size_t quadA, size_t waveA) const;
  mutable vlf_Opinion workE;

  // evaluateWindows' work: the running windows, per window (caller's
  // index) its stage values and state, the lane groups (four windows each,
  // -1 for a lane whose window is not running).
  mutable int32 runningE = 0;
  mutable std::vector<int32> laneTaskE;
  // Per window its column, row and last column inside the image (the
  // lane groups' bounds).
  struct Place {
    int32 x;
    int32 y;
    int32 lastX;
  };
  mutable std::vector<Place> taskPlaceE;
  mutable std::vector<int32> taskScaleE;
  mutable std::vector<float> taskActE;
  mutable std::vector<float> taskConfE;
  mutable std::vector<int32> taskPassedE;
  mutable std::vector<int32> taskStatusE;
  // The windows a member's cascade started on.
  mutable std::vector<int32> enteredE;
  // Left unset when made: groupLanes sets what the kernels read.
  struct LaneBatch {
    LaneBatch() {}
    LaneWindows lanes;
    int32 task[16];
  };
  mutable std::vector<LaneBatch> laneBatchE;
  mutable std::vector<int32> aloneE;
  // Whether the batches are to be rebuilt (windows stopped running).
  mutable bool groupsStaleE = true;
  // rowQuadRejects' activities entering the stage, and its plan of the
  // stage (from the atoms' bins alone: made at the first call after
  // prepare, kept through pitch changes).
  mutable std::vector<float> rowStartE;
  // rowPassStages' stage sums of the running windows.
  mutable std::vector<int32> rowListSumE;
  mutable QuadStagePlan rowQuadPlanE;
  mutable bool rowQuadPlannedE = false;
};

}  // namespace vlf_internal

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_PREPAREDFEATURE_H_
