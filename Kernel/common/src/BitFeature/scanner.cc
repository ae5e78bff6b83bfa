#include "Kernel/common/src/BitFeature/scanner.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "Kernel/common/src/Basic/nearestint16.h"
#include "Kernel/common/src/Basic/prefilter.h"
#include "Kernel/common/src/Basic/scalecount.h"
#include "Kernel/common/src/BitFeature/bitfeaturelib.h"
#include "Kernel/common/src/BitFeature/bitimage_internal.h"
#include "Kernel/common/src/BitFeature/feature_internal.h"
#include "Kernel/common/src/DetectionFramework/greedysuppress_internal.h"

namespace {

const int32 kScannerVersion = 103;
const char* const kCreateSig = "void vbf_Scanner::createBitImage() const";
const char* const kGoToScaleSig = "void goToScale( float scaleA ) const";

int32 clampTo(int64 valueA, int64 lowA, int64 highA) {
  return static_cast<int32>(valueA < lowA ? lowA : (valueA > highA ? highA : valueA));
}

// One past the last column word a patch in the region reads. A region
// narrower than the patch (clipped at the left edge, or ending left of its
// start) loaded only its own columns, and every patch read the words the
// columns beyond it held for an earlier row: the whole patch is loaded
// (within the bit image; the slack beyond it reads 0).
int32 loadedEnd(const ets_IntRect& regionA, int32 patchWidthA, int32 bitWidthA) {
  const int64 end = std::max<int64>(regionA.vecMax.x, static_cast<int64>(regionA.vecMin.x) + std::max(patchWidthA, 0));
  return static_cast<int32>(std::min<int64>(end, bitWidthA));
}

}  // namespace

ebs_Object& vbf_Scanner::operator=(const ebs_Object& objectA) {
  vbf_internal::checkAssignable(objectA, vbf_CID_Scanner);
  return operator=(static_cast<const vbf_Scanner&>(objectA));
}

vbf_Scanner& vbf_Scanner::operator=(const vbf_Scanner& scannerA) {
  if (&scannerA == this) return *this;
  patchWidthE = scannerA.patchWidthE;
  patchHeightE = scannerA.patchHeightE;
  minScaleE = scannerA.minScaleE;
  maxScaleE = scannerA.maxScaleE;
  scaleStepE = scannerA.scaleStepE;
  borderWidthE = scannerA.borderWidthE;
  borderHeightE = scannerA.borderHeightE;
  preFilterE = scannerA.preFilterE;
  minWidthE = scannerA.minWidthE;
  minHeightE = scannerA.minHeightE;
  bitParamE = scannerA.bitParamE;
  return *this;
}

bool vbf_Scanner::operator==(const ebs_Object& objectA) const { return objectA.isA(classId()); }

const ebs_ClassId& vbf_Scanner::classId() const { return vbf_classIdOf(vbf_CID_Scanner); }

void vbf_Scanner::setDefaults() {
  patchWidthE = 24;
  patchHeightE = 24;
  minScaleE = 1.0f;
  maxScaleE = 6.0f;
  scaleStepE = 1.1f;
  borderWidthE = 0;
  borderHeightE = 0;
  preFilterE = false;
  minWidthE = -1;
  minHeightE = -1;
  scaleE = 1.0f;
  xE = 0;
  yE = 0;
  levelE = 0;
  scaleLimitE = 0.0f;
  bitWidthE = 0;
  bitHeightE = 0;
}

// A scale <= 0 would make a zero sampling step, one not finite an endless
// halving.
void vbf_Scanner::checkScale(float scaleA, const char* signatureA) const {
  if (!(scaleA > 0.0f) || !std::isfinite(scaleA)) {
    vbf_internal::refuse(signatureA, "scale %g is not a finite number above 0", static_cast<double>(scaleA));
  }
}

