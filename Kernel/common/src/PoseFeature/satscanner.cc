#include "Kernel/common/src/PoseFeature/satscanner.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/nearestint16.h"
#include "Kernel/common/src/Basic/scalecount.h"
#include "Kernel/common/src/BitFeature/feature_internal.h"
#include "Kernel/common/src/PoseFeature/compactrect_wide.h"
#include "Kernel/common/src/PoseFeature/feature.h"
#include "Kernel/common/src/PoseFeature/posefeature_internal.h"
#include "Kernel/common/src/PoseFeature/rollestimator.h"
#include "Kernel/common/src/PoseFeature/satscanner_wide.h"

namespace {

const int32 kVersion = 100;
const char kAssignSignature[] =
    "void vpf_SatScanner::assign( const eim_ByteImage& imageA, const ets_IntRect& regionA ) const";
const char kGoToSignature[] = "void vpf_SatScanner::goTo( int32 xA, int32 yA ) const";

// 2^octaveA; the halving loop stops long before it could overflow, since
// the scale it compares with is finite.
float octaveScale(int32 octaveA) { return std::ldexp(1.0f, octaveA); }

int32 clampToInt32(int64 valueA) {
  return static_cast<int32>(std::clamp<int64>(valueA, INT32_MIN, INT32_MAX));
}

// One row of both tables: the running pixel and squared-pixel sums of
// countA pixels added to the rows above, all modulo 2^32 like the scalar
// tail. Eight pixels at a time: their squares fit 16 bits, the prefix sums
// of eight pixels 16 bits and of four squares 32 bits.
void satRow(const uint8* pixelsA, int32 countA, const int32* aboveA, const int32* sqrAboveA, int32* cellsA,
            int32* sqrCellsA) {
  int32 x = 0;
  uint32 s = 0;
  uint32 q = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  __m128i sums = zero;
  __m128i sqrs = zero;
  auto load = [](const int32* pA) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(pA)); };
  auto store = [](int32* pA, __m128i vA) { _mm_storeu_si128(reinterpret_cast<__m128i*>(pA), vA); };
  auto prefix32 = [](__m128i vA) {
    vA = _mm_add_epi32(vA, _mm_slli_si128(vA, 4));
    return _mm_add_epi32(vA, _mm_slli_si128(vA, 8));
  };
  for (; x + 8 <= countA; x += 8) {
    const __m128i p = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixelsA + x)), zero);
    __m128i ps = _mm_add_epi16(p, _mm_slli_si128(p, 2));
    ps = _mm_add_epi16(ps, _mm_slli_si128(ps, 4));
    ps = _mm_add_epi16(ps, _mm_slli_si128(ps, 8));
    const __m128i pp = _mm_mullo_epi16(p, p);
    const __m128i sqLo = prefix32(_mm_unpacklo_epi16(pp, zero));
    const __m128i sqHi = _mm_add_epi32(prefix32(_mm_unpackhi_epi16(pp, zero)), _mm_shuffle_epi32(sqLo, 0xff));
    const __m128i sLo = _mm_add_epi32(_mm_unpacklo_epi16(ps, zero), sums);
    const __m128i sHi = _mm_add_epi32(_mm_unpackhi_epi16(ps, zero), sums);
    const __m128i qLo = _mm_add_epi32(sqLo, sqrs);
    const __m128i qHi = _mm_add_epi32(sqHi, sqrs);
    store(cellsA + x, _mm_add_epi32(sLo, load(aboveA + x)));
    store(cellsA + x + 4, _mm_add_epi32(sHi, load(aboveA + x + 4)));
    store(sqrCellsA + x, _mm_add_epi32(qLo, load(sqrAboveA + x)));
    store(sqrCellsA + x + 4, _mm_add_epi32(qHi, load(sqrAboveA + x + 4)));
    sums = _mm_shuffle_epi32(sHi, 0xff);
    sqrs = _mm_shuffle_epi32(qHi, 0xff);
  }
  s = static_cast<uint32>(_mm_cvtsi128_si32(sums));
  q = static_cast<uint32>(_mm_cvtsi128_si32(sqrs));
