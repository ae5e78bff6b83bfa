// The rescale's row kernels. The bilinear pass precomputes, once per call,
// each output column's two source bytes and weights exactly as the pixel
// loop always derived them (coordinates accumulated by float additions), so
// the per-row work is the weighted sums alone. A column used alone (the last
// one, or one of weight 0) takes its own byte twice with weights 1 and 0,
// which gives its value exactly. Each source row's weighted values are
// computed once and kept while the next output row still uses them.
#include "Kernel/common/src/Image/rescalerows.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "Kernel/common/src/Image/pixelops_internal.h"

#if defined(__x86_64__) || defined(__i386__)
#define EIM_RESCALE_SIMD 1
#include <emmintrin.h>
#include <tmmintrin.h>
#else
#define EIM_RESCALE_SIMD 0
#endif

namespace {

using eim_internal::HalvingPlan;

inline int32 clampByte(int32 valueA) { return valueA <= 0 ? 0 : valueA > 255 ? 255 : valueA; }

// trunc( ) of a float known to lie well inside the int32 range.
inline int32 trunc32(float valueA) { return static_cast<int32>(valueA); }

inline uint8 pairMean(uint8 aA, uint8 bA) { return static_cast<uint8>((aA + bA + 1) >> 1); }

// ---- portable kernels ----

// One column halving of a row: outA pixels of channelsA bytes from 2 outA;
// with a second row bA, the mean of both rows' halvings (the row pass
// right after the last column pass).
void halveColumnsPortable(const uint8* aA, const uint8* bA, uint8* dstA, int32 outA, int32 channelsA) {
  const int64 n = static_cast<int64>(outA) * channelsA;
  for (int64 i = 0, from = 0; i < n; from += channelsA) {
    for (int32 c = 0; c < channelsA; ++c, ++i, ++from) {
      uint8 v = pairMean(aA[from], aA[from + channelsA]);
      dstA[i] = bA == nullptr ? v : pairMean(v, pairMean(bA[from], bA[from + channelsA]));
    }
  }
}

void meanRowsPortable(const uint8* aA, const uint8* bA, uint8* dstA, int64 nA) {
  for (int64 i = 0; i < nA; ++i) dstA[i] = pairMean(aA[i], bA[i]);
}

// The output columns of the bilinear pass, one lane per output byte.
struct Columns {
  int32 lanes = 0;
  std::vector<int32> first, second;  // source byte offsets in a row
  std::vector<float> keep, weight;   // their weights
  // Blocks of four lanes whose bytes lie in one 16-byte load at base (-1:
  // not so): two shuffle orders putting each lane's byte into the low byte
  // of its 32-bit lane, and the lanes' weights, side by side.
  struct alignas(16) Block {
    uint8 first[16], second[16];
    float keep[4], weight[4];
    int32 base, unused[3];
  };
  std::vector<Block> blocks;
};

// One lane's weighted value of a source row.
inline float weightedLane(const Columns& colsA, const uint8* rowA, bool integerA, int32 kA) {
  float a = static_cast<float>(rowA[colsA.first[kA]]), b = static_cast<float>(rowA[colsA.second[kA]]);
  if (!integerA) return a * colsA.keep[kA] + b * colsA.weight[kA];
  return static_cast<float>(std::min(255, clampByte(trunc32(a * colsA.keep[kA])) + clampByte(trunc32(b * colsA.weight[kA]))));
}

void weightedRowPortable(const Columns& colsA, const uint8* rowA, bool integerA, float* outA, int32 fromA) {
  for (int32 k = fromA; k < colsA.lanes; ++k) outA[k] = weightedLane(colsA, rowA, integerA, k);
}

inline uint8 finalByte(float valueA, bool integerA) {
  return integerA ? static_cast<uint8>(clampByte(trunc32(valueA))) : static_cast<uint8>(eim_truncWrap(valueA) & 0xff);
}

// bottomA null: the row is used alone. Row values are floats (weighted
// rows) or the source bytes themselves (columns taken as they are).
template <class V>
void blendRowsPortable(const V* topA, const V* bottomA, float wyA, bool integerA, uint8* dstA, int32 fromA, int32 nA) {
  float keep = 1 - wyA;
  for (int32 k = fromA; k < nA; ++k) {
    float t = static_cast<float>(topA[k]);
    float v = bottomA == nullptr ? t : t * keep + static_cast<float>(bottomA[k]) * wyA;
    dstA[k] = finalByte(v, integerA);
  }
}

// ---- vector kernels ----

#if EIM_RESCALE_SIMD
// Sixteen halved gray pixels from 32 bytes: even and odd bytes, then their
// rounded means (pavgb is (a + b + 1) >> 1).
inline __m128i halveGray(const uint8* pA) {
  const __m128i low = _mm_set1_epi16(0x00ff);
  __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pA));
  __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pA + 16));
  __m128i even = _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low));
  __m128i odd = _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8));
  return _mm_avg_epu8(even, odd);
}

