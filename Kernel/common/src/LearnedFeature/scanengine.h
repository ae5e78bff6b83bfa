// The image side of the learned-feature face detectors (the advanced and
// the channel detector): the scanned section brought to a level image by
// exact doublings and 2 x 2 halvings, the work image of one scale resampled
// from it in 16.16 fixed point with a synthetic border (optionally softened
// towards mid-gray), its integral tables over the whole work image or over
// a band of rows that moves down, the excluded rectangles as ranges of
// window positions, the merging of a cluster of detections into one face
// and the roll refinement by rotated re-evaluation. The two detectors differ
// only in what Settings carries (border softening masked or not, the degree
// constant of the rotation, the texts of their errors). Level images of
// 65536 pixels or more per side are refused (the fixed-point products would
// wrap). One scan at a time per object.
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_SCANENGINE_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_SCANENGINE_H_

#include <span>
#include <vector>

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/bytearr.h"
#include "Kernel/common/src/DetectionFramework/detinfoarr.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/LearnedFeature/patch.h"
#include "Kernel/common/src/LearnedFeature/preparedfeature.h"
#include "Kernel/common/src/LearnedFeature/rowstage.h"
#include "Kernel/common/src/Tensor/rect.h"

class ebs_ObjectList;
class vlf_Feature;
class vlf_Opinion;

namespace vlf_internal {

// The columns of the horizontal pass, the same for every row of a work
// image, for processors with AVX2: per group of eight outputs k .. k + 7
// (position k x step in 16.16) the first entry read and, per output, the
// index of its pair of neighbouring entries among the group's (entries
// taken two by two from the first or from the one after it), which of the
// two, and the weight of the right neighbour. Groups only for steps up to
// 2 (what the level's choice gives): none above.
struct ResampleColumns {
  int32 groups = 0;
  std::vector<uint32> first;
  // Per group 24 lanes: pair indices, odd masks (-1 or 0), weights.
  std::vector<int32> lanes;

  void build(uint32 stepA, int32 countA);
};

class ScanEngine {
 public:
  struct Settings {
    int32 borderWidth = 0;
    int32 borderHeight = 0;
    float borderSoftening = 0.0f;
    // Whether the softened border sums keep only their low 24 (25) bits.
    bool maskSoftening = true;
    int32 sectionHeight = 0;
    const char* workImageSig = "";
    const char* sectionSig = "";
  };

  // The section sectionA of imageA (its area positive and inside the image)
  // becomes the level image at level 0. A section of whole rows is read
  // where it lies: imageA must then stay in place and unchanged until the
  // next section or the first doubling or halving.
  void setSection(const eim_ByteImage& imageA, const ets_IntRect& sectionA, const char* sigA);
  // w x h -> 2w x 2h, level - 1.
  void doubleLevel(const char* sigA);
  // w x h -> w/2 x h/2 (2 x 2 means at level >= 0, else every second pixel),
  // level + 1.
  void halveLevel();
  // Brings the level so far that scaleA / 2^level lies in [2^-0.001, 2].
  void prepareLevel(float scaleA, const char* sigA);
  // Halvings while scaleA > 2^(level + 1).
  void followScale(float scaleA);

  // The work image of scaleA (content resampled from the level image,
  // border around it).
  void createWorkImage(float scaleA, const Settings& settingsA);
  // Tables of the whole work image, or (section height not 0) of its first
  // rows; the window height must fit a section.
  void createTables(const Settings& settingsA, int32 patchHeightA, const char* tooLowSigA);
  // Moves the section band so that it holds work rows firstRowA .. firstRowA
  // + rowCountA - 1.
  void updateSection(int32 firstRowA, int32 rowCountA, const Settings& settingsA);
  // patchA (sized pw x ph) placed at work position (xA, yA).
  void place(vlf_Patch& patchA, int32 xA, int32 yA) const;
  // The row of windows from work position (xA, yA) on the sum table split
  // by column parity (rowstage.h's SplitRow), rowsA table rows from row yA
  // on (sum null where they are not all in the current tables). The split
  // rows are kept in a band a few windows high that follows the scan down,
  // formed as rows are first asked for: it stays in the processor's cache.
  // Valid until the next call or new tables.
  SplitRow splitRow(int32 xA, int32 yA, int32 rowsA);
  vlf_Patch patch(int32 patchWidthA, int32 patchHeightA) const;