#endif
  for (; x < countA; ++x) {
    const uint32 p = pixelsA[x];
    s += p;
    q += p * p;
    cellsA[x] = static_cast<int32>(s + static_cast<uint32>(aboveA[x]));
    sqrCellsA[x] = static_cast<int32>(q + static_cast<uint32>(sqrAboveA[x]));
  }
}

}  // namespace

ebs_Object& vpf_SatScanner::operator=(const ebs_Object& objectA) {
  return operator=(ebs_assignableAs<vpf_SatScanner>(objectA, vpf_classIdOf(vpf_CID_SatScanner)));
}

vpf_SatScanner& vpf_SatScanner::operator=(const vpf_SatScanner& scannerA) {
  if (&scannerA == this) return *this;
  patchWidthE = scannerA.patchWidthE;
  patchHeightE = scannerA.patchHeightE;
  minScaleE = scannerA.minScaleE;
  maxScaleE = scannerA.maxScaleE;
  scaleStepE = scannerA.scaleStepE;
  borderWidthE = scannerA.borderWidthE;
  borderHeightE = scannerA.borderHeightE;
  return *this;
}

bool vpf_SatScanner::operator==(const ebs_Object& objectA) const {
  return objectA.isA(vpf_classIdOf(vpf_CID_SatScanner));
}

const ebs_ClassId& vpf_SatScanner::classId() const { return vpf_classIdOf(vpf_CID_SatScanner); }

void vpf_SatScanner::uninit() {
  srcImageE.clear();
  workImageE.clear();
  satE.clear();
  sqrSatE.clear();
  rowBufferE.size(0);
  rowBufferE.free();
  columnArrE.free();
}

void vpf_SatScanner::assign(const eim_ByteImage& imageA, const ets_IntRect& regionA) const {
  if (minScaleE < 1.0f) {
    throw ert_Error("%s:\nminScaleE == %f < 1.0 is not allowed", kAssignSignature, static_cast<double>(minScaleE));
  }
  // Refused before anything changes: a NaN or infinite first scale makes
  // the 16.16 step an undefined conversion; a negative patch reads its sums
  // before the table's cells; a negative border sizes the work image below
  // the scaled image. A step that does not grow the scale is nextScale's to
  // end; a NaN maximum means no limit but the image's, as the comparison
  // below reads it.
  if (!std::isfinite(minScaleE)) {
    vbf_internal::refuse(kAssignSignature, "minScaleE (%f) must be finite", static_cast<double>(minScaleE));
  }
  if (patchWidthE < 0 || patchHeightE < 0 || patchWidthE > vpf_kMaxPatchSide || patchHeightE > vpf_kMaxPatchSide ||
      borderWidthE < 0 || borderHeightE < 0 || borderWidthE > vpf_kMaxBorderWidth) {
    vbf_internal::refuse(kAssignSignature, "patch %i x %i or border %i x %i not allowed", patchWidthE, patchHeightE,
                         borderWidthE, borderHeightE);
  }
  // A region of area 0 means the whole image. Both extents are tested
  // rather than their product: a region across the whole int32 range has
  // extents of 2^32 - 1, whose product overflows int64.
  if (regionA.vecMax.y != regionA.vecMin.y && regionA.vecMax.x != regionA.vecMin.x) {
    srcImageE.copy(imageA, regionA);
  } else {
    srcImageE = imageA;
  }
  // Halving keeps the buffer only while shrinking never reallocates.
  srcImageE.fitMemory(false);
  scaleE = minScaleE;
  scaleLimitE = std::min(static_cast<float>(srcImageE.widthE) / static_cast<float>(patchWidthE + 1),
                         static_cast<float>(srcImageE.heightE) / static_cast<float>(patchHeightE + 1));
  if (maxScaleE >= 0.0f) scaleLimitE = std::min(scaleLimitE, maxScaleE);
  octaveE = 0;
  rebuild(minScaleE);
}

void vpf_SatScanner::rebuild(float scaleA) const {
  scaleE = scaleA;
  while (scaleE > octaveScale(octaveE + 1)) halveSrcImage();
  createWorkImage();
  createSat();
  resetPosition();
}