// Five halved colour pixels (15 bytes, the 16th undefined) from 30 of the
// 32 bytes at pA: the even and the odd pixels gathered from two loads.
__attribute__((target("ssse3"))) inline __m128i halveColour(const uint8* pA) {
  const __m128i evenLow = _mm_setr_epi8(0, 1, 2, 6, 7, 8, 12, 13, 14, -128, -128, -128, -128, -128, -128, -128);
  const __m128i evenHigh = _mm_setr_epi8(-128, -128, -128, -128, -128, -128, -128, -128, -128, 2, 3, 4, 8, 9, 10, -128);
  const __m128i oddLow = _mm_setr_epi8(3, 4, 5, 9, 10, 11, 15, -128, -128, -128, -128, -128, -128, -128, -128, -128);
  const __m128i oddHigh = _mm_setr_epi8(-128, -128, -128, -128, -128, -128, -128, 0, 1, 5, 6, 7, 11, 12, 13, -128);
  __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pA));
  __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pA + 16));
  __m128i even = _mm_or_si128(_mm_shuffle_epi8(a, evenLow), _mm_shuffle_epi8(b, evenHigh));
  __m128i odd = _mm_or_si128(_mm_shuffle_epi8(a, oddLow), _mm_shuffle_epi8(b, oddHigh));
  return _mm_avg_epu8(even, odd);
}

// Column halving of row aA (and with bA, the mean of both halvings);
// returns the pixels done.
int32 halveGrayColumnsSse2(const uint8* aA, const uint8* bA, uint8* dstA, int32 outA) {
  int32 p = 0;
  for (; p + 16 <= outA; p += 16) {
    __m128i v = halveGray(aA + 2 * p);
    if (bA != nullptr) v = _mm_avg_epu8(v, halveGray(bA + 2 * p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dstA + p), v);
  }
  return p;
}

// Five pixels a step; the 16th byte stored is rewritten by the next step or
// the portable tail, so a step only runs while 16 bytes fit the output and
// 32 the input.
__attribute__((target("ssse3"))) int32 halveColourColumnsSsse3(const uint8* aA, const uint8* bA, uint8* dstA,
                                                              int32 outA) {
  int32 p = 0;
  for (; 6 * static_cast<int64>(p) + 32 <= 6 * static_cast<int64>(outA); p += 5) {
    __m128i v = halveColour(aA + 6 * p);
    if (bA != nullptr) v = _mm_avg_epu8(v, halveColour(bA + 6 * p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dstA + 3 * p), v);
  }
  return p;
}

int64 meanRowsSse2(const uint8* aA, const uint8* bA, uint8* dstA, int64 nA) {
  int64 i = 0;
  for (; i + 16 <= nA; i += 16) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aA + i));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bA + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dstA + i), _mm_avg_epu8(a, b));
  }
  return i;
}

