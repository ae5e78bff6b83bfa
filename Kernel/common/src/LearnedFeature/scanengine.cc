#include "Kernel/common/src/LearnedFeature/scanengine.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Image/filterwarp.h"
#include "Kernel/common/src/LearnedFeature/feature.h"
#include "Kernel/common/src/LearnedFeature/intimages.h"
#include "Kernel/common/src/LearnedFeature/lf_internal.h"
#include "Kernel/common/src/LearnedFeature/opinion.h"
#include "Kernel/common/src/LearnedFeature/rowstage.h"
#include "Kernel/common/src/LearnedFeature/specs.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace vlf_internal {

namespace {

// The 16.16 resampling multiplies sides by 65536 in 32 bits.
const int32 kMaxLevelSide = 65535;
const char kUpdateSig[] = "blf_ChannelDetector_updateIntImageSection";

void checkLevelSize(int64 wA, int64 hA, const char* sigA) {
  if (wA > kMaxLevelSide || hA > kMaxLevelSide) {
    throw ert_Error("%s:\nlevel image of %lli x %lli pixels exceeds %i pixels per side", sigA,
                    static_cast<long long>(wA), static_cast<long long>(hA), kMaxLevelSide);
  }
}

// Content size of a resampled side: ceil( side x 65536 / step ) - 1.
int32 resampledSize(int32 sideA, uint32 stepA) {
  const uint32 span = static_cast<uint32>(sideA) * 65536u;
  uint32 n = span / stepA;
  if (n > 0 && n * stepA >= span) --n;
  return static_cast<int32>(n);
}

// A float in the unsigned 32-bit arithmetic of the border: truncated,
// negative values wrapping as the conversion through int64 gives them.
uint32 truncatedU32(double vA) {
  if (!(std::fabs(vA) < 9.2e18)) return 0;
  return static_cast<uint32>(static_cast<int64>(vA));
}

// The buffers keep their largest size from scan to scan: a frame's first
// scale needs the most, and growing a vector back clears what is written
// next anyway.
template <typename T>
void atLeast(std::vector<T>& vA, size_t nA) {
  if (vA.size() < nA) vA.resize(nA);
}

}  // namespace

void mixRows(const uint8* r0A, const uint8* r1A, uint32 fA, int32 countA, uint16* outA) {
  int32 c = 0;
#if defined(__SSE2__)
  // r0 (65536 - f) + r1 f = (r0 << 16) + (r1 - r0) f, whose shift by 10 is
  // (r0 << 6) + floor( x f / 65536 ) with x = (r1 - r0) << 6 (at most 16320
  // in size): the signed high product of x and f taken as signed, plus x
  // where f >= 32768 (f taken as signed is then f - 65536). Every partial
  // result fits 16 bits: eight pixels per vector.
  const __m128i zero = _mm_setzero_si128();
  const __m128i fs = _mm_set1_epi16(static_cast<int16>(static_cast<uint16>(fA)));
  const __m128i upper = _mm_set1_epi16(fA >= 0x8000u ? -1 : 0);
  auto mix = [&](__m128i aA, __m128i bA) {
    const __m128i x = _mm_slli_epi16(_mm_sub_epi16(bA, aA), 6);
    return _mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(aA, 6), _mm_mulhi_epi16(x, fs)), _mm_and_si128(x, upper));
  };
  for (; c + 16 <= countA; c += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0A + c));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1A + c));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(outA + c),
                     mix(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(outA + c + 8),
                     mix(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)));
  }
#endif
  for (; c < countA; ++c) outA[c] = static_cast<uint16>((r0A[c] * (65536u - fA) + r1A[c] * fA) >> 10);
}

void ResampleColumns::build(uint32 stepA, int32 countA) {
  groups = stepA <= 0x20000u && countA > 0 ? countA / 8 : 0;
  first.resize(static_cast<size_t>(groups));
  lanes.resize(static_cast<size_t>(groups) * 24);
  for (int32 gr = 0; gr < groups; ++gr) {
    const uint32 f = (static_cast<uint32>(8 * gr) * stepA) >> 16;
    first[gr] = f;
    int32* lane = lanes.data() + static_cast<size_t>(gr) * 24;
    for (int32 l = 0; l < 8; ++l) {
      const uint32 u = static_cast<uint32>(8 * gr + l) * stepA;
      // At most 15 entries past the first for a step up to 2.
      const int32 t = static_cast<int32>((u >> 16) - f);
      lane[l] = t >> 1;
      lane[8 + l] = (t & 1) != 0 ? -1 : 0;
      lane[16 + l] = static_cast<int32>(u & 0xffffu);
    }
  }
}