bool vpf_SatScanner::nextScale() const {
  const float s = scaleStepE * scaleE;
  // A step that does not grow the scale (at most 1, or NaN) ends the scan
  // here instead of repeating the same scale forever.
  if (!(s > scaleE) || s >= scaleLimitE) return false;
  // A stored step just above 1 would make millions of scales up to the
  // limit: refused before the next one is built (the scales left only
  // shrink, so a scan that passes once passes to its end).
  ebs_checkScaleCount(scaleE, scaleLimitE, scaleStepE, "bool vpf_SatScanner::nextScale() const");
  rebuild(s);
  return true;
}

bool vpf_SatScanner::goToScale(float scaleA) const {
  if (scaleA == scaleE) return true;
  if (scaleA < scaleE) {
    throw ert_Error("%s:\nscaleA < scaleE: This function can only handle increasing scales",
                    "void goToScale( float scaleA ) const");
  }
  // NaN compares as beyond the limit.
  if (!(scaleA <= scaleLimitE)) return false;
  rebuild(scaleA);
  return true;
}

void vpf_SatScanner::halveSrcImage() const {
  const int32 w = srcImageE.widthE;
  const int32 h = srcImageE.heightE;
  const int32 nw = w / 2;
  const int32 nh = h / 2;
  // Output pixel (x, y) lands at or before every input byte still to be
  // read, so the rows can be averaged into the same buffer.
  uint8* data = srcImageE.data;
  for (int32 y = 0; y < nh; ++y) {
    const uint8* r0 = data + static_cast<int64>(2 * y) * w;
    const uint8* r1 = r0 + w;
    uint8* out = data + static_cast<int64>(y) * nw;
    for (int32 x = 0; x < nw; ++x) {
      out[x] = static_cast<uint8>((r0[2 * x] + r0[2 * x + 1] + r1[2 * x] + r1[2 * x + 1] + 2) >> 2);
    }
  }
  srcImageE.size(nw, nh);
  ++octaveE;
}

void vpf_SatScanner::createWorkImage() const {
  if (borderHeightE > 31) throw ert_Error("%s:\n borderHeightE >= 32", "void vpf_SatScanner::createWorkImage() const");
  if (borderHeightE < 0 || borderWidthE < 0 || borderWidthE > vpf_kMaxBorderWidth) {
    vbf_internal::refuse("void vpf_SatScanner::createWorkImage() const", "border %i x %i is negative or wider than %i",
                         borderWidthE, borderHeightE, vpf_kMaxBorderWidth);
  }
  // In [65536, 131072]: the scale within the octave is in [1, 2].
  const uint32 step = static_cast<uint32>(scaleE / octaveScale(octaveE) * 65536.0f);
  const int32 w = srcImageE.widthE;
  const int32 h = srcImageE.heightE;
  // In 64 bits: images of 65536 columns or rows would wrap in 32.
  auto scaled = [step](int32 sizeA) {
    const uint64 full = static_cast<uint64>(sizeA) << 16;
    uint64 n = full / step;
    // Every sample needs a right (lower) neighbour.
    if (n > 0 && n * step >= full) --n;
    return static_cast<int64>(n);
  };
  const int64 newW = scaled(w);
  const int64 newH = scaled(h);
  const int64 workW = newW + 2 * static_cast<int64>(borderWidthE);
  const int64 workH = newH + 2 * static_cast<int64>(borderHeightE);
  if (workW >= INT32_MAX || workH >= INT32_MAX) {
    vbf_internal::refuse("void vpf_SatScanner::createWorkImage() const", "work image too large (border width %i)",
                         borderWidthE);
  }
  workWidthE = static_cast<int32>(workW);
  workHeightE = static_cast<int32>(workH);
  scanRegionE = ets_IntRect(0, 0, workWidthE, workHeightE);
  if (rowBufferE.size() < w) rowBufferE.size(w);
  workImageE.size(workWidthE, workHeightE);

  // Without a border, a scale the image no longer covers leaves rows of no
  // pixels (no row to set).
  for (int32 y = 0; y < workHeightE && workWidthE > 0; ++y) {
    uint8* row = workImageE.row(y);
    if (y < borderHeightE || y >= workHeightE - borderHeightE) {
      std::memset(row, 128, static_cast<size_t>(workWidthE));
    } else {
      std::memset(row, 128, static_cast<size_t>(borderWidthE));
      std::memset(row + workWidthE - borderWidthE, 128, static_cast<size_t>(borderWidthE));
    }
  }

  // The horizontal taps depend on the column only: left source column and
  // right weight per output column, once per scale.
  if (columnArrE.size() < 2 * newW) columnArrE.size(static_cast<int32>(2 * newW));
  int32* columns = columnArrE.data;
  for (int64 x = 0; x < newW; ++x) {
    const uint64 gx = static_cast<uint64>(x) * step;
    columns[2 * x] = static_cast<int32>(gx >> 16);
    columns[2 * x + 1] = static_cast<int32>(gx & 0xFFFF);
  }
  uint16* buffer = reinterpret_cast<uint16*>(rowBufferE.data);
  for (int64 y = 0; y < newH; ++y) {
    const uint64 fy = static_cast<uint64>(y) * step;
    const uint8* __restrict s0 = srcImageE.row(static_cast<int32>(fy >> 16));
    const uint8* __restrict s1 = s0 + w;
    const uint32 f = static_cast<uint32>(fy & 0xFFFF);
    const uint32 f0 = 65536u - f;
    // At most 16320: the rows fit 16 bits.
    for (int32 x = 0; x < w; ++x) buffer[x] = static_cast<uint16>((s0[x] * f0 + s1[x] * f) >> 10);
    uint8* __restrict out = workImageE.row(static_cast<int32>(y) + borderHeightE) + borderWidthE;
    for (int64 x = 0; x < newW; ++x) {
      const uint32 i = static_cast<uint32>(columns[2 * x]);
      const uint32 g = static_cast<uint32>(columns[2 * x + 1]);
      out[x] = static_cast<uint8>((buffer[i] * (65536u - g) + buffer[i + 1] * g) >> 22);
    }
  }
}