void vbf_Scanner::assign(const eim_ByteImage& imageA, const vbf_BitParam& bitParamA) const {
  checkScale(minScaleE, "void vbf_Scanner::assign( const eim_ByteImage& imageA, const vbf_BitParam& bitParamA ) const");
  const int32 w = imageA.width();
  const int32 h = imageA.height();
  const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
  imageE.assign(count, 0);
  scaledWidthE = 0;
  scaledHeightE = 0;
  if (count > 0) {
    // The filter repeats its outermost computed values: under 5 x 5 there
    // are none, and the image is taken as it is.
    if (preFilterE && w >= 5 && h >= 5) {
      vpf_preFilter(imageA.row(0), w, h, w, imageE.data());
    } else {
      for (int32 y = 0; y < h; ++y) std::memcpy(imageE.data() + static_cast<size_t>(y) * w, imageA.row(y), w);
    }
  }
  imageWidthE = w;
  imageHeightE = h;
  scaleE = minScaleE;
  bitParamE = bitParamA;
  const int64 mw = std::max<int64>(static_cast<int64>(patchWidthE) + 1, minWidthE);
  const int64 mh = std::max<int64>(static_cast<int64>(patchHeightE) + 1, minHeightE);
  float limit = std::min(static_cast<float>(w) / static_cast<float>(mw), static_cast<float>(h) / static_cast<float>(mh));
  if (maxScaleE >= 0.0f && maxScaleE < limit) limit = maxScaleE;
  scaleLimitE = limit;
  levelE = 0;
  halveTo(scaleE);
  createBitImage();
  goToStart();
}

void vbf_Scanner::halve() const {
  const int32 w = imageWidthE >> 1;
  const int32 h = imageHeightE >> 1;
  const int32 stride = imageWidthE;
  uint8* p = imageE.data();
  for (int32 r = 0; r < h; ++r) {
    const uint8* a = p + static_cast<size_t>(2 * r) * stride;
    const uint8* b = a + stride;
    uint8* out = p + static_cast<size_t>(r) * w;
    for (int32 c = 0; c < w; ++c) {
      out[c] = static_cast<uint8>((a[2 * c] + a[2 * c + 1] + b[2 * c] + b[2 * c + 1] + 2) >> 2);
    }
  }
  imageWidthE = w;
  imageHeightE = h;
  scaledWidthE = 0;
  scaledHeightE = 0;
  ++levelE;
}

void vbf_Scanner::halveTo(float scaleA) const {
  while (std::ldexp(1.0f, levelE + 1) < scaleA) halve();
}

bool vbf_Scanner::goToScale(float scaleA) const {
  if (scaleA == scaleE) return true;
  if (scaleE > scaleA) {
    throw ert_Error("%s:\nscaleA < scaleE: This function can only handle increasing scales", kGoToScaleSig);
  }
  if (scaleA > scaleLimitE) return false;
  checkScale(scaleA, kGoToScaleSig);
  scaleE = scaleA;
  halveTo(scaleE);
  createBitImage();
  goToStart();
  return true;
}

bool vbf_Scanner::nextScale() const {
  float s = scaleStepE * scaleE;
  if (s >= scaleLimitE) return false;
  // A step of 1 (or NaN) would never reach the limit; a smaller one is
  // refused by goToScale as a decreasing scale.
  if (s == scaleE || std::isnan(s)) return false;
  // A stored step just above 1 passes the tests above and would make
  // millions of scales up to the limit: refused before the next one is
  // built. The scales left only shrink, so a scan that passes here once
  // passes at every later scale.
  ebs_checkScaleCount(scaleE, scaleLimitE, scaleStepE, "bool vbf_Scanner::nextScale() const");
  return goToScale(s);
}

void vbf_Scanner::bitParam(const vbf_BitParam& bitParamA) const {
  if (!(bitParamA == bitParamE)) {
    bitParamE = bitParamA;
    createBitImage();
  }
  goToStart();
}

