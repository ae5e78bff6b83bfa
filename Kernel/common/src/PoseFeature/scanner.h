// vpf_Scanner: the pose-feature library's bit-image scanner. For each scale
// of a rising series it shrinks the assigned image into a work image with
// zero borders, turns it into one bit per pixel (the e x e box around the
// pixel brighter on average than the d x d box, d = 2 outer + 1, e = 2 inner
// + 1, zeros outside the image) and holds, for the window's row, one 32-bit
// word per column with the bits of 32 rows from the window's top. The bit
// image and the words are those of the bit-feature library's scanner, whose
// engine this class drives; its parameters, stored form (version 1.00 with
// all ten parameters) and error texts are its own.
//
// Refused before a scan starts: a minimum scale below 1 or not finite, a
// scale step not above 1, negative borders, patch sizes outside
// 0 .. 32767, an outer radius outside 0 .. 32 (exactness of the
// uint32 box comparison holds to 32; equal or inverted radii are the bit
// image's own "outer radius <= inner radius"). Index operations before assign raise. The words
// keep a zero tail of patch-width words, so a window that does not fit
// never reads past them. Scanning calls are const but change the mutable
// scan state: one scanner serves one thread.
#ifndef KERNEL_COMMON_SRC_POSEFEATURE_SCANNER_H_
#define KERNEL_COMMON_SRC_POSEFEATURE_SCANNER_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/BitFeature/bitparam.h"
#include "Kernel/common/src/BitFeature/scanner.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Tensor/rect.h"
#include "Kernel/common/src/Tensor/vec2d.h"
#include "Kernel/common/src/Tensor/vec3d.h"

class vpf_Scanner : public ebs_Object {
 public:
  vpf_Scanner() {}
  vpf_Scanner(const vpf_Scanner& scannerA) : ert_RefCounted(), ebs_Object() { operator=(scannerA); }
  explicit vpf_Scanner(const ebs_Object& objectA) { operator=(objectA); }
  ~vpf_Scanner() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  // The ten parameters and the radii; never the scan state.
  virtual vpf_Scanner& operator=(const vpf_Scanner& scannerA);
  virtual vpf_Scanner& copyParam(const vpf_Scanner& scannerA);

  void assign(const eim_ByteImage& imageA, const vbf_BitParam& bitParamA) const;
  bool nextScale() const;
  bool goToScale(float scaleA) const;
  bool nextPosition(int32 stepA) const;
  bool goTo(int32 xA, int32 yA) const;
  // The scale z is gone to first (its result ignored); the position is
  // divided by z.
  bool goTo(const ets_Float3DVec& posA) const;
  void setScanRegion(const ets_IntRect& regionA) const;
  void setScanRegion(int32 indexA, int32 widthA, int32 heightA) const;
  void resetPosition() const;
  void setBitParam(const vbf_BitParam& bitParamA) const;
  int32 regionIndex(const ets_Float2DVec& posA) const;
  // The column and row regionIndex combines, relative to the scan region.
  void regionPoint(const ets_Float2DVec& posA, int64& xA, int64& yA) const;
  void patch(eim_ByteImage& patchA) const;
  // Positions are work-image indices; kept strongest first.
  int32 suppressOverlaps(ebs_IntArr& posArrA, ebs_FloatArr& actArrA, float overlapA) const;
  // The work-image stage of the current scale: its size, the scaled image
  // plus the borders as they stand now (a border height above 31 raises).
  // The gray pixels are not kept: the engine samples each scaled row
  // straight into the bit test, so a detection pays for one sampling pass
  // per scale; workImage() below draws them on demand. The scale changes
  // and assign run this stage themselves.
  void createWorkImage() const;
  // Rebuilds the bits of the current scale from the work image, which must
  // have been created for this scale with the present borders ("work image
  // was not created" otherwise).
  void createBitImage() const;
  // The gray work image of the current scale (zero borders included), the
  // pixels the bits were made from; positions index it like the words.
  void workImage(eim_ByteImage& imageA) const { engineE.workImage(imageA); }

  int32 x() const { return engineE.xE; }
  int32 y() const { return engineE.yE; }
  float scale() const { return engineE.scaleE; }
  float scaleLimit() const { return engineE.scaleLimitE; }
  int32 octave() const { return engineE.levelE; }
  int32 workWidth() const { return engineE.bitWidthE; }
  int32 workHeight() const { return engineE.bitHeightE; }
  const ets_IntRect& scanRegion() const { return engineE.regionE; }
  const vbf_BitParam& bitParam() const { return engineE.bitParamE; }
  // The window's patchWidthE column words (the width as it stands now).
  const uint32* columns() const {
    sync();
    return engineE.patch();
  }
  // Word c of the bit image's word row bA.
  uint32 bitWord(int32 bA, int32 cA) const { return engineE.bandWord(bA, cA); }

  int32 patchWidthE = 24;
  int32 patchHeightE = 24;
  float minScaleE = 1.0f;
  float maxScaleE = 6.0f;
  float scaleStepE = 1.1f;
  int32 borderWidthE = 0;
  int32 borderHeightE = 0;
  bool preFilterE = false;
  int32 minWidthE = -1;
  int32 minHeightE = -1;

 private:
  // The parameters as they stand now, handed to the engine.
  void sync() const;
  void checkAssigned(const char* signatureA) const;
  static void checkRadii(const vbf_BitParam& bitParamA, const char* signatureA);
  // The scaled size of the current scale (the quotients before the
  // exact-division step in quotientA), refused where no sampling step exists.
  void scaledSize(const char* signatureA, int64& widthA, int64& heightA, int64* quotientWA,
                  int64* quotientHA) const;
  // The checks of the bit stage, in their order, for the given radii.
  void checkBitStage(const vbf_BitParam& bitParamA) const;
  // The work-image stage's border check, for the operations that run it.
  void checkWorkBorder() const;
  // The work image that the last scale change or createWorkImage made.
  void recordWorkImage() const;

  mutable vbf_Scanner engineE;
  mutable bool assignedE = false;
  // The size of the work image last created; the bit stage refuses to run
  // on one made for another scale or other borders.
  mutable int32 workWidthE = 0;
  mutable int32 workHeightE = 0;
};

#endif  // KERNEL_COMMON_SRC_POSEFEATURE_SCANNER_H_