void vpf_SatScanner::createSat() const {
  const int32 w = workWidthE + 1;
  satE.size(w, workHeightE + 1);
  sqrSatE.size(w, workHeightE + 1);
  std::fill_n(satE.row(0), w, 0);
  std::fill_n(sqrSatE.row(0), w, 0);
  for (int32 y = 0; y < workHeightE; ++y) {
    const uint8* pixels = workImageE.row(y);
    const int32* above = satE.row(y);
    const int32* sqrAbove = sqrSatE.row(y);
    int32* cells = satE.row(y + 1);
    int32* sqrCells = sqrSatE.row(y + 1);
    cells[0] = 0;
    sqrCells[0] = 0;
    satRow(pixels, workWidthE, above + 1, sqrAbove + 1, cells + 1, sqrCells + 1);
  }
}

void vpf_SatScanner::resetPosition() const {
  xE = scanRegionE.vecMin.x;
  yE = scanRegionE.vecMin.y;
}

bool vpf_SatScanner::nextPosition(int32 stepA) const {
  // A step below 1 would never leave the row. A window of negative size
  // (its public size changed after assign) fits nowhere, and its bounds lie
  // up to 2^31 past the region's end: no position to go to.
  if (stepA < 1 || patchWidthE < 0 || patchHeightE < 0) return false;
  if (static_cast<int64>(xE) + stepA < static_cast<int64>(scanRegionE.vecMax.x) - patchWidthE) {
    xE += stepA;
    return true;
  }
  if (static_cast<int64>(yE) + stepA < static_cast<int64>(scanRegionE.vecMax.y) - patchHeightE) {
    yE += stepA;
    xE = scanRegionE.vecMin.x;
    return true;
  }
  return false;
}

