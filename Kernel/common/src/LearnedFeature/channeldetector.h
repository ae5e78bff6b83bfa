// vlf_ChannelDetector: a learned-feature face detector whose model is a
// table of named feature groups (a main feature, optionally preceded by a
// prescan feature) and a table of channels, each taking one group with
// configuration commands (mirror, roll, ...) or as stored ("reference;"), so
// one trained feature serves several poses. init (lazy, at the start of
// every scan) builds the channels of the roll range and clips stages by the
// sensitivity; it refuses, before any scan: an unknown group, prescan and
// main counts that differ, a window or scale step that cannot scan (patch
// size <= 0, step <= 1 or NaN, a first channel's step below 1), negative
// borders or section height. The scan leaves out the smallest scales whose
// work image would pass a bound (a stored smallest scale is taken as it
// stands; one that is not a positive number scans nothing). The scan
// shares the advanced detector's image engine (levels, 16.16 resampling,
// border, section tables, merging, roll refinement). Stored form 1.03 (written always), reads 1.00 to 1.03 and
// the text feature and channel tables. Working state is written by the
// const operations: one scan at a time per object. Equality is
// vde_Detector's.
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_CHANNELDETECTOR_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_CHANNELDETECTOR_H_

#include <cstdint>
#include <vector>

#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/DetectionFramework/detector.h"
#include "Kernel/common/src/DetectionFramework/detinfoarr.h"
#include "Kernel/common/src/LearnedFeature/opinion.h"
#include "Kernel/common/src/LearnedFeature/patchsize.h"
#include "Kernel/common/src/LearnedFeature/scanengine.h"

class vlf_Feature;

class vlf_ChannelDetector : public vde_Detector {
 public:
  vlf_ChannelDetector() {}
  vlf_ChannelDetector(const vlf_ChannelDetector& detectorA);
  explicit vlf_ChannelDetector(const ebs_Object& objectA);
  ~vlf_ChannelDetector() override {}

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
  // Scales from object sizes over the reference distance (at least 0.2);
  // a reference distance that is not positive raises.
  void setRange(float minDistA, float maxDistA) override;
  bool setRollRange(float rollStartA, float rollRangeA) override;
  // n = round( sensitivityA ): n > 0 clips n stages, n < 0 asks 1 - n hits.
  bool setSensitivity(float sensitivityA) override;
  bool createGraph(const vde_DetInfo& infoA, egp_SpatialGraph& graphA) const override;
  using vde_Detector::createGraph;
  virtual vlf_ChannelDetector& operator=(const vlf_ChannelDetector& detectorA);

  // Builds the channels; nothing while initialised.
  void init() const;
  vde_DetInfo weightedAverage(const vde_DetInfoArr& infoArrA, const ebs_IntArr& indexArrA, int32 offsetA,
                              int32 sizeA) const;

  // The channels (valid while initialised) and the run-time settings.
  bool initialized() const { return initializedE; }
  int32 channels() const { return static_cast<int32>(mainArrE.size()); }
  const vlf_Feature& mainChannel(int32 kA) const;
  int32 prescanChannels() const { return static_cast<int32>(prescanArrE.size()); }
  float minScale() const { return minScaleE; }
  float maxScale() const { return maxScaleE; }
  int32 hitLimit() const { return hitLimitE; }
  int32 clippedStages() const { return clippedStagesE; }
  const vde_DetInfoArr& candidates() const { return candidateArrE; }
  const vlf_internal::ScanEngine& engine() const { return engineE; }

  vlf_PatchSize patchSizeE;
  float minDefaultScaleE = 1.0f;
  float maxDefaultScaleE = -1.0f;
  int32 defaultHitLimitE = 1;
  int32 defaultClippedStagesE = 0;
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
  // Groups: an ebs_ObjectList of the name (ebs_StringObj), then one or two
  // staged features (prescan, main).
  ebs_ObjectList featureListE;
  // Channels: an ebs_StringListObj of a group name and its instructions.
  ebs_ObjectList channelInstructionsE;
  ebs_ObjectRef panMapE;
  ebs_ObjectRef tiltMapE;

 private:
  // Every stored field from fromA, each through passA( mine, fromA's ): the
  // one list of them, for the typed assignment and the read's take
  // (vlf_internal::CopyStored, TakeStored).
  template <class Source, class Pass>
  void passStored(Source& fromA, Pass passA);
  vlf_internal::ScanEngine::Settings engineSettings() const;
  vlf_internal::MergeSettings mergeSettings() const;
  void createTables() const;
  // False when no scale of the sequence has a work image within the bound.
  bool startScan(const eim_ByteImage& imageA, const ets_IntRect& regionA) const;
  bool nextScale() const;
  void scanScale(int32 stepA) const;
  int32 prescan(const vlf_Patch& patchA) const;
  int32 evaluateChannels(const vlf_Patch& patchA) const;

  mutable float minScaleE = -1.0f;
  mutable float maxScaleE = -1.0f;
  mutable int32 hitLimitE = -1;
  mutable int32 clippedStagesE = -1;
  float rollStartE = 0.0f;
  float rollRangeE = 0.0f;
  mutable bool initializedE = false;
  // The public fields init checked and built from, as it saw them: one
  // changed since makes the next init run again.
  std::vector<uintptr_t> initKey() const;
  mutable std::vector<uintptr_t> initKeyE;
  mutable std::vector<ebs_ObjectPtr> prescanArrE;
  mutable std::vector<ebs_ObjectPtr> mainArrE;
  mutable std::vector<int32> channelStateArrE;
  mutable float invPatchAreaE = 0.0f;
  mutable vlf_internal::ScanEngine engineE;
  mutable vlf_internal::RollRefiner refinerE;
  mutable float curScaleE = 0.0f;
  mutable float maxScaleEffE = 0.0f;
  mutable vde_DetInfoArr candidateArrE;
  mutable vde_DetInfo bestE;
  mutable vlf_Opinion opinionE;
};

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_CHANNELDETECTOR_H_
