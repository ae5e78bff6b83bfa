#include "Kernel/common/src/PoseFeature/localscanner.h"

#include <algorithm>
#include <cmath>

#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/nearestint16.h"
#include "Kernel/common/src/BitFeature/bitimage_internal.h"
#include "Kernel/common/src/BitFeature/feature_internal.h"
#include "Kernel/common/src/PoseFeature/feature.h"

namespace {

const int32 kVersion = 100;

}  // namespace

ebs_Object& vpf_LocalScanner::operator=(const ebs_Object& objectA) {
  return operator=(ebs_assignableAs<vpf_LocalScanner>(objectA, vpf_classIdOf(vpf_CID_LocalScanner)));
}

vpf_LocalScanner& vpf_LocalScanner::operator=(const vpf_LocalScanner& scannerA) {
  if (&scannerA == this) return *this;
  patchWidthE = scannerA.patchWidthE;
  patchHeightE = scannerA.patchHeightE;
  return *this;
}

bool vpf_LocalScanner::operator==(const ebs_Object& objectA) const { return objectA.isA(classId()); }

const ebs_ClassId& vpf_LocalScanner::classId() const { return vpf_classIdOf(vpf_CID_LocalScanner); }

void vpf_LocalScanner::assign(const eim_ByteImage& imageA) const {
  const int32 w = imageA.width();
  const int32 h = imageA.height();
  // An image of no rows (or columns) may be 2^31 - 1 wide (or high): its
  // tables, one cell wider and higher, have no int32 size, and w + 1
  // overflowed. Refused with the allocation error their size would raise.
  if (w == INT32_MAX || h == INT32_MAX) {
    vbf_internal::checkAllocation((static_cast<int64>(w) + 1) * (static_cast<int64>(h) + 1), 4);
  }
  sumImageE.size(w + 1, h + 1);
  sqrSumImageE.size(w + 1, h + 1);
  std::fill_n(sumImageE.row(0), w + 1, 0);
  std::fill_n(sqrSumImageE.row(0), w + 1, 0);
  for (int32 r = 0; r < h; ++r) {
    const uint8* pixels = imageA.row(r);
    const uint32* above = reinterpret_cast<const uint32*>(sumImageE.row(r));
    const uint32* sqrAbove = reinterpret_cast<const uint32*>(sqrSumImageE.row(r));
    uint32* cells = reinterpret_cast<uint32*>(sumImageE.row(r + 1));
    uint32* sqrCells = reinterpret_cast<uint32*>(sqrSumImageE.row(r + 1));
    cells[0] = 0;
    sqrCells[0] = 0;
    uint32 s = 0;
    uint32 q = 0;
    for (int32 c = 0; c < w; ++c) {
      const uint32 p = pixels[c];
      s += p;
      q += p * p;
      cells[c + 1] = s + above[c + 1];
      sqrCells[c + 1] = q + sqrAbove[c + 1];
    }
  }
  // The image is taken with its tables: taken first, an assign refused
  // (or one whose tables could not be had) left the scanner over the
  // refused image with the previous image's size, and patch read that
  // image (its pixels, or none) as if it had that size.
  imageE = &imageA;
  imageWidthE = w;
  imageHeightE = h;
  regionE = ets_IntRect(0, 0, w, h);
  xE = 0;
  yE = 0;
}

void vpf_LocalScanner::setRegion(const ets_IntRect& regionA) const {
  regionE = ets_IntRect(std::max(0, regionA.vecMin.x), std::max(0, regionA.vecMin.y),
                        std::min(regionA.vecMax.x, imageWidthE), std::min(regionA.vecMax.y, imageHeightE));
  reset();
}

void vpf_LocalScanner::setRegion(int32 indexA, int32 widthA, int32 heightA) const {
  // Without an image (or with one of width 0) the index would be divided by
  // a width of 0: refused instead of dividing by zero.
  if (imageWidthE <= 0) {
    vbf_internal::refuse("void vpf_LocalScanner::setRegion( int32 indexA, int32 widthA, int32 heightA ) const",
                         "no image assigned");
  }
  const int64 x0 = indexA % imageWidthE;
  const int64 y0 = indexA / imageWidthE;
  auto clamp = [](int64 vA) { return static_cast<int32>(std::min<int64>(std::max<int64>(vA, INT32_MIN), INT32_MAX)); };
  regionE = ets_IntRect(clamp(std::max<int64>(0, x0 - (widthA >> 1))), clamp(std::max<int64>(0, y0 - (heightA >> 1))),
                        clamp(std::min<int64>(imageWidthE, x0 + widthA + patchWidthE - 1)),
                        clamp(std::min<int64>(imageHeightE, y0 + heightA + patchHeightE - 1)));
  reset();
}

void vpf_LocalScanner::reset() const {
  xE = regionE.vecMin.x;
  yE = regionE.vecMin.y;
}

bool vpf_LocalScanner::next(int32 stepA) const {
  // A step below 1 would never leave the row. A window of negative size (a
  // stored patch size of -2^31, say) fits nowhere, and its bounds lie up to
  // 2^31 past the region's end: no position to go to.
  if (stepA < 1 || patchWidthE < 0 || patchHeightE < 0) return false;
  if (static_cast<int64>(xE) + stepA < static_cast<int64>(regionE.vecMax.x) - patchWidthE) {
    xE += stepA;
    return true;
  }
  if (static_cast<int64>(yE) + stepA < static_cast<int64>(regionE.vecMax.y) - patchHeightE) {
    yE += stepA;
    xE = regionE.vecMin.x;
    return true;
  }
  return false;
}