bool vpf_SatScanner::goTo(int32 xA, int32 yA) const {
  if (!(scanRegionE == ets_IntRect(0, 0, workWidthE, workHeightE))) {
    throw ert_Error("%s:\nThis function may not be used when a (sub-) scan region was specified", kGoToSignature);
  }
  // Signed bounds: an image narrower than the window has no position (as
  // unsigned values every x would pass). A window of negative size fits
  // nowhere (its bounds lie past the image).
  if (xA < 0 || yA < 0 || patchWidthE < 0 || patchHeightE < 0) return false;
  if (static_cast<int64>(xA) > static_cast<int64>(workWidthE) - patchWidthE) return false;
  if (static_cast<int64>(yA) >= static_cast<int64>(workHeightE) - patchHeightE) return false;
  xE = xA;
  yE = yA;
  return true;
}

bool vpf_SatScanner::goTo(const ets_Float3DVec& posA) const {
  if (posA.z != scaleE) (void)goToScale(posA.z);
  const int16 xs = ebs_wrappedInt16(posA.x / posA.z);
  const int16 ys = ebs_wrappedInt16(posA.y / posA.z);
  if (!(scanRegionE == ets_IntRect(0, 0, workWidthE, workHeightE))) {
    throw ert_Error("%s:\nThis function may not be used when a (sub-) scan region was specified", kGoToSignature);
  }
  const int64 x = static_cast<int64>(xs) + borderWidthE;
  const int64 y = static_cast<int64>(ys) + borderHeightE;
  if (x < 0 || y < 0 || patchWidthE < 0 || patchHeightE < 0 || x > static_cast<int64>(workWidthE) - patchWidthE ||
      y >= static_cast<int64>(workHeightE) - patchHeightE) {
    return false;
  }
  xE = static_cast<int32>(x);
  yE = static_cast<int32>(y);
  return true;
}

void vpf_SatScanner::tablePosition(const ets_Float2DVec& posA, int32& xA, int32& yA) const {
  xA = clampToInt32(static_cast<int64>(ebs_wrappedInt16(posA.x / scaleE)) + borderWidthE);
  yA = clampToInt32(static_cast<int64>(ebs_wrappedInt16(posA.y / scaleE)) + borderHeightE);
}

int32 vpf_SatScanner::regionIndex(const ets_Float2DVec& posA) const {
  int32 x = 0;
  int32 y = 0;
  tablePosition(posA, x, y);
  const int64 regionWidth = static_cast<int64>(scanRegionE.vecMax.x) - scanRegionE.vecMin.x;
  return clampToInt32((static_cast<int64>(y) - scanRegionE.vecMin.y) * regionWidth + x - scanRegionE.vecMin.x);
}

void vpf_SatScanner::setScanRegion(const ets_IntRect& regionA) const {
  scanRegionE = ets_IntRect(std::max(0, regionA.vecMin.x), std::max(0, regionA.vecMin.y),
                            std::min(regionA.vecMax.x, workWidthE), std::min(regionA.vecMax.y, workHeightE));
  resetPosition();
}

void vpf_SatScanner::setScanRegion(int32 indexA, int32 widthA, int32 heightA) const {
  if (workWidthE <= 0) {
    vbf_internal::refuse("void vpf_SatScanner::setScanRegion( int32 indexA, int32 widthA, int32 heightA ) const",
                         "no work image (assign an image first)");
  }
  const int64 r = indexA % workWidthE;
  const int64 q = indexA / workWidthE;
  scanRegionE = ets_IntRect(clampToInt32(std::max<int64>(0, r - (widthA >> 1))),
                            clampToInt32(std::max<int64>(0, q - (heightA >> 1))),
                            clampToInt32(std::min<int64>(workWidthE, r + widthA + patchWidthE - 1)),
                            clampToInt32(std::min<int64>(workHeightE, q + heightA + patchHeightE - 1)));
  resetPosition();
}

bool vpf_SatScanner::windowFits(int32 xA, int32 yA, int32 windowWidthA, int32 windowHeightA) const {
  // The tables themselves, not workWidthE: after uninit they are empty.
  // The window's own sums are read at the patch's corners: a patch made
  // negative after assign would read them before the window, whatever the
  // feature's size.
  return patchWidthE >= 0 && patchHeightE >= 0 && windowWidthA >= 1 && windowHeightA >= 1 && xA >= 0 && yA >= 0 &&
         static_cast<int64>(xA) + windowWidthA < satE.widthE && static_cast<int64>(yA) + windowHeightA < satE.heightE &&
         sqrSatE.widthE == satE.widthE && sqrSatE.heightE == satE.heightE;
}