void ScanEngine::fillBorder(int32 contentWidthA, int32 contentHeightA, int32 bwA, int32 bhA) {
  const size_t W = static_cast<size_t>(workWidthE);
  uint8* px = workE.data();
  // A work image of no rows (a level halved to none, no border above or
  // below) holds no pixel, and its buffer may never have been allocated.
  if (W == 0 || workHeightE <= 0) return;
  std::memset(px, 128, static_cast<size_t>(bhA) * W);
  std::memset(px + static_cast<size_t>(bhA + contentHeightA) * W, 128,
              static_cast<size_t>(workHeightE - bhA - contentHeightA) * W);
  const size_t right = static_cast<size_t>(bwA) + static_cast<size_t>(contentWidthA);
  for (int32 r = bhA; r < bhA + contentHeightA; ++r) {
    uint8* row = px + static_cast<size_t>(r) * W;
    std::memset(row, 128, static_cast<size_t>(bwA));
    std::memset(row + right, 128, W - right);
  }
}

void ScanEngine::setSection(const eim_ByteImage& imageA, const ets_IntRect& sectionA, const char* sigA) {
  const int32 w = sectionA.vecMax.x - sectionA.vecMin.x;
  const int32 h = sectionA.vecMax.y - sectionA.vecMin.y;
  checkLevelSize(w, h, sigA);
  const int32 pitch = imageA.width();
  if (sectionA.vecMin.x == 0 && w == pitch) {
    // Whole rows lie in the image as the level image would hold them: read
    // in place, not copied.
    inPlaceE = true;
    sectionRowsE = w > 0 && h > 0 ? imageA.data + static_cast<int64>(sectionA.vecMin.y) * pitch : nullptr;
  } else {
    inPlaceE = false;
    atLeast(levelImageE, static_cast<size_t>(w) * h);
    for (int32 y = 0; y < h; ++y) {
      const uint8* src = imageA.data + static_cast<int64>(sectionA.vecMin.y + y) * pitch + sectionA.vecMin.x;
      std::memcpy(levelImageE.data() + static_cast<size_t>(y) * w, src, static_cast<size_t>(w));
    }
  }
  levelWidthE = w;
  levelHeightE = h;
  levelE = 0;
}

void ScanEngine::doubleLevel(const char* sigA) {
  const int32 w = levelWidthE;
  const int32 h = levelHeightE;
  checkLevelSize(2 * static_cast<int64>(w), 2 * static_cast<int64>(h), sigA);
  const size_t n = static_cast<size_t>(w) * h;
  atLeast(tmpE, n);
  if (n > 0) std::memcpy(tmpE.data(), levelPixels(), n);
  const int32 ow = 2 * w;
  const int32 oh = 2 * h;
  atLeast(levelImageE, static_cast<size_t>(ow) * oh);
  uint8* out = levelImageE.data();
  inPlaceE = false;
  for (int32 y = 0; y < h; ++y) {
    const uint8* in = tmpE.data() + static_cast<size_t>(y) * w;
    uint8* row = out + static_cast<size_t>(2 * y) * ow;
    for (int32 x = 0; x < w; ++x) {
      row[2 * x] = in[x];
      row[2 * x + 1] = x + 1 < w ? static_cast<uint8>((in[x] + in[x + 1] + 1) >> 1) : in[x];
    }
  }
  for (int32 y = 0; y < h; ++y) {
    uint8* row = out + static_cast<size_t>(2 * y + 1) * ow;
    const uint8* above = row - ow;
    if (y + 1 < h) {
      const uint8* below = row + ow;
      for (int32 c = 0; c < ow; ++c) row[c] = static_cast<uint8>((above[c] + below[c] + 1) >> 1);
    } else {
      std::memcpy(row, above, static_cast<size_t>(ow));
    }
  }
  levelWidthE = ow;
  levelHeightE = oh;
  --levelE;
}

void ScanEngine::halveLevel() {
  const int32 w = levelWidthE;
  const int32 hw = w / 2;
  const int32 hh = levelHeightE / 2;
  // Into the spare buffer, then swapped: source and result never overlap,
  // so whole vectors of pixels can be read before any is written.
  atLeast(tmpE, static_cast<size_t>(hw) * hh);
  const uint8* px = levelPixels();
  for (int32 y = 0; y < hh; ++y) {
    const uint8* top = px + static_cast<size_t>(2 * y) * w;
    const uint8* bottom = top + w;
    uint8* out = tmpE.data() + static_cast<size_t>(y) * hw;
    if (levelE >= 0) {
      int32 x = 0;
#if defined(__SSE2__)
      // The same integer mean, 16 results at a time: even and odd bytes as
      // 16-bit lanes, summed with the rounding 2, shifted, packed.
      const __m128i lowBytes = _mm_set1_epi16(0xff);
      const __m128i two = _mm_set1_epi16(2);
      auto sums = [&](const uint8* pA) {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pA));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pA + w));
        return _mm_add_epi16(_mm_add_epi16(_mm_and_si128(t, lowBytes), _mm_srli_epi16(t, 8)),
                             _mm_add_epi16(_mm_and_si128(b, lowBytes), _mm_srli_epi16(b, 8)));
      };
      for (; x + 16 <= hw; x += 16) {
        const __m128i lo = _mm_srli_epi16(_mm_add_epi16(sums(top + 2 * x), two), 2);
        const __m128i hi = _mm_srli_epi16(_mm_add_epi16(sums(top + 2 * x + 16), two), 2);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(lo, hi));
      }
