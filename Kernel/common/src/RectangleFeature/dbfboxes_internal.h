// What the two double-box features (the centipede and the set) share: the
// patch size, the boxes (x0, y0, x1, y1 per box, boxes 2i and 2i + 1 forming
// feature i), the normalised and raw coefficients, and the box tables built
// per (image width, scale, mirror code) with the corner offsets and the
// fixed-point factors 16777215 / area. Sums and products are uint32 (defined
// wrap-around). Box values are taken as given (a box may reach beyond the
// patch into the image around it); reading checks 8 box values per
// coefficient and arrays of one length, and add appends any number of box
// values. Evaluation refuses only reads outside the image: the tables record
// their smallest and largest corner offset, so that a position variant
// refuses a patch that would reach outside the image with one comparison per
// call, and the patch variant tests each corner against the patch image.
// The tables are rebuilt inside const evaluations: one thread per object.
#ifndef KERNEL_COMMON_SRC_RECTANGLEFEATURE_DBFBOXES_INTERNAL_H_
#define KERNEL_COMMON_SRC_RECTANGLEFEATURE_DBFBOXES_INTERNAL_H_

#include <initializer_list>

#include "Kernel/common/src/Basic/bytearr.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Image/intimage.h"

namespace erf_internal {

class DoubleBoxes {
 public:
  // The box values of the mirror code's symmetry, before scaling.
  struct Corners {
    int32 x0, y0, x1, y1;
  };

  void markStale() {
    prepStrideE = 0;
    prepScaleE = 1.0f;
  }

  // Whether the tables hold every feature the rule reads. A stale mark is
  // matched by an image 0 wide at scale 1: after add or read, such an image
  // found the record current and the rule read tables built for fewer
  // features (none on a new object, a null block), so the record alone does
  // not tell that the tables are current.
  bool servesEveryFeature() const { return countE == ffcArrE.size(); }

  // The content (patch size, boxes, both coefficient arrays); the source's
  // tables stay behind and these are marked stale.
  void copyContent(const DoubleBoxes& otherA);

  // At least 8 values per coefficient and the raw coefficients as many: the
  // state add and read keep, in which every feature finds its two boxes (the
  // box catalogue of createBoxes is not one).
  bool regular() const {
    return rctArrE.size() >= 8 * static_cast<int64>(ffcArrE.size()) && rawFfcArrE.size() == ffcArrE.size();
  }

  // The patch-size test and the refusal of raw coefficients that would sum
  // to 0, then the boxes and the raw coefficient appended and every
  // coefficient renormalised.
  void add(const ebs_IntArr& rctArrA, float ffcA, const char* sigA);

  Corners corners(int32 boxA, uint32 mirrorA) const;

  // Builds the tables for a row length, scale and mirror code; an irregular
  // state (consistentA false, or the catalogue) is refused.
  void prepare(int32 strideA, float scaleA, uint32 mirrorA, bool consistentA, const char* sigA) const;

  // The integral-image element at (xA, yA) after the range test against the
  // tables' corner offsets (ert_RangeError when the patch leaves the image).
  const int32* origin(const eim_IntImage& imageA, int32 xA, int32 yA, const char* sigA) const;

  uint32 tableMean(const int32* originA, int32 boxA) const {
    const int32* o = offsetArrE.data + 4 * boxA;
    uint32 sum = static_cast<uint32>(originA[o[0]]) - static_cast<uint32>(originA[o[1]]) -
                 static_cast<uint32>(originA[o[2]]) + static_cast<uint32>(originA[o[3]]);
    return (sum * static_cast<uint32>(normArrE.data[boxA])) >> 24;
  }

  // The box's mean on a patch integral image (row length patchWidthE, corners
  // unscaled, the factor from the scaled area).
  uint32 patchMean(const int32* patchA, int32 boxA, float scaleA) const;
  // Refuses an irregular state, or a patch image whose elements a box corner
  // read by the patch variant lies outside of.
  void checkPatch(const eim_IntImage& patchA, bool consistentA, const char* sigA) const;
  // The same reach test for boxes 0 .. boxesA - 1 (ert_RangeError).
  void checkPatchReach(const eim_IntImage& patchA, int32 boxesA, const char* sigA) const;
  // Where the patch variant reads corner (xA, yA): row length patchWidthE.
  int64 patchOffset(int32 xA, int32 yA) const { return static_cast<int64>(yA) * patchWidthE + xA; }

  // +ffc, -ffc or 0 by the two boxes' means.
  float vote(int32 featureA, uint32 meanAA, uint32 meanBA) const {
    return meanAA > meanBA ? ffcArrE.data[featureA] : (meanAA < meanBA ? -ffcArrE.data[featureA] : 0.0f);
  }

  void createBoxes(int32 widthA, int32 heightA, int32 minWidthA, int32 minHeightA);
  ebs_IntArr boxArr(const ebs_IntArr& boxIdxArrA, const char* sigA) const;
  void boxMeanArr(const eim_IntImage& patchA, ebs_ByteArr& meanArrA, float scaleA, const char* sigA) const;
  void paint(eim_FloatImage& imageA, const char* sigA) const;

  // The shared fields of the stream forms: patch size, boxes and both
  // coefficient arrays (the centipede writes its thresholds after them).
  void writeContent(esm_OutStream& outA) const;
  // Reads the shared fields into this object in place (what was read before
  // a failure stays); the caller checks.
  void readContent(esm_InStream& inA);
  // The sizes read (the caller's own arrays in sizesA too).
  void checkRead(std::initializer_list<int32> sizesA, const char* sigA) const;

  int32 patchWidthE = 0;
  int32 patchHeightE = 0;
  ebs_IntArr rctArrE;
  ebs_FloatArr ffcArrE;
  ebs_FloatArr rawFfcArrE;

  // Working state: never copied, never streamed.
  mutable float prepScaleE = 0.0f;
  mutable uint32 prepMirrorE = 0;
  mutable int32 prepStrideE = 0;
  mutable ebs_IntArr offsetArrE;
  mutable ebs_IntArr normArrE;
  mutable int32 countE = 0;  // features the tables serve
  mutable int64 minOffsetE = 0;
  mutable int64 maxOffsetE = 0;
};

}  // namespace erf_internal

#endif  // KERNEL_COMMON_SRC_RECTANGLEFEATURE_DBFBOXES_INTERNAL_H_
