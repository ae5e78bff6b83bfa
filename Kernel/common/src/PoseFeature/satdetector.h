// vpf_SatDetector: finds objects in a byte image by stepping a fixed-size
// window over every position of every scale of a vpf_SatScanner and scoring
// it with the attached feature (one feature, or a collection whose elements
// are the channels). Detections are suppressed by overlap, cut by a hit
// limit and their activities mapped into (-1, 1) by tanh(raw / 200); a scan
// always answers at least one entry (the best rejected window when nothing
// passes). The pyramid detector holds the same fields and shares the scan:
// both build on vpf_SatDetectorData, which holds the stored and working
// members and the operations common to both.
//
// Preparation is lazy and marked done at its start: a refused set-up is
// reported once, and later scans take the channels as they stand until
// something clears the flag. Reference distances must be positive and
// finite, channel indices inside the channel list. The scanning calls are const but rewrite
// the scanner and the working arrays: one detector serves one thread.
#ifndef KERNEL_COMMON_SRC_POSEFEATURE_SATDETECTOR_H_
#define KERNEL_COMMON_SRC_POSEFEATURE_SATDETECTOR_H_

#include <string>
#include <vector>

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/DetectionFramework/detector.h"
#include "Kernel/common/src/DetectionFramework/detinfoarr.h"
#include "Kernel/common/src/PoseFeature/satscanner.h"
#include "Kernel/common/src/Tensor/floatpointarr.h"

// The members and shared operations of the two summed-area-table detectors.
// classNameE names the detector in every error signature.
class vpf_SatDetectorData {
 public:
  // Those of the attached feature (a collection's first element) when the
  // stored size is -1; -1 without a feature (init then reports it). Read
  // as stored: the scanner refuses a side it cannot scan.
  int32 patchWidth() const;
  int32 patchHeight() const;

  int32 patchWidthE = -1;
  int32 patchHeightE = -1;
  float minDefScaleE = 1.0f;
  float maxDefScaleE = -1.0f;
  float scaleStepE = 1.07177f;
  float overlapThrE = 0.25f;
  int32 borderWidthE = 6;
  int32 borderHeightE = 8;
  ebs_ObjectRef refGraphE;
  int32 refId1E = 0;
  int32 refId2E = 1;
  int32 hitLimitE = 1;
  ebs_ObjectRef featureE;
  bool compactFeaturesE = false;
  float minContrastE = 0.0f;

  mutable bool initializedE = false;
  mutable float minScaleE = -1.0f;
  mutable float maxScaleE = -1.0f;
  mutable vpf_SatScanner scannerE;
  mutable ebs_ObjectArr featureArrE;
  mutable float rollStartDegE = 0.0f;
  mutable float rollRangeDegE = 0.0f;
  mutable vde_DetInfoArr scaleInfoArrE;
  mutable ebs_IntArr sampleIdxArrE;
  mutable ebs_FloatArr sampleActArrE;
  // The finds of a scan of plain channels, gathered before the result is
  // sized once (growing it find by find moves every find several times):
  // window corner and activity per find, a run of finds per scale and
  // channel, each in its own buffer (never moved while it fills). The first
  // findRunCountE runs are this scan's; all keep their buffers for the next.
  struct Find {
    int32 x, y;
    float act;
  };
  struct FindRun {
    float scale;
    int32 channel;
    std::vector<Find> finds;
  };
  mutable std::vector<FindRun> findRunArrE;
  mutable size_t findRunCountE = 0;

 protected:
  explicit vpf_SatDetectorData(const char* classNameA) : classNameE(classNameA) {}
  ~vpf_SatDetectorData() {}

