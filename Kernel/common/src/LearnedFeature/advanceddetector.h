// vlf_AdvancedDetector: the learned-feature face detector (the face
// finder's). A multi-scale sliding window over a gray image: the section to
// search is brought to each scale (power-of-two levels, then 16.16 bilinear
// resampling, a synthetic border), a coarse grid of windows is filtered by
// the pre channels (contrast test, cheap evaluation), the neighbourhood of
// every accepted window is evaluated by the main channels whose pose an
// accepting pre channel covers (without pre channels the main channels run
// on the coarse grid), accepted windows are clustered, clusters of at least
// minHits members merged into faces, each face's roll optionally refined
// and its activity squashed into (-1, 1). Without a face, one entry (the
// best window, activity -1) is reported.
// Turned scans, only where the owner asks for them (turnedScans( true ); not
// part of the stored form, off in a detector as read or built): where the
// channels (with their quarter turns) cover less of the roll range than
// asked, the section is scanned again turned by the roll offsets the rest
// needs (turnedscan.h), and those candidates join the others in section
// coordinates. Our real-face finder asks for them (its frontal channel
// covers -15 .. 15 of its -45 .. 45); a detector left as its stored form
// describes it scans upright only, whatever its roll range.
// Stored form v102 (written always), reads v100 (one "sensitivity" into
// the external value, no local detector) and v101. init (lazy, at the start
// of every scan while not initialised) refuses, before any scan: a missing
// or non-positive reference distance, a window or scale step that cannot
// scan (patch size <= 0, step <= 1 or NaN, a channel step below 1),
// negative borders or section height, channel arrays of another window.
// Regions with inverted corners and rectangles to leave out that are not
// ets_IntRect are refused by process, and so is a scale step that would give more than
// 1000 scales over the image. Working state is written by the const
// operations: one scan at a time per object. Equality is vde_Detector's.
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_ADVANCEDDETECTOR_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_ADVANCEDDETECTOR_H_

#include <cstdint>
#include <vector>

#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/DetectionFramework/detector.h"
#include "Kernel/common/src/DetectionFramework/detinfoarr.h"
#include "Kernel/common/src/LearnedFeature/channelarr.h"
#include "Kernel/common/src/LearnedFeature/patchsize.h"
#include "Kernel/common/src/LearnedFeature/scanengine.h"
#include "Kernel/common/src/LearnedFeature/turnedscan.h"

class vlf_Specs;

class vlf_AdvancedDetector : public vde_Detector {
 public:
  vlf_AdvancedDetector() {}
  vlf_AdvancedDetector(const vlf_AdvancedDetector& detectorA);
  explicit vlf_AdvancedDetector(const ebs_Object& objectA);
  ~vlf_AdvancedDetector() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  vde_Detector& operator=(const vde_Detector& detectorA) override;

  int32 patchWidth() const override { return patchSizeE.widthE; }
  int32 patchHeight() const override { return patchSizeE.heightE; }
  // The held graph; without one, the base's refusal.
  const egp_SpatialGraph& refGraph() const override;
  using vde_Detector::process;
  int32 process(const eim_ByteImage& imageA, const ets_IntRect& regionA, vde_DetInfoArr& infoArrA) const override;
  void setRange(float minDistA, float maxDistA) override;
  bool setRollRange(float rollStartA, float rollWidthA) override;
  bool setSensitivity(float sensitivityA) override;
  bool addObject(const ebs_Object& objectA) override;
  bool clearObjects() override;
  bool createGraph(const vde_DetInfo& infoA, egp_SpatialGraph& graphA) const override;
  bool createGraph(const vde_DetInfo& infoA, const eim_Image& imageA, egp_SpatialGraph& graphA,
                   float* confidenceA) const override;
  virtual vlf_AdvancedDetector& operator=(const vlf_AdvancedDetector& detectorA);

  // Derives the scales, the hit count and the channels; nothing when
  // initialised.
  void init() const;
  // The channel arrays' call-back: an accepted opinion becomes a candidate;
  // the strongest opinion of the call is kept either way.
  void addCandidate(const vlf_Patch& patchA, const vlf_Opinion& opinionA, const vlf_Specs& specsA,
                    int32 channelA) const;
  vde_DetInfo weightedAverage(const vde_DetInfoArr& infoArrA, const ebs_IntArr& indexArrA, int32 offsetA,
                              int32 sizeA) const;
  vde_DetInfo refineRoll(const eim_ByteImage& imageA, const vlf_Feature& featureA, const vde_DetInfo& infoA) const;
  // The window at ulsA (input coordinates) turned by angleA degrees about
  // its centre, warped out of imageA and judged by featureA.
  vlf_Opinion evaluateRotated(const eim_ByteImage& imageA, const vlf_Feature& featureA, const ets_Float3DVec& ulsA,
                              float angleA) const;