#endif
      for (; x < hw; ++x) {
        out[x] = static_cast<uint8>((top[2 * x] + top[2 * x + 1] + bottom[2 * x] + bottom[2 * x + 1] + 2) >> 2);
      }
    } else {
      for (int32 x = 0; x < hw; ++x) out[x] = top[2 * x];
    }
  }
  std::swap(levelImageE, tmpE);
  inPlaceE = false;
  levelWidthE = hw;
  levelHeightE = hh;
  ++levelE;
}

void ScanEngine::prepareLevel(float scaleA, const char* sigA) {
  while (static_cast<double>(scaleA) < std::pow(2.0, levelE - 0.001)) doubleLevel(sigA);
  followScale(scaleA);
}

void ScanEngine::followScale(float scaleA) {
  // An empty level image halves to itself: stop there.
  while (static_cast<double>(scaleA) > std::ldexp(1.0, levelE + 1) && (levelWidthE > 0 || levelHeightE > 0)) {
    halveLevel();
  }
}

namespace {

uint32 stepAtLevel(float scaleA, int32 levelA) {
  const float factor = static_cast<float>(std::ldexp(1.0, -levelA) * static_cast<double>(scaleA));
  const float step = factor * 65536.0f;
  if (!(step >= 1.0f)) return 1;
  if (step >= 4294967295.0f) return 0xffffffffu;
  return static_cast<uint32>(step);
}

}  // namespace

uint32 ScanEngine::resampleStep(float scaleA) const { return stepAtLevel(scaleA, levelE); }

int64 ScanEngine::workPixels(int32 widthA, int32 heightA, float scaleA, int32 borderWidthA, int32 borderHeightA) {
  if (!(scaleA > 0.0f)) return -1;
  // The doublings stop at a level side of at least side x 2^-0.001 / scale:
  // a scale under which that passes the limit is answered at once, so that a
  // long run of tiny scales costs a product each.
  if (std::max(widthA, heightA) * 0.999 > kMaxLevelSide * static_cast<double>(scaleA)) return -1;
  // The level prepareLevel and followScale reach from level 0.
  int64 w = widthA;
  int64 h = heightA;
  int32 level = 0;
  while (static_cast<double>(scaleA) < std::pow(2.0, level - 0.001)) {
    w *= 2;
    h *= 2;
    --level;
    if (w > kMaxLevelSide || h > kMaxLevelSide) return -1;
  }
  while (static_cast<double>(scaleA) > std::ldexp(1.0, level + 1) && (w > 0 || h > 0)) {
    w /= 2;
    h /= 2;
    ++level;
  }
  const uint32 d = stepAtLevel(scaleA, level);
  const int64 cw = w > 0 ? resampledSize(static_cast<int32>(w), d) : 0;
  const int64 ch = h > 0 ? resampledSize(static_cast<int32>(h), d) : 0;
  return (cw + 2 * static_cast<int64>(borderWidthA)) * (ch + 2 * static_cast<int64>(borderHeightA));
}

