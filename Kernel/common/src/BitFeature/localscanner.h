// vbf_LocalScanner: the bit image of a gray image at one resolution, the
// image reduced by 2^scaleExpE (rounded 2 x 2 means), and a patch window
// walked over small regions of it around expected positions. To make up for
// the coarser grid it can visit all 2^e x 2^e sub-sampling offsets in turn
// (assign, then nextOffset until false), each with its own reduced image.
// Positions are indices within the region, row by row; position and
// weightedPosition map them back to image points under the current offset.
// The bit test and the column words are those of vbf_Scanner, without
// borders and resampling (bitimage_internal.h).
//
// Hardened: scaleExpE outside 0..30 is refused, and so is one whose 4^e
// offsets would read more than 2^31 pixels of the image in all; an offset
// beyond the image reduces to width 0 ("image is too small"); region starts
// are clipped into the bit image and empty or inverted regions load
// nothing; the column words keep patchWidthE zero words of slack; index
// mappings of a region without positions raise instead of dividing by 0;
// weightedPosition refuses fewer activities than indices; bitPatch before
// assign raises.
#ifndef KERNEL_COMMON_SRC_BITFEATURE_LOCALSCANNER_H_
#define KERNEL_COMMON_SRC_BITFEATURE_LOCALSCANNER_H_

#include <vector>

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/BitFeature/bitparam.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Tensor/rect.h"
#include "Kernel/common/src/Tensor/vec2d.h"

class vbf_LocalScanner : public ebs_Object {
 public:
  vbf_LocalScanner() {}
  vbf_LocalScanner(const vbf_LocalScanner& scannerA) : ert_RefCounted(), ebs_Object() { operator=(scannerA); }
  explicit vbf_LocalScanner(const ebs_Object& objectA) { operator=(objectA); }
  ~vbf_LocalScanner() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  virtual vbf_LocalScanner& operator=(const vbf_LocalScanner& scannerA);

  void setDefaults();
  int32 scaleExp() const { return scaleExpE; }

  void assign(const eim_ByteImage& imageA, const vbf_BitParam& bitParamA) const;
  void bitParam(const vbf_BitParam& bitParamA) const;
  void scanRegion(const ets_IntRect& regionA) const;
  bool nextOffset() const;
  void reset() const;
  bool advance() const;
  void goTo(int32 xA, int32 yA) const;
  void goToIndex(int32 indexA) const;
  ets_Float2DVec position(int32 indexA) const;
  float weightedPosition(const ebs_IntArr& indexArrA, const ebs_FloatArr& actArrA, ets_Float2DVec& posA) const;
  void createBitImage() const;
  void reduceImage() const;
  // The steps of reduceImage: the first halving, from the copied image at
  // the current offset into the reduced image, and one more halving of the
  // reduced image in place.
  void halveOffsetImage() const;
  void halveImage() const;
  // Brings the column words of the region's columns (and of a patch at its
  // start, for a region narrower than the patch) to row yE.
  void loadColumns() const;
  void updateRegion() const;
  void bitPatch(eim_ByteImage& imageA) const;

  // The current patch: patchWidthE column words from xE on (zero words
  // beyond the bit image, also for a window widened since the last move).
  // Words of a bit image built since the last move are loaded first.
  const uint32* patch() const {
    if (columnsStaleE || static_cast<int64>(xE) + patchWidthE > static_cast<int64>(columnArrE.size())) {
      widenColumns();
    }
    return columnArrE.data() + xE;
  }
  uint32 bandWord(int32 bA, int32 xA) const { return bitImageE[static_cast<size_t>(bA) * bitWidthE + xA]; }
  int32 bandCount() const { return (bitHeightE + 31) >> 5; }
  uint32 columnWord(int32 xA) const { return columnArrE[static_cast<size_t>(xA)]; }
  // Positions of the region in a row (x2 - x1 - patchWidthE; <= 0: none).
  int64 rowPositions() const;

  int32 patchWidthE = 24;
  int32 patchHeightE = 24;
  int32 scaleExpE = 0;
  mutable vbf_BitParam bitParamE;

  mutable int32 xE = 0;
  mutable int32 yE = 0;
  mutable int32 offsetXE = 0;
  mutable int32 offsetYE = 0;
  mutable int32 bitWidthE = 0;
  mutable int32 bitHeightE = 0;
  mutable ets_IntRect imageRegionE;
  mutable ets_IntRect regionE;

 private:
  void widenColumns() const;
  void checkExp(const char* signatureA) const;
  void checkOffsetWork(const char* signatureA) const;
  void goToStart() const;
  int64 rowPositionsOrRefuse() const;

  mutable std::vector<uint8> imageE;
  mutable int32 imageWidthE = 0;
  mutable int32 imageHeightE = 0;
  mutable std::vector<uint8> scaledImageE;
  mutable int32 scaledWidthE = 0;
  mutable int32 scaledHeightE = 0;
  mutable std::vector<uint32> sumImageE;
  mutable std::vector<uint32> bitImageE;
  mutable std::vector<uint32> columnArrE;
  // Set by createBitImage until the column words are loaded from its bit
  // image: the words of the image before would be read.
  mutable bool columnsStaleE = false;
  mutable std::vector<uint8> rowE;
  mutable bool assignedE = false;
};

#endif  // KERNEL_COMMON_SRC_BITFEATURE_LOCALSCANNER_H_