// Blocks of four lanes through their shuffles; returns the number of lanes
// done (the portable loop takes the rest).
template <bool Integer>
__attribute__((target("ssse3"))) int32 weightedRowSsse3(const Columns& colsA, const uint8* rowA, float* outA) {
  const int32 count = colsA.lanes / 4;
  const Columns::Block* block = colsA.blocks.data();
  const __m128i cap = _mm_set1_epi32(255);
  for (int32 q = 0; q < count; ++q, ++block, outA += 4) {
    if (block->base < 0) {
      // Lanes of a block without shuffles go one by one.
      for (int32 k = 0; k < 4; ++k) outA[k] = weightedLane(colsA, rowA, Integer, 4 * q + k);
      continue;
    }
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rowA + block->base));
    __m128 a = _mm_cvtepi32_ps(_mm_shuffle_epi8(bytes, _mm_load_si128(reinterpret_cast<const __m128i*>(block->first))));
    __m128 b = _mm_cvtepi32_ps(_mm_shuffle_epi8(bytes, _mm_load_si128(reinterpret_cast<const __m128i*>(block->second))));
    __m128 ka = _mm_mul_ps(a, _mm_load_ps(block->keep));
    __m128 wb = _mm_mul_ps(b, _mm_load_ps(block->weight));
    if (Integer) {
      // Both terms lie in 0..255, so no clamp is needed; their sum (below
      // 2^16) is capped through its low 16 bits.
      __m128i sum = _mm_add_epi32(_mm_cvttps_epi32(ka), _mm_cvttps_epi32(wb));
      _mm_storeu_ps(outA, _mm_cvtepi32_ps(_mm_min_epi16(sum, cap)));
    } else {
      _mm_storeu_ps(outA, _mm_add_ps(ka, wb));
    }
  }
  return 4 * count;
}

// Four float lanes truncated, then turned into bytes: the gray image keeps
// the low byte (masked, then packed without saturation), the colour image
// clamps (packed with saturation).
inline __m128i finalLanes(__m128 vA, bool integerA) {
  __m128i t = _mm_cvttps_epi32(vA);
  return integerA ? t : _mm_and_si128(t, _mm_set1_epi32(0xff));
}

// Sixteen row values as four float vectors.
inline void load16(const float* pA, __m128& aA, __m128& bA, __m128& cA, __m128& dA) {
  aA = _mm_loadu_ps(pA);
  bA = _mm_loadu_ps(pA + 4);
  cA = _mm_loadu_ps(pA + 8);
  dA = _mm_loadu_ps(pA + 12);
}

inline void load16(const uint8* pA, __m128& aA, __m128& bA, __m128& cA, __m128& dA) {
  const __m128i zero = _mm_setzero_si128();
  __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pA));
  __m128i low = _mm_unpacklo_epi8(bytes, zero), high = _mm_unpackhi_epi8(bytes, zero);
  aA = _mm_cvtepi32_ps(_mm_unpacklo_epi16(low, zero));
  bA = _mm_cvtepi32_ps(_mm_unpackhi_epi16(low, zero));
  cA = _mm_cvtepi32_ps(_mm_unpacklo_epi16(high, zero));
  dA = _mm_cvtepi32_ps(_mm_unpackhi_epi16(high, zero));
}

template <bool Integer>
inline void store16(uint8* dstA, __m128 aA, __m128 bA, __m128 cA, __m128 dA) {
  __m128i packed = _mm_packus_epi16(_mm_packs_epi32(finalLanes(aA, Integer), finalLanes(bA, Integer)),
                                    _mm_packs_epi32(finalLanes(cA, Integer), finalLanes(dA, Integer)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dstA), packed);
}

template <bool Integer, class V>
int32 blendRowsSse2(const V* topA, const V* bottomA, float wyA, uint8* dstA, int32 nA) {
  const __m128 keep = _mm_set1_ps(1 - wyA), wy = _mm_set1_ps(wyA);
  int32 k = 0;
  __m128 t0, t1, t2, t3, b0, b1, b2, b3;
  if (bottomA == nullptr) {
    for (; k + 16 <= nA; k += 16) {
      load16(topA + k, t0, t1, t2, t3);
      store16<Integer>(dstA + k, t0, t1, t2, t3);
    }
    return k;
  }
  for (; k + 16 <= nA; k += 16) {
    load16(topA + k, t0, t1, t2, t3);
    load16(bottomA + k, b0, b1, b2, b3);
    store16<Integer>(dstA + k, _mm_add_ps(_mm_mul_ps(t0, keep), _mm_mul_ps(b0, wy)),
                     _mm_add_ps(_mm_mul_ps(t1, keep), _mm_mul_ps(b1, wy)),
                     _mm_add_ps(_mm_mul_ps(t2, keep), _mm_mul_ps(b2, wy)),
                     _mm_add_ps(_mm_mul_ps(t3, keep), _mm_mul_ps(b3, wy)));
  }
  return k;
}
#endif