  // The rectangles of objectsA (each must be an ets_IntRect) met by
  // sectionA, in section coordinates.
  void createExclusions(const ebs_ObjectList& objectsA, const ets_IntRect& sectionA, const char* sigA);
  // Rectangles of the section's coordinates in their place (a turned
  // scan's canvas rectangles).
  void replaceExclusions(const std::vector<ets_IntRect>& rectsA) { exclusionE = rectsA; }
  // The window positions they exclude at scaleA.
  void updateExclusions(float scaleA, int32 patchWidthA, int32 patchHeightA, const Settings& settingsA);
  // The excluded column ranges of window row yA; then whether xA is in one.
  void collectExcludedIntervals(int32 yA);
  bool isExcluded(int32 xA) const;

  int32 level() const { return levelE; }
  int32 levelWidth() const { return levelWidthE; }
  int32 levelHeight() const { return levelHeightE; }
  // The images and tables of the current level and scale (their buffers
  // may be larger: they keep their largest size from scan to scan).
  std::span<const uint8> levelImage() const {
    return {levelPixels(), static_cast<size_t>(levelWidthE) * static_cast<size_t>(levelHeightE)};
  }
  int32 workWidth() const { return workWidthE; }
  int32 workHeight() const { return workHeightE; }
  std::span<const uint8> workImage() const {
    return {workE.data(), static_cast<size_t>(workWidthE) * static_cast<size_t>(workHeightE)};
  }
  std::span<const int32> sumTable() const { return {sumE.data(), tableCellsE}; }
  std::span<const int32> sqrSumTable() const { return {sqrSumE.data(), tableCellsE}; }
  int32 sectionStart() const { return sectionStartE; }
  const std::vector<ets_IntRect>& exclusions() const { return exclusionE; }
  const std::vector<ets_IntRect>& workExclusions() const { return workExclusionE; }

  // The 16.16 source step of scaleA at the current level.
  uint32 resampleStep(float scaleA) const;
  // The pixels (content and border) of the work image of scaleA that
  // prepareLevel from a fresh widthA x heightA section and createWorkImage
  // would make, formed without making them; -1 for a scale that is not
  // positive or whose level image would pass the side limit. Cheap for
  // scales far below the side limit's.
  static int64 workPixels(int32 widthA, int32 heightA, float scaleA, int32 borderWidthA, int32 borderHeightA);

 private:
  void appendTableRow(int32 tableRowA, int32 workRowA);
  const uint8* levelPixels() const { return inPlaceE ? sectionRowsE : levelImageE.data(); }
  // Gray (128) over the work image outside the content rectangle of
  // contentWidthA x contentHeightA at (bwA, bhA).
  void fillBorder(int32 contentWidthA, int32 contentHeightA, int32 bwA, int32 bhA);