void vbf_Scanner::createBitImage() const {
  // Until it is rebuilt no work image is drawn from stale sizes.
  scaledWidthE = 0;
  scaledHeightE = 0;
  if (borderHeightE > 31) vbf_internal::refuse(kCreateSig, " borderHeightE >= 32");
  if (borderHeightE < 0 || borderWidthE < 0) vbf_internal::refuse(kCreateSig, " negative border");
  // A stored border of 2^24 built 256 MiB of border columns around a 64 x 48
  // picture.
  if (borderWidthE > vbf_kMaxBorderWidth) {
    vbf_internal::refuse(kCreateSig, " borderWidthE > %i", vbf_kMaxBorderWidth);
  }
  // A side below 0 lets the moves run the window past the column words (a
  // stored -2000000000 walked 2^31 columns of no words in every row).
  if (patchWidthE < 0 || patchHeightE < 0) vbf_internal::refuse(kCreateSig, " negative patch");
  const uint32 outer = static_cast<uint32>(bitParamE.outerRadiusE);
  const uint32 inner = static_cast<uint32>(bitParamE.innerRadiusE);
  if (outer <= inner) vbf_internal::refuse(kCreateSig, " outer radius <= inner radius");
  checkScale(scaleE, kCreateSig);
  const float relative = scaleE / std::ldexp(1.0f, levelE);
  const float stepF = relative * 65536.0f;
  if (!(stepF >= 1.0f) || !(stepF < 2147483648.0f)) {
    vbf_internal::refuse(kCreateSig, " scale %g gives no sampling step", static_cast<double>(scaleE));
  }
  const uint64 step = static_cast<uint64>(static_cast<int64>(stepF));
  const int32 w = imageWidthE;
  const int32 h = imageHeightE;
  const uint64 wFix = static_cast<uint64>(w) << 16;
  const uint64 hFix = static_cast<uint64>(h) << 16;
  const uint64 qw = wFix / step;
  const uint64 qh = hFix / step;
  const uint64 D = 2 * static_cast<uint64>(outer) + 1;
  if (qh <= D || qw <= D) vbf_internal::refuse(kCreateSig, " scaled image is too small");
  const int64 sw = static_cast<int64>(qw - (qw * step >= wFix ? 1 : 0));
  const int64 sh = static_cast<int64>(qh - (qh * step >= hFix ? 1 : 0));
  const int64 bitW = sw + 2 * static_cast<int64>(borderWidthE);
  const int64 bitH = sh + 2 * static_cast<int64>(borderHeightE);
  vbf_internal::checkAllocation(bitW, 4);
  vbf_internal::checkAllocation(bitH, 4);
  const int64 bands = (bitH + 31) >> 5;
  vbf_internal::checkAllocation(bitW * bands, 4);
  // Owners exchange positions as int32 indices column + bitWidthE * row.
  vbf_internal::checkAllocation(bitW * bitH, 1);
  vbf_internal::checkAllocation((sw + static_cast<int64>(D)) * static_cast<int64>(D + 1), 4);

  bitImageE.assign(static_cast<size_t>(bitW * bands), 0);
  rowArrE.resize(static_cast<size_t>(w));
  const int32 scaledW = static_cast<int32>(sw);
  auto rows = [&](int32 kA, uint8* outA) { sampleRow(step, scaledW, kA, outA); };
  vbf_internal::buildBitImage(scaledW, static_cast<int32>(sh), static_cast<int32>(outer), static_cast<int32>(inner),
                              borderWidthE, borderHeightE, static_cast<int32>(bitW), bitImageE.data(), sumImageE,
                              scaledRowE, rows);
  bitWidthE = static_cast<int32>(bitW);
  bitHeightE = static_cast<int32>(bitH);
  scaledWidthE = scaledW;
  scaledHeightE = static_cast<int32>(sh);
  stepE = step;
  regionE = ets_IntRect(0, 0, bitWidthE, bitHeightE);
  // The position stays, and its column words still held the bits of the
  // image before: goTo( x, yE ) and the moves within the row read them.
  columnsStaleE = true;
}