void vpf_SatScanner::windowSums(int32 xA, int32 yA, uint32& sumA, uint32& sqrSumA) const {
  auto sum = [&](const eim_IntImage& tableA) {
    const int32* top = tableA.row(yA) + xA;
    const int32* bottom = tableA.row(yA + patchHeightE) + xA;
    return static_cast<uint32>(top[0]) - static_cast<uint32>(top[patchWidthE]) - static_cast<uint32>(bottom[0]) +
           static_cast<uint32>(bottom[patchWidthE]);
  };
  sumA = sum(satE);
  sqrSumA = sum(sqrSatE);
}

bool vpf_SatScanner::windowScale(int32 xA, int32 yA, int32 featureWidthA, int32 featureHeightA, float minVarA,
                                 float& invDevA) const {
  // The feature reads its own patch from the corner: both sizes must fit.
  if (!windowFits(xA, yA, std::max(patchWidthE, featureWidthA), std::max(patchHeightE, featureHeightA))) return false;
  uint32 s = 0;
  uint32 q = 0;
  windowSums(xA, yA, s, q);
  const int64 area = static_cast<int64>(patchWidthE) * patchHeightE;
  const float sf = static_cast<float>(s);
  const float v = static_cast<float>(q) * static_cast<float>(area) - sf * sf;
  if (!(v > minVarA)) return false;
  invDevA = static_cast<float>(static_cast<double>(area) / std::sqrt(static_cast<double>(v)));
  return true;
}

float vpf_SatScanner::activity(const vpf_Feature& featureA, float minVarA) const {
  float invDev = 0.0f;
  if (!windowScale(xE, yE, featureA.patchWidth(), featureA.patchHeight(), minVarA, invDev)) return -1.0f;
  return featureA.activity(reinterpret_cast<const uint32*>(satE.row(yE) + xE), satE.widthE, invDev);
}

float vpf_SatScanner::activity(const vpf_CompactRectFeature::Prepared& cascadeA, float minVarA) const {
  const vpf_CompactRectFeature& f = cascadeA.feature();
  float invDev = 0.0f;
  if (!windowScale(xE, yE, f.patchWidthE, f.patchHeightE, minVarA, invDev)) return -1.0f;
  const uint32* corner = reinterpret_cast<const uint32*>(satE.row(yE) + xE);
  if (cascadeA.rowWidth() != satE.widthE) return f.activity(corner, satE.widthE, invDev);
  return cascadeA.activity(corner, invDev);
}

