#include "Kernel/common/src/LearnedFeature/intimages.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/intimage.h"
#include "Kernel/common/src/LearnedFeature/rowstage.h"

void vlf_integralRow(const uint8* rowA, int32 widthA, const uint32* sumAboveA, const uint32* sqrAboveA, uint32* sumA,
                     uint32* sqrA) {
#if defined(__x86_64__) || defined(__i386__)
  if (vlf_internal::rowStageHasAvx2()) {
    vlf_integralRowAvx2(rowA, widthA, sumAboveA, sqrAboveA, sumA, sqrA);
    return;
  }
#endif
  vlf_integralRowPortable(rowA, widthA, sumAboveA, sqrAboveA, sumA, sqrA);
}

void vlf_integralRowPortable(const uint8* rowA, int32 widthA, const uint32* sumAboveA, const uint32* sqrAboveA, uint32* sumA,
                     uint32* sqrA) {
  sumA[0] = 0;
  sqrA[0] = 0;
  uint32 s = 0;
  uint32 q = 0;
  int32 x = 0;
#if defined(__SSE2__)
  // Eight pixels a step: running sums within each four by two shifted
  // adds, carried over from the previous four; every sum wraps alike.
  const __m128i zero = _mm_setzero_si128();
  __m128i sCarry = zero, qCarry = zero;
  auto prefix = [](__m128i vA) {
    vA = _mm_add_epi32(vA, _mm_slli_si128(vA, 4));
    return _mm_add_epi32(vA, _mm_slli_si128(vA, 8));
  };
  for (; x + 8 <= widthA; x += 8) {
    const __m128i p = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(rowA + x)), zero);
    // 255^2 fits 16 unsigned bits.
    const __m128i p2 = _mm_mullo_epi16(p, p);
    const __m128i sLo = _mm_add_epi32(prefix(_mm_unpacklo_epi16(p, zero)), sCarry);
    const __m128i sHi = _mm_add_epi32(prefix(_mm_unpackhi_epi16(p, zero)), _mm_shuffle_epi32(sLo, 0xff));
    const __m128i qLo = _mm_add_epi32(prefix(_mm_unpacklo_epi16(p2, zero)), qCarry);
    const __m128i qHi = _mm_add_epi32(prefix(_mm_unpackhi_epi16(p2, zero)), _mm_shuffle_epi32(qLo, 0xff));
    sCarry = _mm_shuffle_epi32(sHi, 0xff);
    qCarry = _mm_shuffle_epi32(qHi, 0xff);
    auto put = [&](uint32* outA, const uint32* aboveA, __m128i lowA, __m128i highA) {
      const __m128i* above = reinterpret_cast<const __m128i*>(aboveA + x + 1);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(outA + x + 1), _mm_add_epi32(lowA, _mm_loadu_si128(above)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(outA + x + 5), _mm_add_epi32(highA, _mm_loadu_si128(above + 1)));
    };
    put(sumA, sumAboveA, sLo, sHi);
    put(sqrA, sqrAboveA, qLo, qHi);
  }
  s = static_cast<uint32>(_mm_cvtsi128_si32(sCarry));
  q = static_cast<uint32>(_mm_cvtsi128_si32(qCarry));
#endif
  vlf_integralRowTail(rowA, x, widthA, s, q, sumAboveA, sqrAboveA, sumA, sqrA);
}

void vlf_splitRow(const uint32* rowA, int32 pitchA, uint32* outA) {
  const int32 pairs = pitchA / 2;
  uint32* even = outA;
  uint32* odd = outA + (pitchA + 1) / 2;
  int32 k = 0;
#if defined(__SSE2__)
  // Four pairs a step: the even and the odd lanes of two loads.
  for (; k + 4 <= pairs; k += 4) {
    const __m128 a = _mm_loadu_ps(reinterpret_cast<const float*>(rowA + 2 * k));
    const __m128 b = _mm_loadu_ps(reinterpret_cast<const float*>(rowA + 2 * k + 4));
    _mm_storeu_ps(reinterpret_cast<float*>(even + k), _mm_shuffle_ps(a, b, 0x88));
    _mm_storeu_ps(reinterpret_cast<float*>(odd + k), _mm_shuffle_ps(a, b, 0xdd));
  }
#endif
  for (; k < pairs; ++k) {
    even[k] = rowA[2 * k];
    odd[k] = rowA[2 * k + 1];
  }
  if ((pitchA & 1) != 0) even[pairs] = rowA[pitchA - 1];
}

void vlf_fillIntImages(const uint8* pixelsA, int32 strideA, int32 widthA, int32 heightA, int32* sumA,
                       int32* sqrSumA) {
  const int64 pitch = static_cast<int64>(widthA) + 1;
  // The tables are filled as uint32 so that the sums wrap instead of
  // overflowing; int32 and uint32 share their representation.
  uint32* sum = reinterpret_cast<uint32*>(sumA);
  uint32* sqr = reinterpret_cast<uint32*>(sqrSumA);
  std::memset(sum, 0, static_cast<size_t>(pitch) * sizeof(uint32));
  std::memset(sqr, 0, static_cast<size_t>(pitch) * sizeof(uint32));
  for (int32 y = 0; y < heightA; ++y) {
    // An image without columns may come without pixels: no row is formed.
    const uint8* row = widthA > 0 ? pixelsA + static_cast<int64>(y) * strideA : nullptr;
    vlf_integralRow(row, widthA, sum + static_cast<int64>(y) * pitch, sqr + static_cast<int64>(y) * pitch,
                    sum + static_cast<int64>(y + 1) * pitch, sqr + static_cast<int64>(y + 1) * pitch);
  }
}

void vlf_createIntImages(const eim_ByteImage& imageA, eim_IntImage& sumImageA, eim_IntImage& sqrSumImageA) {
  const int32 w = imageA.width();
  const int32 h = imageA.height();
  // One table given for both: the sums and the squared sums were written
  // over each other into a table of neither, reported as done.
  if (&sumImageA == &sqrSumImageA) {
    throw ert_Error("%s:\nthe sum and squared-sum tables are the same object",
                    "void vlf_createIntImages( const eim_ByteImage& imageA, eim_IntImage& sumImageA, eim_IntImage& "
                    "sqrSumImageA )");
  }
  // An image of 2^31 - 1 columns or rows (one without pixels) asks for a
  // table side one past int32, which w + 1 would wrap.
  if (w == INT32_MAX || h == INT32_MAX) {
    throw ert_Error("%s:\nintegral tables of %lli x %lli entries do not fit",
                    "void vlf_createIntImages( const eim_ByteImage& imageA, eim_IntImage& sumImageA, eim_IntImage& "
                    "sqrSumImageA )",
                    static_cast<long long>(w) + 1, static_cast<long long>(h) + 1);
  }
  sumImageA.size(w + 1, h + 1);
  sqrSumImageA.size(w + 1, h + 1);
  // Two tables over one block (one a view of the other's) once sized: the
  // sums were written over each other as for one object.
  const eim_PixelStore<int32>& sums = sumImageA;
  const eim_PixelStore<int32>& sqrSums = sqrSumImageA;
  if (sums.holdsPartOf(sqrSums) || sqrSums.holdsPartOf(sums)) {
    throw ert_Error("%s:\nthe sum and squared-sum tables are the same object",
                    "void vlf_createIntImages( const eim_ByteImage& imageA, eim_IntImage& sumImageA, eim_IntImage& "
                    "sqrSumImageA )");
  }
  vlf_fillIntImages(imageA.data, w, w, h, sumImageA.data, sqrSumImageA.data);
}
