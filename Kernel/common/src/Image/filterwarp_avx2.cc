// The gray bilinear warp eight destination pixels at a time (compiled with
// -mavx2 alone, run only where the processor has AVX2). Every product and
// sum of the portable form fits 32 bits here: a sample's position is below
// 32768 x 65536, a row's term below 256 x 65536 and a column's below
// 4096 x 65536, so the integer results are the portable form's.
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "Kernel/common/src/Image/filterwarp_internal.h"

namespace eim_internal {

bool bilinearInsideGrayAvx2(const uint8* srcA, int32 widthA, int32 heightA, int64 strideA, const WarpStep& stepA,
                            int32 wA, int32 hA, uint8* dstA) {
  // 32-bit positions and offsets; a stride of at least two keeps the word
  // read below a sample's lower row (ending at its right neighbour) inside
  // the source.
  if (widthA > 32767 || heightA > 32767 || strideA > 32767 || strideA < 2) return false;
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i one = _mm256_set1_epi32(65536);
  const __m256i low16 = _mm256_set1_epi32(0xFFFF);
  const __m256i low8 = _mm256_set1_epi32(0xFF);
  const __m256i half12 = _mm256_set1_epi32(2048);
  const __m256i half20 = _mm256_set1_epi32(524288);
  const __m256i stride = _mm256_set1_epi32(static_cast<int32>(strideA));
  const __m256i strideLess2 = _mm256_set1_epi32(static_cast<int32>(strideA) - 2);
  // Eight pixels of the row at out whose first sample is at (sx0, sy0),
  // from column i on.
  auto eight = [&](int64 sx0, int64 sy0, int32 i, uint8* out) {
    // Every position of the eight is inside the source, so below 2^31.
    const int64 sx = sx0 + static_cast<int64>(i) * stepA.a;
    const int64 sy = sy0 + static_cast<int64>(i) * stepA.c;
    const __m256i x = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32>(sx)),
                                       _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int32>(stepA.a))));
    const __m256i y = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32>(sy)),
                                       _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int32>(stepA.c))));
    const __m256i fx = _mm256_and_si256(x, low16);
    const __m256i fy = _mm256_and_si256(y, low16);
    const __m256i at =
        _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(y, 16), stride), _mm256_srai_epi32(x, 16));
    // The upper row's pair from the word at the sample, the lower row's
    // from the word ending at its right neighbour.
    const __m256i upper = _mm256_i32gather_epi32(reinterpret_cast<const int*>(srcA), at, 1);
    const __m256i lower = _mm256_i32gather_epi32(reinterpret_cast<const int*>(srcA),
                                                 _mm256_add_epi32(at, strideLess2), 1);
    const __m256i p0 = _mm256_and_si256(upper, low8);
    const __m256i p1 = _mm256_and_si256(_mm256_srli_epi32(upper, 8), low8);
    const __m256i q0 = _mm256_and_si256(_mm256_srli_epi32(lower, 16), low8);
    const __m256i q1 = _mm256_srli_epi32(lower, 24);
    const __m256i gx = _mm256_sub_epi32(one, fx);
    const __m256i top = _mm256_srli_epi32(
        _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(p0, gx), _mm256_mullo_epi32(p1, fx)), half12), 12);
    const __m256i bottom = _mm256_srli_epi32(
        _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(q0, gx), _mm256_mullo_epi32(q1, fx)), half12), 12);
    const __m256i value = _mm256_srli_epi32(
        _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(top, _mm256_sub_epi32(one, fy)),
                                          _mm256_mullo_epi32(bottom, fy)),
                         half20),
        20);
    // Values are at most 255: packed to bytes, the low four of each half.
    const __m256i words = _mm256_packus_epi32(value, value);
    const __m256i bytes = _mm256_packus_epi16(words, words);
    const int32 lo = _mm256_extract_epi32(bytes, 0), hi = _mm256_extract_epi32(bytes, 4);
    std::memcpy(out + i, &lo, 4);
    std::memcpy(out + i + 4, &hi, 4);
  };
  const int32 full = wA - wA % 8;
  for (int32 j = 0; j < hA; ++j) {
    const int64 sx0 = stepA.e + static_cast<int64>(j) * stepA.b;
    const int64 sy0 = stepA.f + static_cast<int64>(j) * stepA.d;
    uint8* out = dstA + static_cast<int64>(j) * wA;
    for (int32 i = 0; i < full; i += 8) eight(sx0, sy0, i, out);
    // The last eight once more where a row has more than eight but not a
    // multiple: each pixel's value is its own sample's.
    if (full < wA && wA > 8) eight(sx0, sy0, wA - 8, out);
  }
  // Rows of fewer than eight columns.
  if (wA < 8) bilinearInsideGray(srcA, strideA, stepA, 0, wA, hA, dstA);
  return true;
}

int32 halveGrayRowAvx2(const uint8* r0A, const uint8* r1A, int32 hwA, uint8* oA) {
  // Pair sums in 16 bits (at most 510 a row), both rows, plus 2, over 4.
  const __m256i ones = _mm256_set1_epi8(1);
  const __m256i two = _mm256_set1_epi16(2);
  auto group = [&](int32 xA) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r0A + 2 * xA));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r1A + 2 * xA));
    const __m256i sum =
        _mm256_add_epi16(_mm256_add_epi16(_mm256_maddubs_epi16(a, ones), _mm256_maddubs_epi16(b, ones)), two);
    const __m256i means = _mm256_srli_epi16(sum, 2);
    // Bytes 0-7 and 16-23 of the packed pair hold the sixteen means.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(means, means), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(oA + xA), _mm256_castsi256_si128(packed));
  };
  int32 x = 0;
  for (; x + 16 <= hwA; x += 16) group(x);
  if (x < hwA && hwA >= 16) {
    // The last sixteen means once more (those already written get the same
    // values), unless this call has written over the source bytes they read
    // (a row halved onto itself).
    const int32 last = hwA - 16;
    const uintptr_t written = reinterpret_cast<uintptr_t>(oA), writtenEnd = written + static_cast<uintptr_t>(x);
    auto untouched = [&](const uint8* rowA) {
      const uintptr_t read = reinterpret_cast<uintptr_t>(rowA + 2 * last);
      return read + 32 <= written || read >= writtenEnd;
    };
    if (untouched(r0A) && untouched(r1A)) {
      group(last);
      x = hwA;
    }
  }
  return x;
}

}  // namespace eim_internal