#if EIM_RESCALE_SIMD
// 0 before detection, else 1 + the best tier the processor has.
std::atomic<int32> g_tier{0};

int32 detectedTier() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3") ? 2 : 1;
}
#endif

// ---- the passes ----

// bA null: one row's column halving; else the mean of both rows' halvings.
void halveColumns(const uint8* aA, const uint8* bA, uint8* dstA, int32 outA, int32 channelsA, int32 tierA) {
  int32 done = 0;
#if EIM_RESCALE_SIMD
  if (channelsA == 1 && tierA >= 1) done = halveGrayColumnsSse2(aA, bA, dstA, outA);
  if (channelsA == 3 && tierA >= 2) done = halveColourColumnsSsse3(aA, bA, dstA, outA);
#else
  (void)tierA;
#endif
  const int64 skip = 2 * static_cast<int64>(done) * channelsA;
  halveColumnsPortable(aA + skip, bA == nullptr ? nullptr : bA + skip, dstA + static_cast<int64>(done) * channelsA,
                       outA - done, channelsA);
}

void meanRows(const uint8* aA, const uint8* bA, uint8* dstA, int64 nA, int32 tierA) {
  int64 done = 0;
#if EIM_RESCALE_SIMD
  if (tierA >= 1) done = meanRowsSse2(aA, bA, dstA, nA);
#else
  (void)tierA;
#endif
  meanRowsPortable(aA + done, bA + done, dstA + done, nA - done);
}

// The halving of one output row: 2^level source rows from firstA, each
// column-halved, then meant pairwise as the row passes would (the first
// row pass together with the last column pass). Buffers of a level are its
// own, so a first half stays intact while the second is made.
struct RowTree {
  const uint8* src;
  int64 stride;
  int32 width, channels, tier;
  HalvingPlan plan;
  std::vector<uint8*> first, second;  // per level 1..passesY
  uint8* columns[2][2];               // per row of a pair, passes alternate

  // Source row yA after all column passes but the last (the row itself
  // with one pass), in the buffers of pair member memberA.
  const uint8* beforeLastPass(int32 yA, int32 memberA) {
    const uint8* from = src + yA * stride;
    int32 w = width;
    for (int32 pass = 1; pass < plan.passesX; ++pass) {
      uint8* to = columns[memberA][pass & 1];
      halveColumns(from, nullptr, to, w / 2, channels, tier);
      from = to;
      w /= 2;
    }
    return from;
  }

  // Source row yA halved by all column passes (and with pairA, meant with
  // the next row's), in outA; the row itself without any pass.
  const uint8* columnRow(int32 yA, bool pairA, uint8* outA) {
    if (plan.passesX == 0) {
      if (!pairA) return src + yA * stride;
      meanRows(src + yA * stride, src + (yA + 1) * stride, outA, static_cast<int64>(width) * channels, tier);
      return outA;
    }
    const uint8* a = beforeLastPass(yA, 0);
    const uint8* b = pairA ? beforeLastPass(yA + 1, 1) : nullptr;
    halveColumns(a, b, outA, width >> plan.passesX, channels, tier);
    return outA;
  }

  const uint8* rows(int32 levelA, int32 firstRowA, uint8* outA) {
    if (levelA <= 1) return columnRow(firstRowA, levelA == 1, outA);
    const uint8* a = rows(levelA - 1, firstRowA, first[levelA]);
    const uint8* b = rows(levelA - 1, firstRowA + (1 << (levelA - 1)), second[levelA]);
    meanRows(a, b, outA, static_cast<int64>(width >> plan.passesX) * channels, tier);
    return outA;
  }
};

// A sample position of the bilinear pass along n source columns (rows):
// its first neighbour, the second's weight, and whether the first is used
// alone (the last one, or a single one, or a weight of 0); the first is
// clamped into the source, so no missing neighbour is ever read.
struct Sample {
  int32 index;
  float weight;
  bool alone;
};