bool vpf_LocalScanner::goTo(int32 xA, int32 yA) const {
  if (regionE.vecMin.x != 0 || regionE.vecMin.y != 0 || regionE.vecMax.x != imageWidthE ||
      regionE.vecMax.y != imageHeightE) {
    throw ert_Error("%s:\nThis function may not be used when a (sub-) scan region was specified",
                    "void vpf_LocalScanner::goTo( int32 xA, int32 yA ) const");
  }
  // A window of negative size fits nowhere (its bounds lie past the image).
  if (xA < 0 || yA < 0 || patchWidthE < 0 || patchHeightE < 0) return false;
  if (static_cast<int64>(xA) > static_cast<int64>(imageWidthE) - patchWidthE) return false;
  if (static_cast<int64>(yA) >= static_cast<int64>(imageHeightE) - patchHeightE) return false;
  xE = xA;
  yE = yA;
  return true;
}

bool vpf_LocalScanner::goTo(const ets_Float2DVec& posA) const {
  int32 x = 0;
  int32 y = 0;
  position(posA, x, y);
  return goTo(x, y);
}

bool vpf_LocalScanner::fits(int32 wA, int32 hA) const {
  // The tables must be those of the image's size: an assign whose tables
  // could not be allocated left them emptied (or of the new size) under
  // the previous size, and the window sums read past them.
  const auto tableFits = [this](const eim_IntImage& tableA) {
    return static_cast<int64>(tableA.width()) == static_cast<int64>(imageWidthE) + 1 &&
           static_cast<int64>(tableA.height()) == static_cast<int64>(imageHeightE) + 1;
  };
  return imageE != nullptr && wA >= 0 && hA >= 0 && xE >= 0 && yE >= 0 &&
         static_cast<int64>(xE) + wA <= imageWidthE && static_cast<int64>(yE) + hA <= imageHeightE &&
         tableFits(sumImageE) && tableFits(sqrSumImageE);
}

float vpf_LocalScanner::activity(const vpf_Feature& featureA, float minVarA) const {
  // The window sums read the patch's corners and the feature its own
  // rectangles from the same corner: a window past the image, a negative
  // stored patch size (corners before the table) or a feature larger than
  // the patch near the border would read outside the tables. Each size is
  // checked on its own, so neither can hide the other.
  if (!fits(patchWidthE, patchHeightE) || !fits(featureA.patchWidth(), featureA.patchHeight())) {
    return -1.0f;
  }
  auto sum = [&](const eim_IntImage& tableA) {
    const uint32* top = reinterpret_cast<const uint32*>(tableA.row(yE)) + xE;
    const uint32* bottom = reinterpret_cast<const uint32*>(tableA.row(yE + patchHeightE)) + xE;
    return top[0] - top[patchWidthE] - bottom[0] + bottom[patchWidthE];
  };
  const uint32 s = sum(sumImageE);
  const uint32 q = sum(sqrSumImageE);
  const float n = static_cast<float>(static_cast<int64>(patchWidthE) * patchHeightE);
  const float sf = static_cast<float>(s);
  const float v = n * static_cast<float>(q) - sf * sf;
  if (!(v > minVarA)) return -1.0f;
  const float invDev = static_cast<float>(static_cast<double>(n) / std::sqrt(static_cast<double>(v)));
  return featureA.activity(reinterpret_cast<const uint32*>(sumImageE.row(yE) + xE), imageWidthE + 1, invDev);
}

void vpf_LocalScanner::patch(eim_ByteImage& imageA) const {
  // The patch of the assigned image into that image: sized first, it was
  // read with the patch's width as its row stride (and over rows already
  // written). The window is taken aside first.
  if (&imageA == imageE) {
    eim_ByteImage window;
    patch(window);
    imageA = window;
    return;
  }
  imageA.size(patchWidthE, patchHeightE);
  // An image no longer of the size it was assigned with (a patch was
  // taken into it) is not read past its rows.
  if (!fits(patchWidthE, patchHeightE) || imageE->width() != imageWidthE || imageE->height() != imageHeightE) return;
  for (int32 r = 0; r < imageA.height(); ++r) {
    std::copy_n(imageE->row(yE + r) + xE, imageA.width(), imageA.row(r));
  }
}

void vpf_LocalScanner::position(const ets_Float2DVec& posA, int32& xA, int32& yA) const {
  // Held as 16 bits: positions beyond the range wrap (their low bits).
  xA = ebs_wrappedInt16(posA.x);
  yA = ebs_wrappedInt16(posA.y);
}

int32 vpf_LocalScanner::index(const ets_Float2DVec& posA) const {
  int32 x = 0;
  int32 y = 0;
  position(posA, x, y);
  const int64 i = (static_cast<int64>(x) - regionE.vecMin.x) +
                  (static_cast<int64>(y) - regionE.vecMin.y) *
                      (static_cast<int64>(regionE.vecMax.x) - regionE.vecMin.x);
  return static_cast<int32>(std::min<int64>(std::max<int64>(i, INT32_MIN), INT32_MAX));
}

esm_OutStream& vpf_LocalScanner::write(esm_OutStream& outA) const {
  vbf_internal::writeHead(*this, outA, kVersion);
  vbf_internal::FieldWriter fields(outA);
  fields.value("patch width =", 16, patchWidthE);
  fields.value("patch height =", 16, patchHeightE);
  return outA;
}

esm_InStream& vpf_LocalScanner::read(esm_InStream& inA) {
  vbf_internal::readHead(*this, inA, kVersion);
  int32 w = 0;
  int32 h = 0;
  vbf_internal::FieldReader fields(inA);
  fields.value("patch width =", w);
  fields.value("patch height =", h);
  patchWidthE = w;
  patchHeightE = h;
  return inA;
}