  // "<prefix>vpf_...Detector::<rest>".
  std::string signature(const char* prefixA, const char* restA) const;
  const egp_SpatialGraph& heldRefGraph() const;
  // The reference graph, null when there is none; raises for another class.
  const egp_SpatialGraph* refGraphOrNull(const std::string& sigA) const;
  // Channel indexA as a feature; raises for another class or an empty one.
  const vpf_Feature& channelAt(int32 indexA, const std::string& sigA) const;
  // Scale range, scanner parameters and patch size (the first steps of
  // init).
  void prepareScanner() const;
  // The channels from featureE, as they are (checked where they are used).
  void listChannels() const;
  void compactChannels() const;
  // The distance of two nodes of a graph; raises unless positive (or NaN).
  float referenceDistance(const egp_SpatialGraph* graphA, int32 id1A, int32 id2A, const std::string& sigA) const;
  void setDistanceRange(float minDistA, float maxDistA);
  // The scale range and hit limit of a pose-feature channel; factorA scales
  // the minimum distance.
  void setChannelRange(int32 channelA, float minDistA, float maxDistA, bool useFactorA, const std::string& sigA) const;
  void checkChannel(int32 channelA, const std::string& sigA) const;
  bool takeRollRange(float rollStartA, float rollRangeA);
  // The detection loop: every channel (channelA < 0) or one pose-feature
  // channel; mergeA restricts suppression to equal tilt and pan.
  int32 scan(const eim_ByteImage& imageA, const ets_IntRect& regionA, vde_DetInfoArr& infoArrA, int32 channelA,
             bool mergeA, const std::string& sigA) const;
  // The image position and scale of work-image window (xA, yA).
  ets_Float3DVec windowCorner(int32 xA, int32 yA, float scaleA) const;
  int32 sample(const eim_ByteImage& imageA, ets_Float3DVecArr& ulsArrA, ebs_FloatArr& actArrA, int32 negStepA) const;
  const egp_SpatialGraph& channelGraph(int32 indexA) const;
  // The stored members (not the working state).
  void copyStored(const vpf_SatDetectorData& dataA);
  void writeFields(esm_OutStream& outA) const;
  // The fields of a stored version; the detector changes only when all
  // were read and checked.
  void readFields(esm_InStream& inA, int32 versionA);
  void releaseWork();

  const char* classNameE;
};

class vpf_SatDetector : public vde_Detector, public vpf_SatDetectorData {
 public:
  vpf_SatDetector() : vpf_SatDetectorData("vpf_SatDetector") {}
  vpf_SatDetector(const vpf_SatDetector& detectorA)
      : ert_RefCounted(), vde_Detector(), vpf_SatDetectorData("vpf_SatDetector") {
    operator=(detectorA);
  }
  explicit vpf_SatDetector(const ebs_Object& objectA) : vpf_SatDetectorData("vpf_SatDetector") { operator=(objectA); }
  ~vpf_SatDetector() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  using vde_Detector::operator==;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void collectivate() override { init(); }
  void free() override {}
  void uninit() override;
  vde_Detector& operator=(const vde_Detector& detectorA) override {
    operator=(static_cast<const ebs_Object&>(detectorA));
    return *this;
  }
  int32 patchWidth() const override { return vpf_SatDetectorData::patchWidth(); }
  int32 patchHeight() const override { return vpf_SatDetectorData::patchHeight(); }
  const egp_SpatialGraph& refGraph() const override;
  const egp_SpatialGraph& refGraph(int32 indexA) const override;
  using vde_Detector::process;
  int32 process(const eim_ByteImage& imageA, const ets_IntRect& regionA, vde_DetInfoArr& infoArrA) const override;
  void setRange(float minDistA, float maxDistA) override;
  bool setRollRange(float rollStartA, float rollRangeA) override;
  virtual vpf_SatDetector& operator=(const vpf_SatDetector& detectorA);

  void init() const;
  void setRange(int32 indexA, float minDistA, float maxDistA);
  void setGraphId(int32 indexA, ebs_ObjectList& graphListA);
  int32 pyramidProcess(int32 indexA, const eim_ByteImage& imageA, const ets_IntRect& regionA,
                       vde_DetInfoArr& infoArrA) const;
  // Window positions (x, y, scale) and raw activities of every negStepA-th
  // window over all scales, for training data.
  int32 process(const eim_ByteImage& imageA, ets_Float3DVecArr& ulsArrA, ebs_FloatArr& actArrA,
                int32 negStepA) const;
};

// tanh(rawA / 200) without overflow, as the detectors report activities.
float vpf_mapActivity(float rawA);

#endif  // KERNEL_COMMON_SRC_POSEFEATURE_SATDETECTOR_H_