inline Sample sampleAt(float posA, int32 nA) {
  int32 i0 = trunc32(posA), i1 = trunc32(posA + 1);
  float w = i0 != i1 ? (posA + 1) - static_cast<float>(i1) : 0.0f;
  bool alone = (i1 >= nA && i0 >= nA - 1) || w == 0;
  return Sample{i0 > nA - 1 ? nA - 1 : i0, w, alone};
}

void buildBlocks(Columns& colsA, int32 rowBytesA) {
  const int32 count = colsA.lanes / 4;
  colsA.blocks.resize(count);
  for (int32 q = 0; q < count; ++q) {
    Columns::Block& block = colsA.blocks[q];
    block.base = -1;
    int32 low = colsA.first[4 * q], high = colsA.second[4 * q];
    for (int32 k = 4 * q; k < 4 * q + 4; ++k) {
      low = std::min(low, colsA.first[k]);
      high = std::max(high, colsA.second[k]);
    }
    if (high - low > 15 || low + 16 > rowBytesA) continue;
    block.base = low;
    std::fill_n(block.first, 16, 0x80);
    std::fill_n(block.second, 16, 0x80);
    for (int32 k = 0; k < 4; ++k) {
      block.first[4 * k] = static_cast<uint8>(colsA.first[4 * q + k] - low);
      block.second[4 * k] = static_cast<uint8>(colsA.second[4 * q + k] - low);
      block.keep[k] = colsA.keep[4 * q + k];
      block.weight[k] = colsA.weight[4 * q + k];
    }
  }
}

}  // namespace

int32 eim_rescaleSimdTier() {
#if EIM_RESCALE_SIMD
  int32 tier = g_tier.load(std::memory_order_relaxed);
  if (tier == 0) {
    tier = 1 + detectedTier();
    g_tier.store(tier, std::memory_order_relaxed);
  }
  return tier - 1;
#else
  return 0;
#endif
}

void eim_restrictRescaleSimdTier(int32 maxTierA) {
#if EIM_RESCALE_SIMD
  const int32 best = detectedTier();
  g_tier.store(1 + std::max(0, std::min(maxTierA, best)), std::memory_order_relaxed);
#else
  (void)maxTierA;
#endif
}