void ScanEngine::createWorkImage(float scaleA, const Settings& sA) {
  if (sA.borderHeight > 31) throw ert_Error("%s:\n borderHeightE >= 32", sA.workImageSig);
  const uint32 d = resampleStep(scaleA);
  const int32 lw = levelWidthE;
  const int32 lh = levelHeightE;
  const int32 cw = lw > 0 ? resampledSize(lw, d) : 0;
  const int32 ch = lh > 0 ? resampledSize(lh, d) : 0;
  const int32 bw = sA.borderWidth;
  const int32 bh = sA.borderHeight;
  workWidthE = cw + 2 * bw;
  workHeightE = ch + 2 * bh;
  atLeast(workE, static_cast<size_t>(workWidthE) * workHeightE);
  // A softened border is formed from the content over every border pixel;
  // otherwise the border (and a content that is not resampled) is gray.
  const bool softened = cw >= 2 && ch >= 2 && sA.borderSoftening != 0.0f;
  if (!softened) fillBorder(lw > 0 ? cw : 0, ch, bw, bh);
  // One spare entry repeats the last column: a step just under 1 reads one
  // past it (with weight 0 or nearly so). Sixteen more are read, unused, by
  // the eight-output pass.
  rowBufE.resize(static_cast<size_t>(lw) + 17);
  const uint8* L = levelPixels();
  uint16* row = rowBufE.data();
  [[maybe_unused]] const bool avx2 = rowStageHasAvx2();
  if (avx2) columnsE.build(d, cw);
  // A level without columns has nothing to resample (and no last column to
  // repeat): its rows stay at the border value.
  for (int32 r = 0; lw > 0 && r < ch; ++r) {
    const uint32 v = static_cast<uint32>(r) * d;
    const uint32 j = v >> 16;
    const uint32 f = v & 0xffffu;
    const uint8* r0 = L + static_cast<size_t>(j) * lw;
    const uint8* r1 = static_cast<int32>(j) + 1 < lh ? r0 + lw : r0;
#if defined(__x86_64__) || defined(__i386__)
    if (avx2) {
      mixRowsAvx2(r0, r1, f, lw, row);
    } else {
      mixRows(r0, r1, f, lw, row);
    }
#else
    mixRows(r0, r1, f, lw, row);
#endif
    row[lw] = row[lw - 1];
    uint8* out = workE.data() + static_cast<size_t>(bh + r) * workWidthE + bw;
    int32 k = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (avx2) k = resampleRowAvx2(row, columnsE, out);
#endif
    for (; k < cw; ++k) {
      const uint32 u = static_cast<uint32>(k) * d;
      const uint32 i = u >> 16;
      const uint32 g = u & 0xffffu;
      out[k] = static_cast<uint8>((row[i] * (65536u - g) + row[i + 1] * g) >> 22);
    }
  }
  if (!softened) return;
  const double sigma = sA.borderSoftening;
  const uint32 S = truncatedU32(static_cast<double>(static_cast<float>(65536.0f * sA.borderSoftening)));
  const uint32 A = truncatedU32((1.0 - sigma) * 8388608.0);
  const bool mask = sA.maskSoftening;
  auto one = [&](uint32 pA) {
    const uint32 v = S * pA + A;
    return static_cast<uint8>((mask ? (v & 0xffffffu) : v) >> 16);
  };
  auto two = [&](uint32 pA, uint32 qA) {
    const uint32 v = S * (pA + qA) + 2u * A;
    return static_cast<uint8>((mask ? (v & 0x1ffffffu) : v) >> 17);
  };
  const int32 W = workWidthE;
  uint8* px = workE.data();
  // An inner pixel of a border row (or column) is the mean of the two
  // diagonal neighbours in the line next to it; the end pixels, which have
  // only one such neighbour inside, take the pixel straight across instead.
  auto fillRow = [&](int32 rowA, int32 fromRowA) {
    uint8* o = px + static_cast<size_t>(rowA) * W;
    const uint8* n = px + static_cast<size_t>(fromRowA) * W;
    o[bw] = one(n[bw]);
    for (int32 c = bw + 1; c < bw + cw - 1; ++c) o[c] = two(n[c - 1], n[c + 1]);
    o[bw + cw - 1] = one(n[bw + cw - 1]);
  };
  for (int32 k = 0; k < bh; ++k) {
    fillRow(bh - 1 - k, bh - k);
    fillRow(bh + ch + k, bh + ch + k - 1);
  }
  const int32 H = workHeightE;
  auto fillColumn = [&](int32 colA, int32 fromColA) {
    auto at = [&](int32 rA, int32 cA) -> uint8& { return px[static_cast<size_t>(rA) * W + cA]; };
    at(0, colA) = one(at(0, fromColA));
    for (int32 r = 1; r < H - 1; ++r) at(r, colA) = two(at(r - 1, fromColA), at(r + 1, fromColA));
    at(H - 1, colA) = one(at(H - 1, fromColA));
  };
  for (int32 k = 0; k < bw; ++k) {
    fillColumn(bw - 1 - k, bw - k);
    fillColumn(bw + cw + k, bw + cw + k - 1);
  }
}

void ScanEngine::appendTableRow(int32 tableRowA, int32 workRowA) {
  const size_t pitch = static_cast<size_t>(workWidthE) + 1;
  uint32* s = reinterpret_cast<uint32*>(sumE.data()) + tableRowA * pitch;
  uint32* q = reinterpret_cast<uint32*>(sqrSumE.data()) + tableRowA * pitch;
  vlf_integralRow(workE.data() + static_cast<size_t>(workRowA) * workWidthE, workWidthE, s - pitch, q - pitch, s, q);
}

void ScanEngine::createTables(const Settings& sA, int32 patchHeightA, const char* tooLowSigA) {
  const int32 rows = sA.sectionHeight == 0 ? workHeightE : std::min(sA.sectionHeight, workHeightE);
  if (sA.sectionHeight != 0 && sA.sectionHeight < patchHeightA) {
    throw ert_Error("%s:\nsectionHeightE (%i) too low", tooLowSigA, sA.sectionHeight);
  }
  const size_t cells = (static_cast<size_t>(workWidthE) + 1) * (static_cast<size_t>(rows) + 1);
  atLeast(sumE, cells);
  atLeast(sqrSumE, cells);
  vlf_fillIntImages(workE.data(), workWidthE, workWidthE, rows, sumE.data(), sqrSumE.data());
  tableRowsE = rows;
  tableCellsE = cells;
  sectionStartE = 0;
  splitRowsE = 0;
}