int32 vpf_SatScanner::activityRun(const vpf_CompactRectFeature::Prepared& cascadeA, float minVarA,
                                  float* actA) const {
  // The steps nextPosition(1) takes within the row; the current window
  // always counts.
  const int64 room = static_cast<int64>(scanRegionE.vecMax.x) - patchWidthE - xE;
  const int32 count = static_cast<int32>(std::clamp<int64>(room, 1, 8));
  const vpf_CompactRectFeature& f = cascadeA.feature();
  const int32 fitWidth = std::max(patchWidthE, f.patchWidthE);
  const int32 fitHeight = std::max(patchHeightE, f.patchHeightE);
  float invDev[8] = {};
#if defined(__x86_64__)
  // Eight windows inside the tables (the last one fitting, the first at
  // x >= 0): their gate side by side, where the processor has AVX2.
  if (count == 8 && xE >= 0 && static_cast<int64>(xE) + 7 <= INT32_MAX && vpf_internal::eightWideAvailable() &&
      windowFits(xE + 7, yE, fitWidth, fitHeight)) {
    const int64 area = static_cast<int64>(patchWidthE) * patchHeightE;
    auto cell = [&](const eim_IntImage& tableA, int32 yA) {
      return reinterpret_cast<const uint32*>(tableA.row(yA) + xE);
    };
    const uint32 pass = vpf_internal::windowGateEightAvx2(
        cell(satE, yE), cell(satE, yE + patchHeightE), cell(sqrSatE, yE), cell(sqrSatE, yE + patchHeightE),
        patchWidthE, static_cast<float>(area), static_cast<double>(area), minVarA, invDev);
    for (int32 i = 0; i < 8; ++i) actA[i] = -1.0f;
    if (pass == 0) return count;
    if (cascadeA.rowWidth() == satE.widthE) {
      cascadeA.activityRun(cell(satE, yE), invDev, pass, count, actA);
    } else {
      for (int32 i = 0; i < count; ++i) {
        if ((pass >> i & 1u) != 0) actA[i] = f.activity(cell(satE, yE) + i, satE.widthE, invDev[i]);
      }
    }
    return count;
  }
#endif
  uint32 pass = 0;
  bool allFit = true;
  for (int32 i = 0; i < count; ++i) {
    // In 64 bits: the last columns of a region at the int32 limit.
    const int64 x = static_cast<int64>(xE) + i;
    actA[i] = -1.0f;
    if (x > INT32_MAX || !windowFits(static_cast<int32>(x), yE, fitWidth, fitHeight)) {
      allFit = false;
      continue;
    }
    if (windowScale(static_cast<int32>(x), yE, f.patchWidthE, f.patchHeightE, minVarA, invDev[i])) pass |= 1u << i;
  }
  if (pass == 0) return count;
  // Only windows inside the tables give a corner.
  auto corner = [&](int32 iA) { return reinterpret_cast<const uint32*>(satE.row(yE) + (xE + iA)); };
  if (cascadeA.rowWidth() != satE.widthE) {
    for (int32 i = 0; i < count; ++i) {
      if ((pass >> i & 1u) != 0) actA[i] = f.activity(corner(i), satE.widthE, invDev[i]);
    }
  } else if (allFit) {
    cascadeA.activityRun(corner(0), invDev, pass, count, actA);
  } else {
    for (int32 i = 0; i < count; ++i) {
      if ((pass >> i & 1u) != 0) actA[i] = cascadeA.activity(corner(i), invDev[i]);
    }
  }
  return count;
}

float vpf_SatScanner::angDeg(const vpf_RollEstimator& estimatorA, int32 xA, int32 yA, float rollMidDegA,
                             float rollRangeDegA, float* actA) const {
  const char* sig =
      "float vpf_SatScanner::angDeg( const vpf_RollEstimator& estimatorA, int32 xA, int32 yA, float rollMidDegA, float "
      "rollRangeDegA )";
  int32 w = patchWidthE;
  int32 h = patchHeightE;
  // The estimator's elements may differ in size (it takes them as they
  // come): the window must hold the largest.
  for (int32 i = 0; i < estimatorA.featureArrE.size(); ++i) {
    const vpf_Feature& f = vpf_internal::asFeature(estimatorA.featureArrE.object(i), sig, "a roll element");
    w = std::max(w, f.patchWidth());
    h = std::max(h, f.patchHeight());
  }
  if (!windowFits(xA, yA, w, h)) throw ert_Error("%s:\nxA (%i) or yA (%i) out of range", sig, xA, yA);
  uint32 s = 0;
  uint32 q = 0;
  windowSums(xA, yA, s, q);
  const int64 area = static_cast<int64>(patchWidthE) * patchHeightE;
  const float inv = static_cast<float>(1.0 / static_cast<double>(area));
  const float mean = static_cast<float>(s) * inv;
  const float e2 = static_cast<float>(q) * inv;
  const float dev = std::sqrt(e2 - mean * mean);
  // A variance that rounding made negative gives NaN: no deviation.
  const float invDev = dev > 0.0f ? static_cast<float>(1.0 / static_cast<double>(dev)) : 0.0f;
  return estimatorA.angDeg(reinterpret_cast<const uint32*>(satE.row(yA) + xA), satE.widthE, invDev, rollMidDegA,
                           rollRangeDegA, actA);
}