namespace eim_internal {

HalvingPlan planHalving(int32 widthA, int32 heightA, int32 targetWidthA, int32 targetHeightA) {
  HalvingPlan plan;
  int64 weight = 1;
  for (int32 w = widthA; w >= 2 * static_cast<int64>(targetWidthA); w /= 2, weight *= 2) {
    if (w & 1) plan.droppedX += static_cast<int32>(weight);
    ++plan.passesX;
  }
  weight = 1;
  for (int32 h = heightA; h >= 2 * static_cast<int64>(targetHeightA); h /= 2, weight *= 2) {
    if (h & 1) plan.droppedY += static_cast<int32>(weight);
    ++plan.passesY;
  }
  return plan;
}

void halveBytes(const uint8* srcA, int64 strideA, int32 widthA, int32 heightA, int32 channelsA,
                const HalvingPlan& planA, uint8* dstA) {
  const int32 outW = widthA >> planA.passesX, outH = heightA >> planA.passesY;
  const int64 rowBytes = static_cast<int64>(outW) * channelsA;
  const int64 columnBytes = static_cast<int64>(widthA / 2) * channelsA;
  RowTree tree{srcA, strideA, widthA, channelsA, eim_rescaleSimdTier(), planA, {}, {}, {}};
  std::vector<uint8> scratch(4 * columnBytes + 2 * rowBytes * planA.passesY + 1);
  uint8* next = scratch.data();
  for (auto& member : tree.columns) {
    member[0] = next;
    member[1] = next + columnBytes;
    next += 2 * columnBytes;
  }
  tree.first.assign(planA.passesY + 1, nullptr);
  tree.second.assign(planA.passesY + 1, nullptr);
  for (int32 level = 1; level <= planA.passesY; ++level, next += 2 * rowBytes) {
    tree.first[level] = next;
    tree.second[level] = next + rowBytes;
  }
  for (int32 y = 0; y < outH; ++y) {
    uint8* out = dstA + y * rowBytes;
    const uint8* made = tree.rows(planA.passesY, y << planA.passesY, out);
    if (made != out) std::memcpy(out, made, rowBytes);
  }
}

void bilinearBytes(const uint8* srcA, int32 swA, int32 shA, int32 channelsA, bool integerRowsA, uint8* dstA, int32 wA,
                   int32 hA) {
  const int32 tier = eim_rescaleSimdTier();
  const float stepX = rescaleStep(wA, swA), stepY = rescaleStep(hA, shA);
  Columns cols;
  cols.lanes = wA * channelsA;
  cols.first.resize(cols.lanes);
  cols.second.resize(cols.lanes);
  cols.keep.resize(cols.lanes);
  cols.weight.resize(cols.lanes);
  float fx = 0;
  for (int32 i = 0; i < wA; ++i, fx += stepX) {
    Sample at = sampleAt(fx, swA);
    for (int32 c = 0; c < channelsA; ++c) {
      int32 k = i * channelsA + c;
      cols.first[k] = at.index * channelsA + c;
      cols.second[k] = (at.alone ? at.index : at.index + 1) * channelsA + c;
      cols.keep[k] = at.alone ? 1.0f : 1 - at.weight;
      cols.weight[k] = at.alone ? 0.0f : at.weight;
    }
  }
  const int32 rowBytes = swA * channelsA;
  if (tier >= 2) buildBlocks(cols, rowBytes);

  std::vector<float> values(2 * static_cast<size_t>(cols.lanes));
  float* slot[2] = {values.data(), values.data() + cols.lanes};
  int32 tag[2] = {-1, -1};
  // Source row yA's weighted values, computed into the slot not holding
  // row keepA.
  auto rowValues = [&](int32 yA, int32 keepA) -> const float* {
    for (int32 s = 0; s < 2; ++s) {
      if (tag[s] == yA) return slot[s];
    }
    int32 s = tag[0] == keepA ? 1 : 0;
    const uint8* row = srcA + static_cast<int64>(yA) * rowBytes;
    int32 done = 0;
#if EIM_RESCALE_SIMD
    if (tier >= 2) done = integerRowsA ? weightedRowSsse3<true>(cols, row, slot[s]) : weightedRowSsse3<false>(cols, row, slot[s]);
#endif
    weightedRowPortable(cols, row, integerRowsA, slot[s], done);
    tag[s] = yA;
    return slot[s];
  };

  // Every column its own source column, used alone: the row values are the
  // source bytes (p x 1 + p x 0 = p in either arithmetic), blended as they are.
  bool asTheyAre = cols.lanes == rowBytes;
  for (int32 k = 0; asTheyAre && k < cols.lanes; ++k) {
    asTheyAre = cols.first[k] == k && cols.second[k] == k && cols.keep[k] == 1.0f && cols.weight[k] == 0.0f;
  }

  float fy = 0;
  for (int32 j = 0; j < hA; ++j, fy += stepY) {
    Sample at = sampleAt(fy, shA);
    int32 y0 = at.index;
    float wy = at.weight;
    bool alone = at.alone;
    uint8* dst = dstA + static_cast<int64>(j) * cols.lanes;
    auto blend = [&](const auto* topA, const auto* bottomA) {
      int32 done = 0;
#if EIM_RESCALE_SIMD
      if (tier >= 1) {
        done = integerRowsA ? blendRowsSse2<true>(topA, bottomA, wy, dst, cols.lanes)
                            : blendRowsSse2<false>(topA, bottomA, wy, dst, cols.lanes);
      }
#endif
      blendRowsPortable(topA, bottomA, wy, integerRowsA, dst, done, cols.lanes);
    };
    if (asTheyAre) {
      const uint8* top = srcA + static_cast<int64>(y0) * rowBytes;
      blend(top, alone ? nullptr : top + rowBytes);
    } else {
      const float* top = rowValues(y0, alone ? -1 : y0 + 1);
      blend(top, alone ? nullptr : rowValues(y0 + 1, y0));
    }
  }
}

}  // namespace eim_internal