void ScanEngine::updateSection(int32 firstRowA, int32 rowCountA, const Settings& sA) {
  const int32 sh = sA.sectionHeight;
  if (sh == 0) return;
  if (sh < rowCountA) throw ert_Error("%s:\nsectionHeightE (%i) too low", kUpdateSig, sh);
  if (static_cast<int64>(firstRowA) + rowCountA - sectionStartE <= sh) return;
  int64 t = static_cast<int64>(firstRowA) - sectionStartE;
  if (workHeightE < t + sh + sectionStartE) t = static_cast<int64>(workHeightE) - sh - sectionStartE;
  if (t < 1) throw ert_Error("%s:\nsection shift (%i) zero or negative", kUpdateSig, static_cast<int32>(t));
  // The band holds sh + 1 rows here: the work image is taller than sh.
  const size_t pitch = static_cast<size_t>(workWidthE) + 1;
  if (t <= sh) {
    const size_t kept = (static_cast<size_t>(sh) + 1 - static_cast<size_t>(t)) * pitch;
    std::memmove(sumE.data(), sumE.data() + t * pitch, kept * sizeof(int32));
    std::memmove(sqrSumE.data(), sqrSumE.data() + t * pitch, kept * sizeof(int32));
    for (int32 k = 0; k < t; ++k) {
      const int32 tableRow = sh - static_cast<int32>(t) + 1 + k;
      appendTableRow(tableRow, sectionStartE + sh + k);
    }
  } else {
    // A jump past the band's last row: no row of the band is kept, and the
    // band is built anew from its new first row. The running sums of the
    // last row are carried over the work rows skipped (in row 1, then row
    // 0), so that the cells stay those of the table of the whole work image.
    const size_t rowBytes = pitch * sizeof(int32);
    std::memcpy(sumE.data(), sumE.data() + static_cast<size_t>(sh) * pitch, rowBytes);
    std::memcpy(sqrSumE.data(), sqrSumE.data() + static_cast<size_t>(sh) * pitch, rowBytes);
    const int32 newStart = sectionStartE + static_cast<int32>(t);
    for (int32 r = sectionStartE + sh; r < newStart; ++r) {
      appendTableRow(1, r);
      std::memcpy(sumE.data(), sumE.data() + pitch, rowBytes);
      std::memcpy(sqrSumE.data(), sqrSumE.data() + pitch, rowBytes);
    }
    for (int32 k = 1; k <= sh; ++k) appendTableRow(k, newStart + k - 1);
  }
  sectionStartE += static_cast<int32>(t);
  if (static_cast<int64>(firstRowA) + rowCountA - sectionStartE > sh) {
    throw ert_Error("%s:\ninsufficient section shift (%i)", kUpdateSig, static_cast<int32>(t));
  }
}

SplitRow ScanEngine::splitRow(int32 xA, int32 yA, int32 rowsA) {
  const int32 pitch = workWidthE + 1;
  const size_t p = static_cast<size_t>(pitch);
  SplitRow row;
  row.pitch = pitch;
  row.parity = xA & 1;
  // Rows outside the tables, or a column outside a row: none.
  if (rowsA <= 0 || yA < sectionStartE || static_cast<int64>(yA) - sectionStartE + rowsA > tableRowsE + 1 ||
      xA < 0 || xA >= pitch) {
    return row;
  }
  // Room for three times the rows asked for: the rows still wanted move to
  // the top only when the band is full (after about two of its heights
  // split). Rows stay where they are when the room grows.
  splitRoomE = std::max(splitRoomE, 3 * rowsA);
  atLeast(splitSumE, static_cast<size_t>(splitRoomE) * p);
  if (yA < splitFirstE || yA > splitFirstE + splitRowsE) splitRowsE = 0;
  if (splitRowsE == 0) splitFirstE = yA;
  if (yA + rowsA > splitFirstE + splitRoomE) {
    const int32 drop = yA - splitFirstE;
    splitRowsE -= drop;
    std::memmove(splitSumE.data(), splitSumE.data() + static_cast<size_t>(drop) * p,
                 static_cast<size_t>(splitRowsE) * p * sizeof(uint32));
    splitFirstE = yA;
  }
  const uint32* sum = reinterpret_cast<const uint32*>(sumE.data());
  for (; splitFirstE + splitRowsE < yA + rowsA; ++splitRowsE) {
    const size_t from = static_cast<size_t>(splitFirstE + splitRowsE - sectionStartE) * p;
    const size_t to = static_cast<size_t>(splitRowsE) * p;
    vlf_splitRow(sum + from, pitch, splitSumE.data() + to);
  }
  const size_t at = static_cast<size_t>(yA - splitFirstE) * p + static_cast<size_t>(xA >> 1);
  row.sum = splitSumE.data() + at;
  return row;
}