  std::vector<uint8> levelImageE;
  std::vector<uint8> tmpE;
  // At level 0 the level image may be the section's own rows.
  bool inPlaceE = false;
  const uint8* sectionRowsE = nullptr;
  int32 levelWidthE = 0;
  int32 levelHeightE = 0;
  int32 levelE = 0;
  std::vector<uint8> workE;
  int32 workWidthE = 0;
  int32 workHeightE = 0;
  std::vector<uint16> rowBufE;
  ResampleColumns columnsE;
  std::vector<int32> sumE;
  std::vector<int32> sqrSumE;
  // splitRow's band: work rows splitFirstE .. splitFirstE + splitRowsE - 1
  // split, in room for splitRoomE rows.
  std::vector<uint32> splitSumE;
  int32 splitFirstE = 0;
  int32 splitRowsE = 0;
  int32 splitRoomE = 0;
  int32 sectionStartE = 0;
  int32 tableRowsE = 0;
  size_t tableCellsE = 0;
  std::vector<ets_IntRect> exclusionE;
  std::vector<ets_IntRect> workExclusionE;
  std::vector<int32> intervalE;
};

// The vertical pass of the work image: outA[ c ] = ( r0A[ c ] ( 65536 -
// fA ) + r1A[ c ] fA ) >> 10 for c below countA (fA below 65536); the
// second for processors with AVX2.
void mixRows(const uint8* r0A, const uint8* r1A, uint32 fA, int32 countA, uint16* outA);
void mixRowsAvx2(const uint8* r0A, const uint8* r1A, uint32 fA, int32 countA, uint16* outA);


// The horizontal pass of the work image's groups of eight outputs: outA[ k ]
// from the 16.16 position k x step in rowA, as createWorkImage forms it;
// returns how many were done. rowA must be readable sixteen entries past
// the last group's first entry.
int32 resampleRowAvx2(const uint16* rowA, const ResampleColumns& columnsA, uint8* outA);

// How a cluster of detections becomes one face.
struct MergeSettings {
  int32 patchWidth = 0;
  int32 patchHeight = 0;
  float outlierRollDev = 0.0f;
  float outlierLogScaleDev = 0.0f;
  float outlierCenterDev = 0.0f;
  const char* sig = "";
};

// The members infoArrA[ indexArrA[ offsetA .. offsetA + sizeA - 1 ] ],
// outliers of the strongest left out, weighted by activity.
vde_DetInfo weightedAverage(const vde_DetInfoArr& infoArrA, const ebs_IntArr& indexArrA, int32 offsetA, int32 sizeA,
                            const MergeSettings& settingsA);

// Work buffers and settings of the roll refinement.
struct RollRefiner {
  int32 patchWidth = 0;
  int32 patchHeight = 0;
  // Degrees to radians: the double product (true) or the float constant.
  bool doubleRadians = true;
  eim_ByteImage warpImage;
  // refineRoll's turns: their windows, side by side in one strip, and
  // their opinions (of the last call).
  static constexpr int32 kTurns = 5;
  eim_ByteImage turnImages[kTurns];
  eim_ByteImage stripImage;
  vlf_Opinion turnOpinions[kTurns];
  ebs_ByteArr warpBuf;
  ebs_IntArr sumArr;
  ebs_IntArr sqrSumArr;
  // The features refined since forgetLayouts, laid out for the window's
  // tables: preparedUsed of them valid (the objects kept to reuse their
  // buffers).
  std::vector<PreparedFeature> prepared;
  size_t preparedUsed = 0;
  // The stamp the layouts were kept for (0: none).
  uint64 keptStamp = 0;

  // To be called whenever the features may have changed (a detection's
  // refinements begin): the layouts made so far are not used again.
  void forgetLayouts() {
    preparedUsed = 0;
    keptStamp = 0;
  }
  // For features whose owner stamps every state of them (a nonzero
  // stampA that changes whenever they may change, as
  // vlf_ChannelArr::layoutStamp does): the layouts are kept while the stamp
  // stays the same, across detections, and forgotten when it changes.
  void keepLayoutsFor(uint64 stampA) {
    if (stampA == keptStamp && stampA != 0) return;
    forgetLayouts();
    keptStamp = stampA;
  }
  // featureA laid out for tables of pitchA, made on first use.
  const PreparedFeature& layoutOf(const vlf_Feature& featureA, int32 pitchA);
  // The warp's transform (input to window) of the window at ulsA turned by
  // angleA degrees about its centre.
  ets_Float2DAlt turnedWindow(const ets_Float3DVec& ulsA, float angleA) const;
  // featureA on the window at ulsA turned by angleA degrees about its centre.
  vlf_Opinion evaluateRotated(const eim_ByteImage& imageA, const vlf_Feature& featureA, const ets_Float3DVec& ulsA,
                              float angleA);
  // turnOpinions[ k ]: what evaluateRotated( imageA, featureA, ulsA,
  // anglesA[ k ] ) gives, for the kTurns angles together.
  void evaluateTurns(const eim_ByteImage& imageA, const vlf_Feature& featureA, const ets_Float3DVec& ulsA,
                     const float* anglesA);
  // infoA with the roll of the best of the offsets -2d, -d, 0, d, 2d, d = 0.4
  // x featureA's roll dev. The windows are turned by baseA plus each offset:
  // a face a turned scan found shows featureA its pose when turned by the
  // scan's angle.
  vde_DetInfo refineRoll(const eim_ByteImage& imageA, const vlf_Feature& featureA, const vde_DetInfo& infoA,
                         float baseA = 0.0f);
};

}  // namespace vlf_internal

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_SCANENGINE_H_
