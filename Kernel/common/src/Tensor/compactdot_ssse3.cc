// SSSE3 block sums of the quantised dot product at 2 to 8 bits (see
// compactdot_simd.h): every value is gathered with its following byte into
// a 16-bit lane, moved to the top by a multiplication and cut below.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "Kernel/common/src/Tensor/compactdot_blocks_inl.h"
#include "Kernel/common/src/Tensor/compactdot_simd.h"

namespace {

// Lane k of the two halves: the bytes holding value k's bits (the second
// one only when the value runs into it), then the factor 2^(16 - bits -
// first bit) that puts the value at the top of the lane. Built once for
// every bits, so short vectors do not pay for it per call.
struct Lanes {
  alignas(16) int8_t gather[2][16];
  alignas(16) int16_t scale[2][8];
};

Lanes lanesFor(int32_t bitsA) {
  Lanes lanes;
  for (int32_t k = 0; k < 16; ++k) {
    const int32_t bit = k * bitsA;
    const int32_t first = bit % 8;
    int8_t* lane = &lanes.gather[k / 8][(k % 8) * 2];
    lane[0] = static_cast<int8_t>(bit / 8);
    lane[1] = first + bitsA > 8 ? static_cast<int8_t>(bit / 8 + 1) : static_cast<int8_t>(-128);
    lanes.scale[k / 8][k % 8] = static_cast<int16_t>(1 << (16 - bitsA - first));
  }
  return lanes;
}

struct LaneTable {
  Lanes forBits[7];  // bits 2 to 8
  LaneTable() {
    for (int32_t bits = 2; bits <= 8; ++bits) forBits[bits - 2] = lanesFor(bits);
  }
};

}  // namespace

double ets_compactBlocksSsse3(const int16_t* wordsA, int32_t bitsA, int32_t blocksA, const float* dataA,
                              double sumA) {
  static const LaneTable table;
  const Lanes& lanes = table.forBits[bitsA - 2];
  const __m128i gatherLo = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes.gather[0]));
  const __m128i gatherHi = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes.gather[1]));
  const __m128i scaleLo = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes.scale[0]));
  const __m128i scaleHi = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes.scale[1]));
  const __m128i top = _mm_set1_epi16(static_cast<int16_t>(0xffff << (16 - bitsA)));
  const int32_t blockBytes = 2 * bitsA;
  // Blocks whose 16-byte load stays inside the whole blocks; the others
  // are copied out first.
  const int32_t direct = blocksA - (16 + blockBytes - 1) / blockBytes + 1;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(wordsA);
  return sumBlocks(blocksA, dataA, sumA, [&](int32_t bA) {
    const uint8_t* block = bytes + static_cast<ptrdiff_t>(bA) * blockBytes;
    __m128i packed;
    if (bA < direct) {
      packed = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
    } else {
      alignas(16) uint8_t copy[16] = {};
      for (int32_t i = 0; i < blockBytes; ++i) copy[i] = block[i];
      packed = _mm_load_si128(reinterpret_cast<const __m128i*>(copy));
    }
    const __m128i lo = _mm_and_si128(_mm_mullo_epi16(_mm_shuffle_epi8(packed, gatherLo), scaleLo), top);
    const __m128i hi = _mm_and_si128(_mm_mullo_epi16(_mm_shuffle_epi8(packed, gatherHi), scaleHi), top);
    return valuesOfWords(lo, hi);
  });
}