vlf_Patch ScanEngine::patch(int32 patchWidthA, int32 patchHeightA) const {
  return vlf_Patch(patchWidthA, patchHeightA, workWidthE, workHeightE, workWidthE + 1);
}

void ScanEngine::place(vlf_Patch& patchA, int32 xA, int32 yA) const {
  patchA.xE = xA;
  patchA.yE = yA;
  patchA.pixelPtrE = workE.data() + static_cast<size_t>(yA) * workWidthE + xA;
  const size_t cell = static_cast<size_t>(yA - sectionStartE) * (static_cast<size_t>(workWidthE) + 1) + xA;
  patchA.sumPtrE = sumE.data() + cell;
  patchA.sqrSumPtrE = sqrSumE.data() + cell;
}

void ScanEngine::createExclusions(const ebs_ObjectList& objectsA, const ets_IntRect& sectionA, const char* sigA) {
  exclusionE.clear();
  const ebs_ClassId& rectId = ets_classIdOf(ets_CID_IntRect);
  for (int32 i = 0; i < objectsA.size(); ++i) {
    const ebs_Object* o = objectsA.ref(i).get();
    const ets_IntRect* r = o != nullptr && o->isA(rectId) ? dynamic_cast<const ets_IntRect*>(o) : nullptr;
    if (r == nullptr) {
      throw ert_Error("%s : cannot convert class '%s&' into '%s&'", sigA, o == nullptr ? "" : o->classId().name,
                      rectId.name);
    }
    const int32 x1 = std::max(r->vecMin.x, sectionA.vecMin.x);
    const int32 y1 = std::max(r->vecMin.y, sectionA.vecMin.y);
    const int32 x2 = std::min(r->vecMax.x, sectionA.vecMax.x);
    const int32 y2 = std::min(r->vecMax.y, sectionA.vecMax.y);
    if (x2 <= x1 || y2 <= y1) continue;
    exclusionE.emplace_back(x1 - sectionA.vecMin.x, y1 - sectionA.vecMin.y, x2 - sectionA.vecMin.x,
                            y2 - sectionA.vecMin.y);
  }
}

void ScanEngine::updateExclusions(float scaleA, int32 patchWidthA, int32 patchHeightA, const Settings& sA) {
  const float f = scaleA > 0.0f ? static_cast<float>(1.0 / static_cast<double>(scaleA)) : 0.0f;
  const float bw = static_cast<float>(sA.borderWidth);
  const float bh = static_cast<float>(sA.borderHeight);
  workExclusionE.clear();
  for (const ets_IntRect& e : exclusionE) {
    const float x1 = bw - static_cast<float>(patchWidthA) + static_cast<float>(e.vecMin.x) * f;
    const float y1 = bh - static_cast<float>(patchHeightA) + static_cast<float>(e.vecMin.y) * f;
    const float x2 = static_cast<float>(e.vecMax.x) * f + bw;
    const float y2 = static_cast<float>(e.vecMax.y) * f + bh;
    workExclusionE.emplace_back(roundToInt32(x1), roundToInt32(y1), roundToInt32(x2), roundToInt32(y2));
  }
}

void ScanEngine::collectExcludedIntervals(int32 yA) {
  intervalE.clear();
  for (const ets_IntRect& e : workExclusionE) {
    if (e.vecMin.y <= yA && yA < e.vecMax.y) {
      intervalE.push_back(e.vecMin.x);
      intervalE.push_back(e.vecMax.x);
    }
  }
}

bool ScanEngine::isExcluded(int32 xA) const {
  for (size_t k = 0; k + 1 < intervalE.size(); k += 2) {
    if (intervalE[k] <= xA && xA < intervalE[k + 1]) return true;
  }
  return false;
}

namespace {

float wrapped(float angleA) { return wrap180(angleA); }

}  // namespace