void vpf_SatScanner::patch(eim_ByteImage& patchA) const {
  patchA.size(std::max(0, patchWidthE), std::max(0, patchHeightE));
  // The work image is one cell narrower and lower than the tables.
  if (!windowFits(xE, yE, patchWidthE, patchHeightE) || workImageE.widthE + 1 != satE.widthE ||
      workImageE.heightE + 1 != satE.heightE) {
    patchA.fill(0);
    return;
  }
  for (int32 y = 0; y < patchHeightE; ++y) {
    std::memcpy(patchA.row(y), workImageE.row(yE + y) + xE, static_cast<size_t>(patchWidthE));
  }
}

int32 vpf_SatScanner::suppressOverlaps(ebs_IntArr& posArrA, ebs_FloatArr& actArrA, float overlapA) const {
  const char* signature =
      "int32 vpf_SatScanner::suppressOverlaps( ebs_IntArr& posArrA, ebs_FloatArr& actArrA, float overlapA ) const";
  int32 n = posArrA.size();
  if (overlapA >= 1.0f) return n;
  // Fewer activities than positions would be read past their end; more
  // are cut to the count kept, like the positions.
  if (actArrA.size() < n) {
    vbf_internal::refuse(signature, "%i positions but %i activities", n, actArrA.size());
  }
  const float limit = static_cast<float>(static_cast<int64>(patchWidthE) * patchHeightE) * overlapA;
  // Truncated; a NaN limit removes nothing.
  const bool none = std::isnan(limit);
  // Positions are split by the work width: without a work image that would
  // divide by zero.
  if (n > 1 && !none && workWidthE <= 0) vbf_internal::refuse(signature, "no work image (assign an image first)");
  const int64 minArea = none ? 0 : static_cast<int64>(std::clamp(limit, -9.0e18f, 9.0e18f));
  for (int32 i = 0; n - i > 1; ++i) {
    float best = -FLT_MAX;
    int32 bestIndex = i;
    for (int32 j = i; j < n; ++j) {
      if (actArrA[j] > best) {
        best = actArrA[j];
        bestIndex = j;
      }
    }
    std::swap(posArrA[i], posArrA[bestIndex]);
    std::swap(actArrA[i], actArrA[bestIndex]);
    if (none) continue;
    const int64 bx = posArrA[i] % workWidthE;
    const int64 by = posArrA[i] / workWidthE;
    for (int32 j = n - 1; j > i; --j) {
      const int64 xj = posArrA[j] % workWidthE;
      const int64 yj = posArrA[j] / workWidthE;
      const int64 ox = std::max<int64>(0, patchWidthE - std::abs(bx - xj));
      const int64 oy = std::max<int64>(0, patchHeightE - std::abs(by - yj));
      if (ox * oy > minArea) {
        posArrA[j] = posArrA[n - 1];
        actArrA[j] = actArrA[n - 1];
        --n;
      }
    }
  }
  // Cut keeping the entries: an array that fits its memory takes a new
  // block under the plain size rule, without them.
  posArrA.size(n, true);
  actArrA.size(n, true);
  return n;
}

esm_OutStream& vpf_SatScanner::write(esm_OutStream& outA) const {
  vbf_internal::writeHead(*this, outA, kVersion);
  vbf_internal::FieldWriter fields(outA);
  fields.value("patch width =", 16, patchWidthE);
  fields.value("patch height =", 16, patchHeightE);
  fields.value("min scale =", 16, minScaleE);
  fields.value("max scale =", 16, maxScaleE);
  fields.value("scale step =", 16, scaleStepE);
  fields.value("border width =", 16, borderWidthE);
  fields.value("border height =", 16, borderHeightE);
  return outA;
}

esm_InStream& vpf_SatScanner::read(esm_InStream& inA) {
  vbf_internal::readHead(*this, inA, kVersion);
  // Read whole before taking them: a broken stream changes nothing.
  vpf_SatScanner stored;
  vbf_internal::FieldReader fields(inA);
  fields.value("patch width =", stored.patchWidthE);
  fields.value("patch height =", stored.patchHeightE);
  fields.value("min scale =", stored.minScaleE);
  fields.value("max scale =", stored.maxScaleE);
  fields.value("scale step =", stored.scaleStepE);
  fields.value("border width =", stored.borderWidthE);
  fields.value("border height =", stored.borderHeightE);
  operator=(stored);
  return inA;
}
