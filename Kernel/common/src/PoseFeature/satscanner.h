// vpf_SatScanner: turns a byte image (or a region of it) into work images of
// growing scale, each with a 128-gray border and its two summed-area tables
// (pixels and squared pixels, int32 cells read as uint32 differences), and
// moves a patchWidthE x patchHeightE window over them. Only the seven scan
// parameters are stored, copied and compared; the scan state is mutable and
// rewritten by the const scanning calls, so one scanner serves one thread.
// assign refuses parameters under which a scale cannot be built; a window that does not fit the tables (an image
// smaller than the patch, after uninit) scores -1 and copies out nothing.
#ifndef KERNEL_COMMON_SRC_POSEFEATURE_SATSCANNER_H_
#define KERNEL_COMMON_SRC_POSEFEATURE_SATSCANNER_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/shortarr.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/intimage.h"
#include "Kernel/common/src/PoseFeature/compactrectfeature.h"
#include "Kernel/common/src/Tensor/rect.h"
#include "Kernel/common/src/Tensor/vec2d.h"
#include "Kernel/common/src/Tensor/vec3d.h"

class vpf_RollEstimator;

// The widest (and highest) window a scanner takes. Window positions are
// 16-bit (tablePosition, goTo) and the scale limit divides by a side plus
// one; stored detectors use windows of a few dozen pixels.
const int32 vpf_kMaxPatchSide = 32767;

// The widest border a scanner takes (its height stays below 32). Every
// column of it widens the work image and both tables of every scale, and
// every window in it is visited: a stored border of a billion columns asked
// for gigabytes a scale. Stored detectors use a few pixels, at most a
// window's width.
const int32 vpf_kMaxBorderWidth = 1024;

class vpf_SatScanner : public ebs_Object {
 public:
  vpf_SatScanner() {}
  vpf_SatScanner(const vpf_SatScanner& scannerA) : ert_RefCounted(), ebs_Object() { operator=(scannerA); }
  explicit vpf_SatScanner(const ebs_Object& objectA) { operator=(objectA); }
  ~vpf_SatScanner() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  // Releases the image and table buffers; the scanner must be assigned an
  // image again before it scans.
  void uninit() override;
  // The seven parameters; the scan state stays.
  virtual vpf_SatScanner& operator=(const vpf_SatScanner& scannerA);

  // An empty region (zero area) takes the whole image. Refused before
  // anything changes: minScaleE below 1 or not finite, patch sizes outside
  // 0 .. vpf_kMaxPatchSide, negative borders, a border wider than
  // vpf_kMaxBorderWidth (also refused as any later scale is built).
  void assign(const eim_ByteImage& imageA, const ets_IntRect& regionA) const;
  // Raises on a smaller scale; false (nothing rebuilt) above the limit.
  bool goToScale(float scaleA) const;
  // False, nothing rebuilt, once the next scale reaches the limit or does
  // not grow (a step of at most 1 or NaN would repeat one scale forever).
  bool nextScale() const;
  void resetPosition() const;
  bool nextPosition(int32 stepA) const;
  bool goTo(int32 xA, int32 yA) const;
  // An image position (x, y) at scale z; the scale is moved to first.
  bool goTo(const ets_Float3DVec& posA) const;
  // Rounded halves to even and wrapped to 16 bits before the border.
  void tablePosition(const ets_Float2DVec& posA, int32& xA, int32& yA) const;
  int32 regionIndex(const ets_Float2DVec& posA) const;
  void setScanRegion(const ets_IntRect& regionA) const;
  // Around a work-image index y * workWidth + x.
  void setScanRegion(int32 indexA, int32 widthA, int32 heightA) const;
  // -1 when the window is too flat (A^2 x variance not above minVarA) or
  // does not fit the tables.
  float activity(const vpf_Feature& featureA, float minVarA) const;
  // The same for a compact feature prepared for a row width (the feature's
  // own evaluation when that is not the current table's).
  float activity(const vpf_CompactRectFeature::Prepared& cascadeA, float minVarA) const;
  // The current window and those that nextPosition(1) reaches after it
  // within the row, at most eight in all, into actA[0], actA[1], ..., as
  // activity() scores each; returns how many. The position stays where it
  // was.
  int32 activityRun(const vpf_CompactRectFeature::Prepared& cascadeA, float minVarA, float* actA) const;
  float angDeg(const vpf_RollEstimator& estimatorA, int32 xA, int32 yA, float rollMidDegA, float rollRangeDegA,
               float* actA) const;
  void patch(eim_ByteImage& patchA) const;
  // Greedy suppression over work-image indices: returns the count kept,
  // highest activity first.
  int32 suppressOverlaps(ebs_IntArr& posArrA, ebs_FloatArr& actArrA, float overlapA) const;

  // Scan state, read by the detectors and features that drive the scanner.
  int32 x() const { return xE; }
  int32 y() const { return yE; }
  float scale() const { return scaleE; }
  float scaleLimit() const { return scaleLimitE; }
  int32 octave() const { return octaveE; }
  int32 workWidth() const { return workWidthE; }
  int32 workHeight() const { return workHeightE; }
  const ets_IntRect& scanRegion() const { return scanRegionE; }
  const eim_ByteImage& workImage() const { return workImageE; }
  const eim_IntImage& sat() const { return satE; }
  const eim_IntImage& sqrSat() const { return sqrSatE; }
  // Whether a windowWidthA x windowHeightA window at (xA, yA) lies inside
  // the current tables.
  bool windowFits(int32 xA, int32 yA, int32 windowWidthA, int32 windowHeightA) const;

  int32 patchWidthE = 24;
  int32 patchHeightE = 24;
  float minScaleE = 1.0f;
  float maxScaleE = 6.0f;
  float scaleStepE = 1.1f;
  int32 borderWidthE = 0;
  int32 borderHeightE = 0;

 private:
  void rebuild(float scaleA) const;
  void halveSrcImage() const;
  void createWorkImage() const;
  void createSat() const;
  // The scale 1 / deviation of window (xA, yA) for a feature of
  // featureWidthA x featureHeightA; false (-1 to answer) when the window is
  // too flat or does not fit.
  bool windowScale(int32 xA, int32 yA, int32 featureWidthA, int32 featureHeightA, float minVarA,
                   float& invDevA) const;
  // The window sums of both tables at (xA, yA), as uint32.
  void windowSums(int32 xA, int32 yA, uint32& sumA, uint32& sqrSumA) const;

  mutable eim_ByteImage srcImageE;
  mutable int32 octaveE = 0;
  mutable float scaleE = 1.0f;
  mutable float scaleLimitE = 0.0f;
  mutable ebs_ShortArr rowBufferE;
  // Per output column of the current scale: left source column, right weight.
  mutable ebs_IntArr columnArrE;
  mutable eim_ByteImage workImageE;
  mutable int32 workWidthE = 0;
  mutable int32 workHeightE = 0;
  mutable eim_IntImage satE;
  mutable eim_IntImage sqrSatE;
  mutable ets_IntRect scanRegionE;
  mutable int32 xE = 0;
  mutable int32 yE = 0;
};

#endif  // KERNEL_COMMON_SRC_POSEFEATURE_SATSCANNER_H_
