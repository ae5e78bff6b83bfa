// vbf_Scanner: the bit image of a gray image at a series of increasing
// scales, and a patch window walked over it. The image is resampled (16.16
// fixed point, bilinear, separable) to 1 / scale of its size after halvings
// that keep the sampling step between 1 and 2 pixels, then every scaled pixel
// becomes one bit (see bitimage_internal.h); borders of 0 bits may surround
// it. The window's patch is patchWidthE consecutive column words, word x
// holding rows yE ... yE + 31 of column x; features read them in place
// through patch(). Scales only grow during a scan: halving destroys the
// finer image.
//
// Hardened beyond the plain walk: a scale <= 0 or not finite, negative
// borders and negative patch sides are refused; below scale 1 the last column and row repeat; sizes
// are formed in 64 bits and refused with the allocation error beyond int32;
// region starts are clipped into the bit image, rows beyond the image read
// 0 and the column words keep patchWidthE zero words of slack, so no move
// and no patch read passes the bit image; nextScale stops unless the scale
// grows; images under 5 x 5 skip the pre filter.
#ifndef KERNEL_COMMON_SRC_BITFEATURE_SCANNER_H_
#define KERNEL_COMMON_SRC_BITFEATURE_SCANNER_H_

#include <vector>

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/BitFeature/bitparam.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Tensor/rect.h"
#include "Kernel/common/src/Tensor/vec2d.h"
#include "Kernel/common/src/Tensor/vec3d.h"

// The widest border a scanner takes, as the summed-area-table scanner's
// (vpf_kMaxBorderWidth): every column of it widens the bit image of every
// scale, and stored detectors use a few pixels, at most a window's width.
const int32 vbf_kMaxBorderWidth = 1024;

class vbf_Scanner : public ebs_Object {
 public:
  vbf_Scanner() {}
  vbf_Scanner(const vbf_Scanner& scannerA) : ert_RefCounted(), ebs_Object() { operator=(scannerA); }
  explicit vbf_Scanner(const ebs_Object& objectA) { operator=(objectA); }
  ~vbf_Scanner() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  // The ten parameters and the bit parameters; never the working state.
  virtual vbf_Scanner& operator=(const vbf_Scanner& scannerA);

  void setDefaults();

  void assign(const eim_ByteImage& imageA, const vbf_BitParam& bitParamA) const;
  bool goToScale(float scaleA) const;
  bool nextScale() const;
  void bitParam(const vbf_BitParam& bitParamA) const;
  void scanRegion(const ets_IntRect& regionA) const;
  void scanRegion(int32 indexA, int32 widthA, int32 heightA) const;
  void reset() const;
  bool advance(int32 stepA) const;
  bool goTo(int32 xA, int32 yA) const;
  bool goTo(const ets_Float3DVec& posA) const;
  int32 positionIndex(const ets_Float2DVec& posA) const;
  int32 removeOverlaps(ebs_IntArr& indexArrA, ebs_FloatArr& actArrA, float maxOverlapA) const;
  void createBitImage() const;
  void bitPatch(eim_ByteImage& imageA) const;
  // The scaled gray image of the current scale inside its zero borders,
  // bitWidthE x bitHeightE pixels: the pixels the bits were made from.
  void workImage(eim_ByteImage& imageA) const;

  // The current patch: patchWidthE column words from xE on (zero words
  // beyond the bit image, also for a window widened since the last move;
  // words of the bit image built since the last move are loaded first).
  const uint32* patch() const {
    if (columnsStaleE || static_cast<int64>(xE) + patchWidthE > static_cast<int64>(columnArrE.size())) {
      widenColumns();
    }
    return columnArrE.data() + xE;
  }
  // Word of band bA, column xA of the bit image, and column word xA.
  uint32 bandWord(int32 bA, int32 xA) const { return bitImageE[static_cast<size_t>(bA) * bitWidthE + xA]; }
  int32 bandCount() const { return (bitHeightE + 31) >> 5; }
  uint32 columnWord(int32 xA) const { return columnArrE[static_cast<size_t>(xA)]; }
  int32 imageWidth() const { return imageWidthE; }
  int32 imageHeight() const { return imageHeightE; }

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
  mutable vbf_BitParam bitParamE;

  mutable int32 levelE = 0;
  mutable float scaleE = 1.0f;
  mutable int32 xE = 0;
  mutable int32 yE = 0;
  mutable float scaleLimitE = 0.0f;
  mutable int32 bitWidthE = 0;
  mutable int32 bitHeightE = 0;
  mutable ets_IntRect regionE;

 private:
  void widenColumns() const;
  void halve() const;
  void halveTo(float scaleA) const;
  void goToStart() const;
  void loadColumns(int32 fromA, int32 toA) const;
  void sampleRow(uint64 stepA, int32 scaledWidthA, int32 kA, uint8* outA) const;
  void checkScale(float scaleA, const char* signatureA) const;

  // The working image (copied, optionally pre-filtered, halved in place).
  mutable std::vector<uint8> imageE;
  mutable int32 imageWidthE = 0;
  mutable int32 imageHeightE = 0;
  mutable std::vector<uint32> sumImageE;
  mutable std::vector<uint32> bitImageE;
  mutable std::vector<uint32> columnArrE;
  // Set by createBitImage until the column words are loaded from its bit
  // image: the words of the image before would be read.
  mutable bool columnsStaleE = false;
  mutable std::vector<uint16> rowArrE;
  mutable std::vector<uint8> scaledRowE;
  // The scaled size and 16.16 sampling step of the current bit image.
  mutable int32 scaledWidthE = 0;
  mutable int32 scaledHeightE = 0;
  mutable uint64 stepE = 0;
};

#endif  // KERNEL_COMMON_SRC_BITFEATURE_SCANNER_H_
