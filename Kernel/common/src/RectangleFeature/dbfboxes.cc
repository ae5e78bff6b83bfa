#include "Kernel/common/src/RectangleFeature/dbfboxes_internal.h"

#include <algorithm>
#include <cmath>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/nearestint16.h"
#include "Kernel/common/src/RectangleFeature/rf_internal.h"

namespace erf_internal {

namespace {

uint32 factorOf(int32 dxA, int32 dyA) {
  const uint32 area = static_cast<uint32>(dxA) * static_cast<uint32>(dyA);
  return area == 0 ? 0u : 16777215u / area;
}

// v x scale rounded to the nearest integer and truncated to 16 bits: a
// product beyond the 16-bit range keeps its low bits.
int32 scaled(int32 valueA, float scaleA) { return ebs_wrappedInt16(static_cast<float>(valueA) * scaleA); }

int32 saturated(int64 valueA) {
  return static_cast<int32>(std::clamp<int64>(valueA, INT32_MIN, INT32_MAX));
}

}  // namespace

void DoubleBoxes::copyContent(const DoubleBoxes& otherA) {
  patchWidthE = otherA.patchWidthE;
  patchHeightE = otherA.patchHeightE;
  rctArrE = otherA.rctArrE;
  ffcArrE = otherA.ffcArrE;
  rawFfcArrE = otherA.rawFfcArrE;
  markStale();
}

void DoubleBoxes::checkRead(std::initializer_list<int32> sizesA, const char* sigA) const {
  const int32 count = ffcArrE.size();
  // Evaluation reads 8 box values per coefficient; more are taken, since add
  // appends any number of boxes and what it builds must read back. Fewer
  // would be read past.
  if (rctArrE.size() < 8 * static_cast<int64>(count)) {
    throw ert_Error("%s:\n%i box values for %i coefficients (8 each)", sigA, rctArrE.size(), count);
  }
  auto check = [&](int32 sizeA) {
    if (sizeA != count) {
      throw ert_Error("%s:\ncoefficient arrays differ in length (%i, %i)", sigA, count, sizeA);
    }
  };
  check(rawFfcArrE.size());
  for (int32 size : sizesA) check(size);
}

void DoubleBoxes::add(const ebs_IntArr& rctArrA, float ffcA, const char* sigA) {
  if (ffcArrE.size() == 0 && (patchWidthE == 0 || patchHeightE == 0)) {
    throw ert_Error("%s:\nPatch size not specified", sigA);
  }
  // Any count and any values are appended (a box feature lists as many boxes
  // as it likes); the evaluations refuse a state with fewer than two boxes
  // per coefficient, and a box they would read outside the patch image or
  // the image.
  // The coefficients' sum as ebs_FloatArr::sum forms it, in double. Raw
  // coefficients that sum to 0 have no normalised form: 1 / 0 made every
  // coefficient infinite or NaN (0 x inf), and every activity with them.
  double total = 0;
  for (int32 i = 0; i < rawFfcArrE.size(); ++i) total += rawFfcArrE[i];
  total += ffcA;
  if (total == 0.0) throw ert_Error("%s:\nraw coefficients sum to 0", sigA);
  rctArrE.pushBack(rctArrA);
  rawFfcArrE.pushBack(ffcA);
  ffcArrE = rawFfcArrE;
  const float r = 1.0f / ffcArrE.sum();
  // A float sum past the float range gave r = 0 (every coefficient 0, a
  // feature that never votes), one below 2^-128 an infinite r (a single
  // coefficient of 1e-39 became infinite): the quotients are then taken in
  // double.
  if (!std::isfinite(r) || r == 0.0f) {
    for (int32 i = 0; i < ffcArrE.size(); ++i) ffcArrE[i] = static_cast<float>(rawFfcArrE[i] / total);
  } else {
    for (int32 i = 0; i < ffcArrE.size(); ++i) ffcArrE[i] = ffcArrE[i] * r;
  }
  markStale();
}

DoubleBoxes::Corners DoubleBoxes::corners(int32 boxA, uint32 mirrorA) const {
  const int32* b = rctArrE.data + 4 * boxA;
  // Box values are taken as stored: W - 1 - x in 32-bit wrap-around, since
  // a value near the int32 limits would overflow it.
  auto flip = [](int32 sideA, int32 vA) {
    return static_cast<int32>(static_cast<uint32>(sideA) - 1u - static_cast<uint32>(vA));
  };
  Corners c{b[0], b[1], b[2], b[3]};
  if (mirrorA & 1) c = {flip(patchWidthE, b[2]), c.y0, flip(patchWidthE, b[0]), c.y1};
  if (mirrorA & 2) c = {c.x0, flip(patchHeightE, b[3]), c.x1, flip(patchHeightE, b[1])};
  if (mirrorA & 4) c = {c.y0, c.x0, c.y1, c.x1};
  return c;
}

void DoubleBoxes::prepare(int32 strideA, float scaleA, uint32 mirrorA, bool consistentA, const char* sigA) const {
  if (!consistentA || !regular()) {
    throw ert_Error("%s:\n%i box values and %i coefficients do not form features", sigA, rctArrE.size(),
                    ffcArrE.size());
  }
  const int32 boxes = rctArrE.size() / 4;
  // Invalid until complete: a failure below leaves the record stale.
  prepStrideE = 0;
  offsetArrE.size(4 * boxes);
  normArrE.size(boxes);
  int64 lo = 0, hi = 0;
  for (int32 k = 0; k < boxes; ++k) {
    Corners c = corners(k, mirrorA);
    const int32 x0 = scaled(c.x0, scaleA), y0 = scaled(c.y0, scaleA);
    const int32 x1 = scaled(c.x1, scaleA), y1 = scaled(c.y1, scaleA);
    const int64 offsets[4] = {static_cast<int64>(y0) * strideA + x0, static_cast<int64>(y0) * strideA + x1,
                              static_cast<int64>(y1) * strideA + x0, static_cast<int64>(y1) * strideA + x1};
    for (int32 j = 0; j < 4; ++j) {
      offsetArrE[4 * k + j] = saturated(offsets[j]);
      lo = k == 0 && j == 0 ? offsets[j] : std::min(lo, offsets[j]);
      hi = k == 0 && j == 0 ? offsets[j] : std::max(hi, offsets[j]);
    }
    normArrE[k] = static_cast<int32>(factorOf(x1 - x0, y1 - y0));
  }
  countE = ffcArrE.size();
  minOffsetE = lo;
  maxOffsetE = hi;
  prepMirrorE = mirrorA;
  prepScaleE = scaleA;
  prepStrideE = strideA;
}

const int32* DoubleBoxes::origin(const eim_IntImage& imageA, int32 xA, int32 yA, const char* sigA) const {
  const int64 base = static_cast<int64>(yA) * imageA.width() + xA;
  if (countE > 0 && (base + minOffsetE < 0 || base + maxOffsetE >= static_cast<int64>(imageA.width()) * imageA.height())) {
    throw ert_RangeError("%s:\nthe patch at ( %i, %i ) scaled by %g reaches outside the %i x %i image", sigA, xA, yA,
                         static_cast<double>(prepScaleE), imageA.width(), imageA.height());
  }
  return imageA.data + base;
}

void DoubleBoxes::checkPatch(const eim_IntImage& patchA, bool consistentA, const char* sigA) const {
  if (!consistentA || !regular()) {
    throw ert_Error("%s:\n%i box values and %i coefficients do not form features", sigA, rctArrE.size(),
                    ffcArrE.size());
  }
  checkPatchReach(patchA, 2 * ffcArrE.size(), sigA);
}

// The patch variant reads every box at y * W + x from the patch image's
// first element, W the patch width and the image's own width unused. Only
// a box corner outside the image's elements would be read past them: such
// a patch image is refused, whatever its sides.
void DoubleBoxes::checkPatchReach(const eim_IntImage& patchA, int32 boxesA, const char* sigA) const {
  const int64 elements = static_cast<int64>(patchA.width()) * patchA.height();
  for (int32 k = 0; k < boxesA; ++k) {
    const int32* b = rctArrE.data + 4 * k;
    for (int32 y : {b[1], b[3]}) {
      for (int32 x : {b[0], b[2]}) {
        const int64 at = patchOffset(x, y);
        if (at < 0 || at >= elements) {
          throw ert_RangeError("%s:\nbox %i ( %i, %i, %i, %i ) of the %i x %i patch reaches outside the %i x %i patch "
                               "image",
                               sigA, k, b[0], b[1], b[2], b[3], patchWidthE, patchHeightE, patchA.width(),
                               patchA.height());
        }
      }
    }
  }
}

uint32 DoubleBoxes::patchMean(const int32* patchA, int32 boxA, float scaleA) const {
  const int32* b = rctArrE.data + 4 * boxA;
  uint32 sum = static_cast<uint32>(patchA[patchOffset(b[0], b[1])]) - static_cast<uint32>(patchA[patchOffset(b[2], b[1])]) -
               static_cast<uint32>(patchA[patchOffset(b[0], b[3])]) + static_cast<uint32>(patchA[patchOffset(b[2], b[3])]);
  const uint32 f = factorOf(scaled(b[2], scaleA) - scaled(b[0], scaleA), scaled(b[3], scaleA) - scaled(b[1], scaleA));
  return (sum * f) >> 24;
}

void DoubleBoxes::createBoxes(int32 widthA, int32 heightA, int32 minWidthA, int32 minHeightA) {
  patchWidthE = widthA;
  patchHeightE = heightA;
  rctArrE.size(0);
  ffcArrE.size(0);
  // Counted in int64: a side of INT32_MAX stepped its counter past the int32
  // range, and a minimum of INT32_MIN overflowed heightA - h - 1. A height
  // of heightA (or a width of widthA) places no box, so the walk stops
  // before it, and without a width below widthA no height is walked: every
  // step places boxes until the array refuses to grow, instead of stepping
  // through 2^32 empty sizes. Every value placed lies in int32 (x + w <=
  // widthA - 1, y + h <= heightA - 1).
  const bool anyWidth = minWidthA < widthA;
  for (int64 h = minHeightA; anyWidth && h < heightA; ++h) {
    for (int64 w = minWidthA; w < widthA; ++w) {
      for (int64 y = 0; y <= heightA - h - 1; ++y) {
        for (int64 x = 0; x <= widthA - w - 1; ++x) {
          rctArrE.pushBack(static_cast<int32>(x));
          rctArrE.pushBack(static_cast<int32>(y));
          rctArrE.pushBack(static_cast<int32>(x + w));
          rctArrE.pushBack(static_cast<int32>(y + h));
        }
      }
    }
  }
  ffcArrE.size(rctArrE.size() / 4);
  ffcArrE.fill(0.0f);
  markStale();
}

ebs_IntArr DoubleBoxes::boxArr(const ebs_IntArr& boxIdxArrA, const char* sigA) const {
  const int32 boxes = rctArrE.size() / 4;
  ebs_IntArr out;
  for (int32 i = 0; i < boxIdxArrA.size(); ++i) {
    const int32 k = boxIdxArrA[i];
    if (k < 0 || k >= boxes) throw ert_RangeError("%s:\nbox index %i outside [0, %i)", sigA, k, boxes);
    for (int32 j = 0; j < 4; ++j) out.pushBack(rctArrE[4 * k + j]);
  }
  return out;
}

void DoubleBoxes::boxMeanArr(const eim_IntImage& patchA, ebs_ByteArr& meanArrA, float scaleA, const char* sigA) const {
  const int32 m = ffcArrE.size();
  if (4 * static_cast<int64>(m) > rctArrE.size()) {
    throw ert_Error("%s:\n%i coefficients but only %i boxes", sigA, m, rctArrE.size() / 4);
  }
  checkPatchReach(patchA, m, sigA);
  meanArrA.size(m);
  for (int32 k = 0; k < m; ++k) meanArrA[k] = static_cast<uint8>(patchMean(patchA.data, k, scaleA));
}

void DoubleBoxes::paint(eim_FloatImage& imageA, const char* sigA) const {
  const int32 n = ffcArrE.size();
  if (8 * static_cast<int64>(n) > rctArrE.size()) {
    throw ert_Error("%s:\n%i coefficients but only %i box values", sigA, n, rctArrE.size());
  }
  imageA.size(patchWidthE, patchHeightE);
  for (int32 y = 0; y < patchHeightE; ++y) {
    float* row = imageA.row(y);
    for (int32 x = 0; x < patchWidthE; ++x) {
      float v = 0.0f;
      for (int32 i = 0; i < n; ++i) {
        const int32* a = rctArrE.data + 8 * i;
        if (a[0] <= x && x < a[2] && a[1] <= y && y < a[3]) v = v + ffcArrE[i];
        if (a[4] <= x && x < a[6] && a[5] <= y && y < a[7]) v = v - ffcArrE[i];
      }
      row[x] = v;
    }
  }
}

void DoubleBoxes::writeContent(esm_OutStream& outA) const {
  writeField(outA, "patch width =", 15, [&] { outA.write(patchWidthE); });
  writeField(outA, "patch height =", 15, [&] { outA.write(patchHeightE); });
  writeField(outA, "rct arr =", 10, [&] { rctArrE.write(outA); });
  writeField(outA, "ffc arr =", 10, [&] { ffcArrE.write(outA); });
  writeField(outA, "raw ffc arr =", 14, [&] { rawFfcArrE.write(outA); });
}

void DoubleBoxes::readContent(esm_InStream& inA) {
  expectLabel(inA, "patch width =");
  inA.read(patchWidthE);
  expectLabel(inA, "patch height =");
  inA.read(patchHeightE);
  expectLabel(inA, "rct arr =");
  rctArrE.read(inA);
  expectLabel(inA, "ffc arr =");
  ffcArrE.read(inA);
  expectLabel(inA, "raw ffc arr =");
  rawFfcArrE.read(inA);
}

}  // namespace erf_internal