vde_DetInfo weightedAverage(const vde_DetInfoArr& infoArrA, const ebs_IntArr& indexArrA, int32 offsetA, int32 sizeA,
                            const MergeSettings& sA) {
  if (offsetA < 0 || sizeA < 0 || static_cast<int64>(offsetA) + sizeA > indexArrA.size()) {
    throw ert_Error("%s:\noffset + size out of range", sA.sig);
  }
  auto member = [&](int32 kA) -> const vde_DetInfo& {
    const int32 i = indexArrA[offsetA + kA];
    if (i < 0 || i >= infoArrA.size()) throw ert_Error("%s:\noffset + size out of range", sA.sig);
    return infoArrA[i];
  };
  const float pw = static_cast<float>(sA.patchWidth);
  const float ph = static_cast<float>(sA.patchHeight);
  int32 best = 0;
  int32 maxChannel = 0;
  for (int32 k = 0; k < sizeA; ++k) {
    if (member(k).act > member(best).act) best = k;
    maxChannel = std::max(maxChannel, member(k).gdx);
  }
  vde_DetInfo face;
  if (sizeA == 0) return face;
  auto centre = [&](const vde_DetInfo& dA) {
    return ets_Float2DVec(dA.uls.x + 0.5f * dA.uls.z * pw, dA.uls.y + 0.5f * dA.uls.z * ph);
  };
  const vde_DetInfo& b = member(best);
  const ets_Float2DVec cBest = centre(b);
  const float lBest = std::log(b.uls.z);
  const float rollBest = b.roll;
  double W = 0.0;
  double tiltSum = 0.0, panSum = 0.0, rollSum = 0.0, lSum = 0.0, cx = 0.0, cy = 0.0;
  // The same sums with weight 1 each: the average where the weights do not
  // sum to a positive value.
  double count = 0.0;
  double tiltEq = 0.0, panEq = 0.0, rollEq = 0.0, lEq = 0.0, cxEq = 0.0, cyEq = 0.0;
  int64 hits = 0;
  std::vector<int32> votes(static_cast<size_t>(std::min(maxChannel, 1 << 20)) + 1, 0);
  for (int32 k = 0; k < sizeA; ++k) {
    const vde_DetInfo& m = member(k);
    const float delta = wrapped(m.roll - rollBest);
    const float l = std::log(m.uls.z);
    const ets_Float2DVec c = centre(m);
    const double dx = static_cast<double>(c.x) - cBest.x;
    const double dy = static_cast<double>(c.y) - cBest.y;
    // The strongest member is never its own outlier: a limit below 0 left
    // out every member, and the cluster became a face of scale 1 at the
    // window origin.
    if (k != best) {
      if (std::fabs(delta) > sA.outlierRollDev) continue;
      if (std::fabs(l - lBest) > sA.outlierLogScaleDev) continue;
      if (std::sqrt(dx * dx + dy * dy) > static_cast<double>(m.uls.z * sA.outlierCenterDev * pw)) continue;
    }
    const float w = m.act;
    W += w;
    tiltSum += static_cast<double>(w) * m.tilt;
    panSum += static_cast<double>(w) * m.pan;
    rollSum += static_cast<double>(w) * delta;
    lSum += static_cast<double>(w) * l;
    cx += static_cast<double>(w) * c.x;
    cy += static_cast<double>(w) * c.y;
    count += 1.0;
    tiltEq += m.tilt;
    panEq += m.pan;
    rollEq += delta;
    lEq += l;
    cxEq += c.x;
    cyEq += c.y;
    hits += m.hit;
    if (m.gdx >= 0 && static_cast<size_t>(m.gdx) < votes.size()) ++votes[static_cast<size_t>(m.gdx)];
  }
  // Activities summing to 0 or less (all 0, or a caller's negative ones)
  // gave the factor 0: a face of scale 1 at the window origin, whatever the
  // members' places. The members then count alike.
  if (!(W > 0.0)) {
    tiltSum = tiltEq;
    panSum = panEq;
    rollSum = rollEq;
    lSum = lEq;
    cx = cxEq;
    cy = cyEq;
  }
  const double total = W > 0.0 ? W : count;
  // Activities summing past 2^126 (two of 1e38) made the float inverse
  // subnormal, or 0 past 2^149: the averages drifted from the members and
  // ended at a face of scale 1 at the window origin. The inverse is kept in
  // double there only. And a sum past the float range, of finite
  // activities, was handed back as an infinite one: it is held at the
  // largest float.
  const double wideInv = total > 0.0 ? 1.0 / total : 0.0;
  const double inv = wideInv < static_cast<double>(FLT_MIN) ? wideInv : static_cast<double>(static_cast<float>(wideInv));
  face.act = std::isfinite(W) ? static_cast<float>(std::clamp(W, -static_cast<double>(FLT_MAX),
                                                              static_cast<double>(FLT_MAX)))
                              : static_cast<float>(W);
  face.tilt = static_cast<float>(inv * tiltSum);
  face.pan = static_cast<float>(inv * panSum);
  face.roll = wrapped(static_cast<float>(rollBest + inv * rollSum));
  const float scale = std::exp(static_cast<float>(inv * lSum));
  const float x = static_cast<float>(inv * cx);
  const float y = static_cast<float>(inv * cy);
  face.uls = ets_Float3DVec(x - 0.5f * scale * pw, y - 0.5f * scale * ph, scale);
  face.hit = static_cast<int32>(std::clamp<int64>(hits, INT32_MIN, INT32_MAX));
  int32 channel = 0;
  for (size_t i = 1; i < votes.size(); ++i) {
    if (votes[i] > votes[static_cast<size_t>(channel)]) channel = static_cast<int32>(i);
  }
  face.gdx = channel;
  return face;
}

