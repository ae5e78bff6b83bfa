// Any-width wrappers: run a vector row kernel (whole steps only) over the
// largest leading part of a row that is a whole number of steps, and the
// portable row of the same operation over the rest. Each named wrapper
// (XxxRow_Any_SSE2 / _Any_SSSE3) is one instantiation of a template below, so
// it has exactly the portable row's arguments and can share a function
// pointer with it. Preconditions (not checked): width >= the step (>= 16 for
// the overlapping luma form) and the vector kernel's alignment needs hold for
// the pointers as passed. Reentrant; no scratch.
#ifndef YUV_ROW_ANY_H_
#define YUV_ROW_ANY_H_

#include <cstddef>
#include <cstdint>

namespace yuv {

// Pixels advanced by `n` leading pixels of a plane. Bytes per pixel are
// given as a fraction kNum / kDen so that subsampled chroma (n / 2, n / 4)
// uses the same form.
template <int kNum, int kDen = 1>
inline constexpr ptrdiff_t Advance(int n) {
  return static_cast<ptrdiff_t>(n) * kNum / kDen;
}

// One source, one destination: (src, dst, width).
template <auto Vector, auto Portable, int kStep, int kSrcBpp, int kDstBpp>
void AnyRow11(const uint8_t* src, uint8_t* dst, int width) {
  const int n = width & ~(kStep - 1);
  Vector(src, dst, n);
  Portable(src + Advance<kSrcBpp>(n), dst + Advance<kDstBpp>(n), width & (kStep - 1));
}

// One source, one destination and a parameter before the count (shuffler,
// Bayer selector), passed unchanged.
template <auto Vector, auto Portable, int kStep, int kSrcBpp, int kDstBpp,
          typename Param>
void AnyRow11P(const uint8_t* src, uint8_t* dst, Param param, int width) {
  const int n = width & ~(kStep - 1);
  Vector(src, dst, param, n);
  Portable(src + Advance<kSrcBpp>(n), dst + Advance<kDstBpp>(n), param,
           width & (kStep - 1));
}

// Two sources, one destination: (src0, src1, dst, width). The second
// source's bytes per pixel are kSrc1Num / kSrc1Den (U,V pairs of NV12 take
// one byte per pixel, like a full plane).
template <auto Vector, auto Portable, int kStep, int kSrc0Bpp, int kSrc1Num,
          int kSrc1Den, int kDstBpp>
void AnyRow21(const uint8_t* src0, const uint8_t* src1, uint8_t* dst,
              int width) {
  const int n = width & ~(kStep - 1);
  Vector(src0, src1, dst, n);
  Portable(src0 + Advance<kSrc0Bpp>(n), src1 + Advance<kSrc1Num, kSrc1Den>(n),
           dst + Advance<kDstBpp>(n), width & (kStep - 1));
}

// Y, U, V sources, one destination: (y, u, v, dst, width); chroma takes
// n / kChromaDen bytes (1 for I444, 2 for I422, 4 for I411).
template <auto Vector, auto Portable, int kStep, int kChromaDen, int kDstBpp>
void AnyRow31(const uint8_t* src_y, const uint8_t* src_u, const uint8_t* src_v,
              uint8_t* dst, int width) {
  const int n = width & ~(kStep - 1);
  Vector(src_y, src_u, src_v, dst, n);
  Portable(src_y + n, src_u + Advance<1, kChromaDen>(n),
           src_v + Advance<1, kChromaDen>(n), dst + Advance<kDstBpp>(n),
           width & (kStep - 1));
}

// One source, U and V destinations: (src, u, v, width); U and V advance by
// n / kUVDen.
template <auto Vector, auto Portable, int kStep, int kSrcBpp, int kUVDen>
void AnyRow12(const uint8_t* src, uint8_t* dst_u, uint8_t* dst_v, int width) {
  const int n = width & ~(kStep - 1);
  Vector(src, dst_u, dst_v, n);
  Portable(src + Advance<kSrcBpp>(n), dst_u + Advance<1, kUVDen>(n),
           dst_v + Advance<1, kUVDen>(n), width & (kStep - 1));
}

// Two-row chroma: (src, src_stride, u, v, width); the stride is unchanged.
template <auto Vector, auto Portable, int kStep, int kSrcBpp>
void AnyRowUV(const uint8_t* src, int src_stride, uint8_t* dst_u,
              uint8_t* dst_v, int width) {
  const int n = width & ~(kStep - 1);
  Vector(src, src_stride, dst_u, dst_v, n);
  Portable(src + Advance<kSrcBpp>(n), src_stride, dst_u + n / 2, dst_v + n / 2,
           width & (kStep - 1));
}

// Vertical interpolation: (dst, src, src_stride, width in bytes, fraction).
template <auto Vector, auto Portable, int kStep>
void AnyInterpolateRow(uint8_t* dst, const uint8_t* src, ptrdiff_t src_stride,
                       int width, int fraction) {
  const int n = width & ~(kStep - 1);
  Vector(dst, src, src_stride, n, fraction);
  Portable(dst + n, src + n, src_stride, width & (kStep - 1), fraction);
}

// Overlapping luma form (width >= 16): the kernel converts the first
// width - 16 pixels rounded up to whole steps (it always performs at least
// one step, and never reaches the last pixel), then exactly the last 16.
// Every byte is the vector kernel's; no portable row takes part.
template <auto Vector, int kSrcBpp>
void AnyLumaRow(const uint8_t* src, uint8_t* dst_y, int width) {
  Vector(src, dst_y, width - 16);
  Vector(src + Advance<kSrcBpp>(width - 16), dst_y + (width - 16), 16);
}

}  // namespace yuv

#endif  // YUV_ROW_ANY_H_
