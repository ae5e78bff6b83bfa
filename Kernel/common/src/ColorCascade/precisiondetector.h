// vcf_PrecisionDetector, the colour face detector: a vde_Detector that scans
// a full-chroma luminance-chrominance image over positions and scales with
// two channel arrays, the coarse pre channels on a sparse grid and the fine
// main channels around each coarse acceptance (or on the grid when there are
// no pre channels), and merges the hits into detections.
// init prepares scales, minimum hits and the channels of the roll range and
// refuses settings under which the scan would loop, read past its window or
// overflow (patch sizes, borders, steps, split size, halving exponent, a
// coarse step below 1); a refused init stays unprepared, so the next process
// tries again. A reference distance of 0 makes the scales infinite: such a
// detector scans nothing and returns the fallback record only.
// process is const for its callers but rebuilds the work state: one caller
// at a time.
#ifndef KERNEL_COMMON_SRC_COLORCASCADE_PRECISIONDETECTOR_H_
#define KERNEL_COMMON_SRC_COLORCASCADE_PRECISIONDETECTOR_H_

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/ColorCascade/channelarr.h"
#include "Kernel/common/src/ColorCascade/image3c.h"
#include "Kernel/common/src/ColorCascade/patchsize.h"
#include "Kernel/common/src/DetectionFramework/detector.h"
#include "Kernel/common/src/Image/intimage.h"
#include "Kernel/common/src/Image/segmlcbyteimage.h"

class vcf_PrecisionDetector : public vde_Detector {
 public:
  vcf_PrecisionDetector() {}
  vcf_PrecisionDetector(const vcf_PrecisionDetector& detectorA);
  explicit vcf_PrecisionDetector(const ebs_Object& objectA);
  ~vcf_PrecisionDetector() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  vde_Detector& operator=(const vde_Detector& detectorA) override;
  virtual vcf_PrecisionDetector& operator=(const vcf_PrecisionDetector& detectorA);

  int32 patchWidth() const override { return patchSizeE.widthE; }
  int32 patchHeight() const override { return patchSizeE.heightE; }
  // The held reference graph; raises without one.
  const egp_SpatialGraph& refGraph() const override;
  using vde_Detector::process;
  using vde_Detector::refGraph;
  int32 process(const eim_Image& imageA, const ets_IntRect& regionA, vde_DetInfoArr& infoArrA) const override;
  void setRange(float minDistA, float maxDistA) override;
  bool setRollRange(float rollStartA, float rollRangeA) override;
  bool setSensitivity(float sensitivityA) override;
  bool setMaxObjects(float maxObjectsA) override;
  // Only rectangles (ets_IntRect) are kept; anything else returns false.
  bool addObject(const ebs_Object& objectA) override;
  bool clearObjects() override;
  bool createGraph(const vde_DetInfo& infoA, egp_SpatialGraph& graphA) const override;
  using vde_Detector::createGraph;

  void init() const;
  bool prepared() const { return preparedE; }
  float minScale() const { return minScaleE; }
  float maxScale() const { return maxScaleE; }
  int32 minHits() const { return minHitsE; }

  // Called back by the channel arrays for every evaluated window.
  void recordHit(const vcf_Patch& patchA, const vcf_Opinion& opinionA, const vcf_Specs& specsA, int32 channelA) const;
  // The members at orderA[offsetA .. offsetA + sizeA - 1] of hitsA merged.
  vde_DetInfo weightedAverage(const vde_DetInfoArr& hitsA, const ebs_IntArr& orderA, int32 offsetA, int32 sizeA) const;
  // The merging step of process: clusters of hitsA with at least minHits()
  // members averaged, their activity squashed to tanh( act / 20000 ), pan
  // and tilt through the maps, at most maxObjA (when not negative) into
  // infoArrA; when none, the best window of the last scan with act -1.
  void merge(const vde_DetInfoArr& hitsA, vde_DetInfoArr& infoArrA, int32 maxObjA) const;
  // 2 x 2 means of rectA of srcA (full chroma) into dstA; dstA may be srcA.
  static void halveImage(const eim_SegmLCByteImage& srcA, const ets_IntRect& rectA, eim_SegmLCByteImage& dstA);
  // Tile (txA, tyA) of nxA x nyA of regionA, grown by half a window of scale
  // scaleA towards its inner neighbours.
  ets_IntRect tileRect(const ets_IntRect& regionA, int32 txA, int32 tyA, int32 nxA, int32 nyA, float scaleA) const;
  // The objects to avoid that meet tileA, as the rectangles of tile-image
  // window corners (through the mapping of the last tile built) whose
  // windows overlap them.
  void updateExcludedRects(const ets_IntRect& tileA) const;
  // When an excluded rectangle covers row yA: the column intervals of those
  // rectangles become the current ones and true is returned; otherwise the
  // intervals stay as they were and false is returned.
  bool excludedIntervals(int32 yA) const;
  // Whether column xA lies in one of the current intervals.
  bool isExcluded(int32 xA) const;

  vcf_PatchSize patchSizeE;
  float minDistanceE = 15.0f;
  float maxDistanceE = 1.0e20f;
  float minRollE = -45.0f;
  float maxRollE = 45.0f;
  int32 internalSensitivityE = 0;
  int32 externalSensitivityE = 0;
  float minVarianceE = 0.0f;
  float scaleStepE = 0.0f;
  int32 borderWidthE = 0;
  int32 borderHeightE = 0;
  int32 splitSizeE = 65000;
  int32 downscaleExpE = 0;
  float borderSofteningE = 0.0f;
  float overlapThrE = 0.0f;
  float outlierRollDevE = 0.0f;
  float outlierLogScaleDevE = 0.0f;
  float outlierCenterDevE = 0.0f;
  ebs_ObjectRef refGraphE;
  float refDistanceE = 0.0f;
  vcf_ChannelArr preChannelsE;
  vcf_ChannelArr mainChannelsE;
  ebs_ObjectRef panMapE;
  ebs_ObjectRef tiltMapE;
  float maxObjectsE = -1.0f;
  float detectionsPerObjectE = 210.0f;

 private:
  void unprepare() const { preparedE = false; }
  // What init refuses before it prepares (patch, borders, scale step, split
  // size, downscale exponent) and after (the channels' patches and the
  // coarse step). process checks both on every call: the settings are
  // public and may be written after init.
  void checkSettings() const;
  void checkChannels() const;
  void scanTile(const eim_SegmLCByteImage& sourceA, int32 xOffA, int32 yOffA, const ets_IntRect& tileA, int32 formatA,
                int32 stepA, int64 hitLimitA) const;

  mutable bool preparedE = false;
  mutable float minScaleE = -1.0f;
  mutable float maxScaleE = -1.0f;
  mutable int32 minHitsE = -1;

  // Work state of process.
  mutable vcf_Image3C tileImageE;
  mutable ebs_IntArr workE;
  mutable eim_IntImage linE;
  mutable eim_IntImage sqrE;
  mutable float scaleE = 0.0f;
  mutable ets_Float3DVec mappingE;
  mutable vde_DetInfoArr hitsE;
  mutable vde_DetInfo bestE;
  mutable eim_SegmLCByteImage halvedE;
  mutable int32 halvingsE = 0;
  mutable ert_TmplArr<ets_IntRect> excludedE;
  mutable int32 excludedCountE = 0;
  mutable ebs_IntArr intervalsE;
  mutable int32 intervalCountE = 0;

  ebs_ObjectList objectsE;
};

#endif  // KERNEL_COMMON_SRC_COLORCASCADE_PRECISIONDETECTOR_H_