// Bilinear 16.16 samples at kA * stepA; below scale 1 the last samples'
// right and lower neighbours lie beyond the image and repeat its edge.
void vbf_Scanner::sampleRow(uint64 stepA, int32 scaledWidthA, int32 kA, uint8* outA) const {
  const int32 w = imageWidthE;
  const int32 h = imageHeightE;
  const uint8* src = imageE.data();
  uint16* t = rowArrE.data();
  const uint64 yk = static_cast<uint64>(kA) * stepA;
  const int64 y0 = static_cast<int64>(yk >> 16);
  const uint32 fy = static_cast<uint32>(yk & 0xFFFF);
  const int64 y1 = std::min<int64>(y0 + 1, h - 1);
  const uint8* r0 = src + y0 * w;
  const uint8* r1 = src + y1 * w;
  for (int32 x = 0; x < w; ++x) {
    t[x] = static_cast<uint16>((r0[x] * (65536u - fy) + r1[x] * fy) >> 10);
  }
  for (int32 j = 0; j < scaledWidthA; ++j) {
    const uint64 xj = static_cast<uint64>(j) * stepA;
    const int64 x0 = static_cast<int64>(xj >> 16);
    const uint32 fx = static_cast<uint32>(xj & 0xFFFF);
    const int64 x1 = std::min<int64>(x0 + 1, w - 1);
    outA[j] = static_cast<uint8>((t[x0] * (65536u - fx) + t[x1] * fx) >> 22);
  }
}

void vbf_Scanner::workImage(eim_ByteImage& imageA) const {
  // The sizes and borders the bit image was built with, whatever the
  // parameters say now.
  const int32 sw = scaledWidthE;
  const int32 sh = scaledHeightE;
  const int32 bw = (bitWidthE - sw) / 2;
  const int32 bh = (bitHeightE - sh) / 2;
  imageA.size(bitWidthE, bitHeightE);
  imageA.fill(0);
  if (sw <= 0 || sh <= 0) return;
  rowArrE.resize(static_cast<size_t>(imageWidthE));
  for (int32 k = 0; k < sh; ++k) sampleRow(stepE, sw, k, imageA.row(k + bh) + bw);
}

void vbf_Scanner::loadColumns(int32 fromA, int32 toA) const {
  vbf_internal::checkAllocation(static_cast<int64>(bitWidthE) + std::max(patchWidthE, 0), 4);
  const size_t slack = static_cast<size_t>(std::max(patchWidthE, 0));
  const size_t size = static_cast<size_t>(bitWidthE) + slack;
  if (columnArrE.size() != size) columnArrE.resize(size);
  // Patches at the right edge read these: always 0.
  std::fill(columnArrE.begin() + bitWidthE, columnArrE.end(), 0u);
  const int32 bands = bandCount();
  for (int32 x = fromA; x < toA; ++x) {
    columnArrE[static_cast<size_t>(x)] = vbf_internal::columnWord(bitImageE.data(), bands, bitWidthE, x, yE);
  }
  columnsStaleE = false;
}

void vbf_Scanner::goToStart() const {
  xE = regionE.vecMin.x;
  yE = regionE.vecMin.y;
  loadColumns(regionE.vecMin.x, loadedEnd(regionE, patchWidthE, bitWidthE));
}

void vbf_Scanner::scanRegion(const ets_IntRect& regionA) const {
  // Starts are clipped into the bit image too: nothing beyond it is read.
  regionE = ets_IntRect(clampTo(regionA.vecMin.x, 0, bitWidthE), clampTo(regionA.vecMin.y, 0, bitHeightE),
                        std::min(regionA.vecMax.x, bitWidthE), std::min(regionA.vecMax.y, bitHeightE));
  goToStart();
}