ets_Float2DAlt RollRefiner::turnedWindow(const ets_Float3DVec& ulsA, float angleA) const {
  const float pw = static_cast<float>(patchWidth);
  const float ph = static_cast<float>(patchHeight);
  ets_Float2DAlt A(ets_Float2DVec(ulsA.x, ulsA.y), ets_Float2DMat(ulsA.z, 0.0f, 0.0f, ulsA.z));
  const ets_Float2DVec c = A * ets_Float2DVec(0.5f * pw, 0.5f * ph);
  const float radians = doubleRadians ? static_cast<float>(static_cast<double>(angleA) * M_PI / 180.0)
                                      : angleA * 0.017453292f;
  ets_Float2DAlt rot;
  rot.setRotation(radians, c);
  // Window pixel p shows the input at rot( A( p ) ).
  const ets_Float2DAlt M(rot.mat * A.vec + rot.vec, rot.mat * A.mat);
  // The warp takes the map from input to window coordinates.
  ets_Float2DAlt T(M);
  T.invert();
  return T;
}

vlf_Opinion RollRefiner::evaluateRotated(const eim_ByteImage& imageA, const vlf_Feature& featureA,
                                         const ets_Float3DVec& ulsA, float angleA) {
  eim_filterWarp(warpImage, imageA, turnedWindow(ulsA, angleA), patchWidth, patchHeight, 2.0f, warpBuf, true);
  vlf_Patch patch;
  patch.integralImages(warpImage, sumArr, sqrSumArr);
  vlf_Opinion opinion;
  // The laid-out form answers what featureA.evaluate does, bit for bit.
  layoutOf(featureA, patch.intWidthE).evaluate(patch, opinion);
  return opinion;
}

void RollRefiner::evaluateTurns(const eim_ByteImage& imageA, const vlf_Feature& featureA, const ets_Float3DVec& ulsA,
                                const float* anglesA) {
  ets_Float2DAlt turns[kTurns];
  for (int32 k = 0; k < kTurns; ++k) turns[k] = turnedWindow(ulsA, anglesA[k]);
  // The turns of one window share the halving of the input around it.
  eim_filterWarps(turnImages, imageA, turns, kTurns, patchWidth, patchHeight, 2.0f, warpBuf);
  // The windows side by side in one strip: one pair of tables, and the
  // windows worked out together. A window's box sums are differences of
  // its own table entries in wrapping 32-bit arithmetic (as on a frame's
  // tables), so what lies left of it changes nothing.
  const int32 pw = patchWidth, ph = patchHeight;
  stripImage.size(kTurns * pw, ph);
  for (int32 k = 0; k < kTurns; ++k) {
    for (int32 y = 0; y < ph; ++y) {
      std::memcpy(stripImage.data + static_cast<int64>(y) * kTurns * pw + static_cast<int64>(k) * pw,
                  turnImages[k].data + static_cast<int64>(y) * pw, static_cast<size_t>(pw));
    }
  }
  vlf_Patch strip;
  strip.integralImages(stripImage, sumArr, sqrSumArr);
  vlf_Patch windows[kTurns];
  const vlf_Patch* windowPtrs[kTurns];
  for (int32 k = 0; k < kTurns; ++k) {
    windows[k] = strip;
    windows[k].widthE = pw;
    windows[k].move(k * pw, 0);
    windowPtrs[k] = &windows[k];
    turnOpinions[k] = vlf_Opinion();
  }
  layoutOf(featureA, strip.intWidthE).evaluateWindows(windowPtrs, kTurns, turnOpinions);
}

const PreparedFeature& RollRefiner::layoutOf(const vlf_Feature& featureA, int32 pitchA) {
  for (size_t i = 0; i < preparedUsed; ++i) {
    PreparedFeature& p = prepared[i];
    if (&p.feature() != &featureA) continue;
    if (p.pitch() != pitchA) p.repitch(pitchA);
    return p;
  }
  if (preparedUsed == prepared.size()) prepared.emplace_back();
  PreparedFeature& p = prepared[preparedUsed++];
  p.prepare(featureA, pitchA);
  return p;
}

vde_DetInfo RollRefiner::refineRoll(const eim_ByteImage& imageA, const vlf_Feature& featureA,
                                    const vde_DetInfo& infoA, float baseA) {
  const float delta = static_cast<float>(0.4 * static_cast<double>(featureA.specs().rollDevE));
  vde_DetInfo result = infoA;
  float best = -3.4028235e38f;
  const float offsets[kTurns] = {-2.0f * delta, -delta, 0.0f, delta, 2.0f * delta};
  float angles[kTurns];
  for (int32 k = 0; k < kTurns; ++k) angles[k] = baseA == 0.0f ? offsets[k] : baseA + offsets[k];
  evaluateTurns(imageA, featureA, infoA.uls, angles);
  for (int32 k = 0; k < kTurns; ++k) {
    const float v = static_cast<float>(turnOpinions[k].score());
    if (v > best) {
      best = v;
      result.roll = infoA.roll + offsets[k];
    }
  }
  return result;
}

}  // namespace vlf_internal
