// Loads, stores and row loops shared by the SSE2 and SSSE3 kernel files and
// included by those files only. Everything here has internal linkage (an
// anonymous namespace), so each file keeps its own copy compiled with its own
// instruction set and the linker can never hand an SSSE3 copy to SSE2 code.
#ifndef YUV_ROW_SIMD_INL_H_
#define YUV_ROW_SIMD_INL_H_

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace yuv {
namespace {

template <bool kAligned>
inline __m128i Load(const void* p) {
  if constexpr (kAligned) {
    return _mm_load_si128(static_cast<const __m128i*>(p));
  } else {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
  }
}

template <bool kAligned>
inline void Store(void* p, __m128i v) {
  if constexpr (kAligned) {
    _mm_store_si128(static_cast<__m128i*>(p), v);
  } else {
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
  }
}

inline __m128i Load8(const void* p) { return _mm_loadl_epi64(static_cast<const __m128i*>(p)); }
inline void Store8(void* p, __m128i v) { _mm_storel_epi64(static_cast<__m128i*>(p), v); }

inline __m128i Load4(const void* p) {
  int32_t v;
  __builtin_memcpy(&v, p, 4);
  return _mm_cvtsi32_si128(v);
}
inline void Store4(void* p, __m128i v) {
  const int32_t x = _mm_cvtsi128_si32(v);
  __builtin_memcpy(p, &x, 4);
}

inline __m128i Opaque() { return _mm_set1_epi32(static_cast<int>(0xFF000000u)); }

inline bool IsAligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }

// The blend row around a four-pixel blend: single pixels until dst is
// aligned, then four a step (aligned source loads when allowed and both
// sources are aligned), then single pixels; every pixel exactly once.
template <typename Blend4>
inline void BlendRows(const uint8_t* src0, const uint8_t* src1, uint8_t* dst, int width,
                      bool aligned_loads_allowed, Blend4 blend) {
  while (width > 0 && !IsAligned16(dst)) {
    Store4(dst, blend(Load4(src0), Load4(src1)));
    src0 += 4;
    src1 += 4;
    dst += 4;
    --width;
  }
  const bool aligned = aligned_loads_allowed && IsAligned16(src0) && IsAligned16(src1);
  for (; width >= 4; width -= 4) {
    const __m128i f = aligned ? Load<true>(src0) : Load<false>(src0);
    const __m128i b = aligned ? Load<true>(src1) : Load<false>(src1);
    Store<true>(dst, blend(f, b));
    src0 += 16;
    src1 += 16;
    dst += 16;
  }
  for (; width > 0; --width) {
    Store4(dst, blend(Load4(src0), Load4(src1)));
    src0 += 4;
    src1 += 4;
    dst += 4;
  }
}

// The row blend by a fraction: f = fraction / 2; copy for 0, nested rounded
// averages for 32, 64 and 96, and `weighted(row0, row1)` (built for f) for
// every other f; 16 bytes a step.
template <bool kAligned, typename MakeWeighted>
inline void InterpolateRows(uint8_t* dst, const uint8_t* src, ptrdiff_t stride, int width,
                            int fraction, MakeWeighted make_weighted) {
  const int f = fraction >> 1;
  const uint8_t* src1 = src + stride;
  auto rows = [&](auto op) {
    do {
      Store<kAligned>(dst, op(Load<kAligned>(src), src1));
      src += 16;
      src1 += 16;
      dst += 16;
      width -= 16;
    } while (width > 0);
  };
  if (f == 0) {
    rows([](__m128i a, const uint8_t*) { return a; });
  } else if (f == 32 || f == 64 || f == 96) {
    rows([f](__m128i a, const uint8_t* p1) {
      const __m128i b = Load<kAligned>(p1);
      const __m128i mean = _mm_avg_epu8(a, b);
      return f == 64 ? mean : _mm_avg_epu8(mean, f == 32 ? a : b);
    });
  } else {
    const auto weighted = make_weighted(f);
    rows([&weighted](__m128i a, const uint8_t* p1) { return weighted(a, Load<kAligned>(p1)); });
  }
}

}  // namespace
}  // namespace yuv

#endif  // YUV_ROW_SIMD_INL_H_