void vbf_Scanner::scanRegion(int32 indexA, int32 widthA, int32 heightA) const {
  int64 x = bitWidthE > 0 ? indexA % bitWidthE : 0;
  int64 y = bitWidthE > 0 ? indexA / bitWidthE : 0;
  int64 x1 = std::max<int64>(0, x - widthA / 2);
  int64 y1 = std::max<int64>(0, y - heightA / 2);
  int64 x2 = std::min<int64>(bitWidthE, x + widthA - 1 + patchWidthE);
  int64 y2 = std::min<int64>(bitHeightE, y + heightA - 1 + patchHeightE);
  regionE = ets_IntRect(clampTo(x1, 0, bitWidthE), clampTo(y1, 0, bitHeightE), clampTo(x2, INT32_MIN, INT32_MAX),
                        clampTo(y2, INT32_MIN, INT32_MAX));
  goToStart();
}

void vbf_Scanner::reset() const { goToStart(); }

bool vbf_Scanner::advance(int32 stepA) const {
  // A step below 1 would never reach the end of the region. A window of
  // negative size (its public size changed after assign) fits nowhere, and
  // its bounds lie up to 2^31 past the region's end: no position to go to.
  if (stepA < 1 || patchWidthE < 0 || patchHeightE < 0) return false;
  if (static_cast<int64>(xE) + stepA < static_cast<int64>(regionE.vecMax.x) - patchWidthE) {
    xE += stepA;
    return true;
  }
  if (static_cast<int64>(yE) + stepA >= static_cast<int64>(regionE.vecMax.y) - patchHeightE) return false;
  yE += stepA;
  xE = regionE.vecMin.x;
  loadColumns(regionE.vecMin.x, loadedEnd(regionE, patchWidthE, bitWidthE));
  return true;
}

bool vbf_Scanner::goTo(int32 xA, int32 yA) const {
  if (regionE.vecMin.x != 0 || regionE.vecMin.y != 0 || regionE.vecMax.x != bitWidthE ||
      regionE.vecMax.y != bitHeightE) {
    throw ert_Error("%s:\nThis function may not be used when a (sub-) scan region was specified",
                    "void vbf_Scanner::goTo( int32 xA, int32 yA ) const");
  }
  // A window of negative size fits nowhere (its bounds lie past the image).
  if (patchWidthE < 0 || patchHeightE < 0) return false;
  if (xA < 0 || static_cast<int64>(xA) > static_cast<int64>(bitWidthE) - patchWidthE) return false;
  if (yA == yE) {
    xE = xA;
    return true;
  }
  if (yA < 0 || static_cast<int64>(yA) >= static_cast<int64>(bitHeightE) - patchHeightE) return false;
  xE = xA;
  yE = yA;
  loadColumns(0, bitWidthE);
  return true;
}

bool vbf_Scanner::goTo(const ets_Float3DVec& posA) const {
  const float z = posA.z;
  // A scale the scanner cannot reach leaves no position to go to.
  if (z != scaleE && !goToScale(z)) return false;
  // In 64 bits: a border near INT32_MAX (set after assign) overflowed. A
  // position beyond int32 lies outside every bit image, as its saturated
  // value does.
  const int32 x = clampTo(static_cast<int64>(ebs_nearestInt16(posA.x / z)) + borderWidthE, INT32_MIN, INT32_MAX);
  const int32 y = clampTo(static_cast<int64>(ebs_nearestInt16(posA.y / z)) + borderHeightE, INT32_MIN, INT32_MAX);
  return goTo(x, y);
}

int32 vbf_Scanner::positionIndex(const ets_Float2DVec& posA) const {
  int64 x = ebs_nearestInt16(posA.x / scaleE);
  int64 y = ebs_nearestInt16(posA.y / scaleE);
  int64 index = (x + borderWidthE - regionE.vecMin.x) +
                (y + borderHeightE - regionE.vecMin.y) * (static_cast<int64>(regionE.vecMax.x) - regionE.vecMin.x);
  return clampTo(index, INT32_MIN, INT32_MAX);
}