  // The steps of a scan, for callers that drive one themselves (init
  // first): the section of imageA (the whole image for an empty region) at
  // the first scale with its work image, tables and rectangles to leave
  // out; the next scale (false, nothing changed, once it would reach the
  // largest); the work image, the tables of the current scale, and the
  // table section moved to hold rows firstRowA .. firstRowA + rowCountA - 1.
  void prepareScan(const eim_ByteImage& imageA, const ets_IntRect& regionA) const;
  bool nextScale() const;
  void createWorkImage() const;
  void createSectionIntImages() const;
  void updateIntImageSection(int32 firstRowA, int32 rowCountA) const;

  // Derived values (valid while initialised) and the last scan's state.
  bool initialized() const { return initializedE; }
  float minScale() const { return minScaleE; }
  float maxScaleLimit() const { return maxScaleLimitE; }
  int32 minHits() const { return minHitsE; }
  const vde_DetInfoArr& candidates() const { return candidateArrE; }
  const vlf_internal::ScanEngine& engine() const { return engineE; }
  const ebs_ObjectList& objects() const { return objectListE; }
  // The roll offsets of the turned passes (valid while initialised): empty
  // when the channels cover the roll range, else in scan order (0 for the
  // upright pass where it covers part of the range).
  const std::vector<float>& turnOffsets() const { return turnOffsetsE; }
  // Turned scans on or off (off by default); a change makes the detector
  // uninitialised. The typed assignment copies the setting.
  void turnedScans(bool onA);
  bool turnedScans() const { return turnedScansE; }

  vlf_PatchSize patchSizeE;
  float minDistE = 15.0f;
  float maxDistE = 1e20f;
  float minRollE = -45.0f;
  float maxRollE = 45.0f;
  int32 internalSensitivityE = 0;
  int32 externalSensitivityE = -1;
  float minVarianceE = 0.0f;
  float scaleStepE = 0.0f;
  int32 borderWidthE = 0;
  int32 borderHeightE = 0;
  float borderSofteningE = 0.0f;
  bool useBorderInEffMaxScaleE = false;
  int32 sectionHeightE = 0;
  float overlapThrE = 0.0f;
  float outlierRollDevE = 0.0f;
  float outlierLogScaleDevE = 0.0f;
  float outlierCenterDevE = 0.0f;
  bool rollRefinementE = true;
  ebs_ObjectRef refGraphE;
  int32 refId1E = 0;
  int32 refId2E = 0;
  vlf_ChannelArr preChannelsE;
  vlf_ChannelArr mainChannelsE;
  ebs_ObjectRef panMapE;
  ebs_ObjectRef tiltMapE;
  ebs_ObjectRef localDetectorE;

 private:
  // Every stored field from fromA, each through passA( mine, fromA's ): the
  // one list of them, for the typed assignment and the read's take
  // (vlf_internal::CopyStored, TakeStored).
  template <class Source, class Pass>
  void passStored(Source& fromA, Pass passA);
  vlf_internal::ScanEngine::Settings engineSettings() const;
  vlf_internal::MergeSettings mergeSettings() const;
  // The windows of the current scale.
  void scanGrid(int32 stepA) const;
  void createTables() const;
  // The scales of the prepared section, each scanned.
  void scanScales(int32 stepA) const;
  // The section sectionA of imageA turned by offsetA degrees and scanned;
  // its candidates (from fromA on) brought into section coordinates.
  void scanTurned(const eim_ByteImage& imageA, const ets_IntRect& sectionA, float offsetA, int32 stepA) const;
  // Drops the candidates from fromA on whose channel, turned by offsetA,
  // does not reach the roll range; the others take the offset.
  void keepTurned(int32 fromA, float offsetA) const;

  bool turnedScansE = false;
  mutable bool initializedE = false;
  // The public fields init checked and derived its state from, as it saw
  // them: one changed since makes the next init run again.
  std::vector<uintptr_t> initKey() const;
  mutable std::vector<uintptr_t> initKeyE;
  mutable float minScaleE = -1.0f;
  mutable float maxScaleLimitE = -1.0f;
  mutable int32 minHitsE = -1;
  mutable float rollStartE = 0.0f;
  mutable float rollWidthE = 0.0f;
  ebs_ObjectList objectListE;
  mutable vlf_internal::ScanEngine engineE;
  mutable vlf_internal::RollRefiner refinerE;
  mutable float scaleE = 0.0f;
  mutable float maxScaleE = 0.0f;
  mutable vde_DetInfoArr candidateArrE;
  mutable vde_DetInfo bestCandidateE;
  // Turned passes: their offsets, the planning's spans, the turned section
  // and the exclusions as the section and each canvas has them (all kept
  // with their capacity).
  mutable std::vector<float> turnOffsetsE;
  // Each candidate's pass (an index into turnOffsetsE) while a turned scan runs.
  mutable std::vector<int32> candidatePassE;
  mutable std::vector<vlf_internal::RollSpan> mainRollsE, preRollsE, rollsE;
  mutable vlf_internal::SectionTurn turnE;
  mutable eim_ByteImage turnedImageE;
  mutable std::vector<ets_IntRect> sectionExclusionsE, turnedExclusionsE;
};

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_ADVANCEDDETECTOR_H_