namespace {

// The window positions of one scale for the greedy suppression, in cells of
// one window.
class WindowPlaces {
 public:
  WindowPlaces(ebs_IntArr& indexArrA, ebs_FloatArr& actArrA, int32 bitWidthA, int32 patchWidthA, int32 patchHeightA,
               int64 areaA)
      : indexE(indexArrA), actE(actArrA), bitWidthE(bitWidthA), wE(patchWidthA), hE(patchHeightA), areaE(areaA) {}
  float act(int32 pA) const { return actE[pA]; }
  void swapPlaces(int32 aA, int32 bA) {
    std::swap(indexE[aA], indexE[bA]);
    std::swap(actE[aA], actE[bA]);
  }
  void movePlace(int32 toA, int32 fromA) {
    indexE[toA] = indexE[fromA];
    actE[toA] = actE[fromA];
  }
  bool overlaps(int32 headA, int32 otherA) const {
    const int64 ox = std::max<int64>(0, wE - std::llabs(x(headA) - x(otherA)));
    const int64 oy = std::max<int64>(0, hE - std::llabs(y(headA) - y(otherA)));
    return ox * oy > areaE;
  }
  void merged(int32, int32) {}
  void cell(int32 pA, int64& xA, int64& yA) const {
    xA = vde_internal::floorDiv(x(pA), std::max(wE, 1));
    yA = vde_internal::floorDiv(y(pA), std::max(hE, 1));
  }
  // With a limit of 0 or more, windows overlap only less than a window apart.
  void cellRange(int32 headA, int64& x0A, int64& x1A, int64& y0A, int64& y1A) const {
    if (wE < 1 || hE < 1) {
      x0A = y0A = 0;
      x1A = y1A = -1;
      return;
    }
    x0A = vde_internal::floorDiv(x(headA) - wE + 1, wE);
    x1A = vde_internal::floorDiv(x(headA) + wE - 1, wE);
    y0A = vde_internal::floorDiv(y(headA) - hE + 1, hE);
    y1A = vde_internal::floorDiv(y(headA) + hE - 1, hE);
  }

 private:
  int64 x(int32 pA) const { return indexE[pA] % bitWidthE; }
  int64 y(int32 pA) const { return indexE[pA] / bitWidthE; }

  ebs_IntArr& indexE;
  ebs_FloatArr& actE;
  int32 bitWidthE;
  int32 wE, hE;
  int64 areaE;
};

}  // namespace

int32 vbf_Scanner::removeOverlaps(ebs_IntArr& indexArrA, ebs_FloatArr& actArrA, float maxOverlapA) const {
  int32 n = indexArrA.size();
  // More activities than indices are cut to the kept count with the rest.
  if (actArrA.size() < n) {
    vbf_internal::refuse(
        "int32 vbf_Scanner::removeOverlaps( ebs_IntArr& indexArrA, ebs_FloatArr& actArrA, float maxOverlapA ) const",
        "%i indices for %i activities", n, actArrA.size());
  }
  if (maxOverlapA >= 1.0f || bitWidthE <= 0) return n;
  const float areaF = static_cast<float>(static_cast<int64>(patchHeightE) * patchWidthE) * maxOverlapA;
  // Saturated: a limit beyond int64 (or NaN, taken as 0) stays defined.
  const int64 area = std::isnan(areaF) ? 0
                     : areaF >= 9.2e18f ? INT64_MAX
                     : areaF <= -9.2e18f ? INT64_MIN
                                         : static_cast<int64>(areaF);
  // The search for the strongest starts from the lowest finite float, so a
  // NaN activity never leads (it kept its place first and suppressed the
  // finite windows around it).
  if (area >= 0 && n > 1) {
    // Windows of one size that overlap lie less than a window apart: the
    // greedy suppression looks only at the cells around each head.
    WindowPlaces places(indexArrA, actArrA, bitWidthE, patchWidthE, patchHeightE, area);
    n = vde_internal::suppressGreedy(n, places, false);
    indexArrA.size(n);
    actArrA.size(n);
    return n;
  }
  for (int32 i = 0; n - i > 1; ++i) {
    int32 best = i;
    float strongest = -FLT_MAX;
    for (int32 j = i; j < n; ++j) {
      if (actArrA[j] > strongest) {
        best = j;
        strongest = actArrA[j];
      }
    }
    std::swap(indexArrA[i], indexArrA[best]);
    std::swap(actArrA[i], actArrA[best]);
    const int64 bx = indexArrA[i] % bitWidthE;
    const int64 by = indexArrA[i] / bitWidthE;
    for (int32 j = n - 1; j > i; --j) {
      const int64 px = indexArrA[j] % bitWidthE;
      const int64 py = indexArrA[j] / bitWidthE;
      const int64 ox = std::max<int64>(0, patchWidthE - std::llabs(bx - px));
      const int64 oy = std::max<int64>(0, patchHeightE - std::llabs(by - py));
      if (ox * oy > area) {
        indexArrA[j] = indexArrA[n - 1];
        actArrA[j] = actArrA[n - 1];
        --n;
      }
    }
  }
  indexArrA.size(n);
  actArrA.size(n);
  return n;
}

void vbf_Scanner::bitPatch(eim_ByteImage& imageA) const {
  if (columnArrE.empty()) {
    vbf_internal::refuse("void vbf_Scanner::bitPatch( eim_ByteImage& imageA ) const", "no image assigned");
  }
  imageA.size(patchWidthE, patchHeightE);
  // Through patch(): a window widened since the words were loaded reads
  // zero words beyond them, not past them.
  const uint32* words = patch();
  for (int32 r = 0; r < patchHeightE; ++r) {
    uint8* row = imageA.row(r);
    for (int32 c = 0; c < patchWidthE; ++c) row[c] = (r < 32 && ((words[c] >> r) & 1) != 0) ? 255 : 0;
  }
}

void vbf_Scanner::widenColumns() const {
  if (columnsStaleE) loadColumns(regionE.vecMin.x, loadedEnd(regionE, patchWidthE, bitWidthE));
  vbf_internal::widenColumns(columnArrE, xE, patchWidthE);
}

esm_OutStream& vbf_Scanner::write(esm_OutStream& outA) const {
  vbf_internal::writeHead(*this, outA, kScannerVersion);
  vbf_internal::FieldWriter fields(outA);
  fields.value("patch width =", 16, patchWidthE);
  fields.value("patch height =", 16, patchHeightE);
  fields.value("min scale =", 16, minScaleE);
  fields.value("max scale =", 16, maxScaleE);
  fields.value("scale step =", 16, scaleStepE);
  fields.value("border width =", 16, borderWidthE);
  fields.value("border height =", 16, borderHeightE);
  fields.value("pre filter =", 13, preFilterE);
  fields.value("min width =", 13, minWidthE);
  fields.value("min height =", 13, minHeightE);
  return outA;
}

esm_InStream& vbf_Scanner::read(esm_InStream& inA) {
  int32 version = vbf_internal::readHead(*this, inA, kScannerVersion);
  vbf_internal::FieldReader fields(inA);
  fields.value("patch width =", patchWidthE);
  fields.value("patch height =", patchHeightE);
  fields.value("min scale =", minScaleE);
  fields.value("max scale =", maxScaleE);
  fields.value("scale step =", scaleStepE);
  if (version > 100) {
    fields.value("border width =", borderWidthE);
    fields.value("border height =", borderHeightE);
  }
  if (version > 101) fields.value("pre filter =", preFilterE);
  if (version > 102) {
    fields.value("min width =", minWidthE);
    fields.value("min height =", minHeightE);
  }
  return inA;
}
