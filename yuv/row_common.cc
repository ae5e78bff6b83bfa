#include "yuv/row.h"

#include <cstddef>
#include <cstring>

namespace yuv {

// The rows that step in pairs or fours test x + 1 < width (x + 3 < width):
// the form x < width - 1 overflowed for a count of INT_MIN, which like any
// count of 0 or less writes nothing.

namespace {

inline void Store16(uint8_t* dst, uint32_t word) {
  dst[0] = static_cast<uint8_t>(word);
  dst[1] = static_cast<uint8_t>(word >> 8);
}

// Two 16-bit pixels in one 32-bit little-endian store, first pixel low.
inline void Store16Pair(uint8_t* dst, uint32_t first, uint32_t second) {
  const uint32_t word = (first & 0xFFFF) | (second << 16);
  std::memcpy(dst, &word, 4);
}

// The YUV-to-RGB rule, inlined into every row; YuvPixel exports it.
inline void YuvToBgr(int y, int u, int v, uint8_t* b, uint8_t* g, uint8_t* r) {
  const int y1 = 74 * y - 1184;
  *b = Clamp255((y1 + 127 * u - 16256) >> 6);
  *g = Clamp255((y1 - 25 * u - 52 * v + 9856) >> 6);
  *r = Clamp255((y1 + 102 * v - 13056) >> 6);
}

inline int Widen5(int x) { return (x << 3) | (x >> 2); }
inline int Widen6(int x) { return (x << 2) | (x >> 4); }
inline int Widen4(int x) { return (x << 4) | x; }

struct Bgr {
  int b, g, r;
};

// Fields of the 16-bit formats widened to 8 bits.
inline Bgr Rgb565Fields(const uint8_t* s) {
  return {s[0] & 0x1F, (s[0] >> 5) | ((s[1] & 0x07) << 3), s[1] >> 3};
}
inline Bgr Argb1555Fields(const uint8_t* s) {
  return {s[0] & 0x1F, (s[0] >> 5) | ((s[1] & 0x03) << 3), (s[1] & 0x7C) >> 2};
}
inline Bgr Argb4444Fields(const uint8_t* s) {
  return {s[0] & 0x0F, s[0] >> 4, s[1] & 0x0F};
}

inline uint8_t RGBToY(int r, int g, int b) {
  return static_cast<uint8_t>((66 * r + 129 * g + 25 * b + 0x1080) >> 8);
}
inline uint8_t RGBToU(int r, int g, int b) {
  return static_cast<uint8_t>((112 * b - 74 * g - 38 * r + 0x8080) >> 8);
}
inline uint8_t RGBToV(int r, int g, int b) {
  return static_cast<uint8_t>((112 * r - 94 * g - 18 * b + 0x8080) >> 8);
}
inline uint8_t RGBToYJ(int r, int g, int b) {
  return static_cast<uint8_t>((38 * r + 75 * g + 15 * b + 64) >> 7);
}
inline uint8_t RGBToUJ(int r, int g, int b) {
  return static_cast<uint8_t>((127 * b - 84 * g - 43 * r + 0x8080) >> 8);
}
inline uint8_t RGBToVJ(int r, int g, int b) {
  return static_cast<uint8_t>((127 * r - 107 * g - 20 * b + 0x8080) >> 8);
}

// Byte positions of B, G, R in a pixel of `Bytes` bytes.
template <int Bytes, int B, int G, int R>
struct Layout {
  static constexpr int kBytes = Bytes, kB = B, kG = G, kR = R;
};
using ArgbLayout = Layout<4, 0, 1, 2>;
using BgraLayout = Layout<4, 3, 2, 1>;
using AbgrLayout = Layout<4, 2, 1, 0>;
using RgbaLayout = Layout<4, 1, 2, 3>;
using Rgb24Layout = Layout<3, 0, 1, 2>;
using RawLayout = Layout<3, 2, 1, 0>;

template <typename L>
void ToYRow(const uint8_t* src, uint8_t* dst_y, int width) {
  for (int x = 0; x < width; ++x) {
    dst_y[x] = RGBToY(src[L::kR], src[L::kG], src[L::kB]);
    src += L::kBytes;
  }
}

// Two-row chroma with truncated 2x2 averages.
template <typename L>
void ToUVRow(const uint8_t* src0, int src_stride, uint8_t* dst_u,
             uint8_t* dst_v, int width) {
  const uint8_t* src1 = src0 + src_stride;
  constexpr int n = L::kBytes;
  int x = 0;
  for (; x + 1 < width; x += 2) {
    const int b = (src0[L::kB] + src0[L::kB + n] + src1[L::kB] + src1[L::kB + n]) >> 2;
    const int g = (src0[L::kG] + src0[L::kG + n] + src1[L::kG] + src1[L::kG + n]) >> 2;
    const int r = (src0[L::kR] + src0[L::kR + n] + src1[L::kR] + src1[L::kR + n]) >> 2;
    *dst_u++ = RGBToU(r, g, b);
    *dst_v++ = RGBToV(r, g, b);
    src0 += 2 * n;
    src1 += 2 * n;
  }
  if (x < width) {
    const int b = (src0[L::kB] + src1[L::kB]) >> 1;
    const int g = (src0[L::kG] + src1[L::kG]) >> 1;
    const int r = (src0[L::kR] + src1[L::kR]) >> 1;
    *dst_u = RGBToU(r, g, b);
    *dst_v = RGBToV(r, g, b);
  }
}

// Luma of the 16-bit formats after widening.
template <Bgr (*Fields)(const uint8_t*), int (*WidenB)(int), int (*WidenG)(int),
          int (*WidenR)(int)>
void Packed16ToYRow(const uint8_t* src, uint8_t* dst_y, int width) {
  for (int x = 0; x < width; ++x) {
    const Bgr f = Fields(src);
    dst_y[x] = RGBToY(WidenR(f.r), WidenG(f.g), WidenB(f.b));
    src += 2;
  }
}

// Two-row chroma of the 16-bit formats: fields summed, then the sum widened.
// Sum4* widen a sum of four fields, Sum2* a sum of two (B and R share one).

template <Bgr (*Fields)(const uint8_t*), int (*Sum4B)(int), int (*Sum4G)(int),
          int (*Sum2B)(int), int (*Sum2G)(int)>
void Packed16ToUVRow(const uint8_t* src0, int src_stride, uint8_t* dst_u,
                     uint8_t* dst_v, int width) {
  const uint8_t* src1 = src0 + src_stride;
  int x = 0;
  for (; x + 1 < width; x += 2) {
    const Bgr a = Fields(src0), b = Fields(src0 + 2), c = Fields(src1),
              d = Fields(src1 + 2);
    const int bb = Sum4B(a.b + b.b + c.b + d.b);
    const int gg = Sum4G(a.g + b.g + c.g + d.g);
    const int rr = Sum4B(a.r + b.r + c.r + d.r);
    *dst_u++ = RGBToU(rr, gg, bb);
    *dst_v++ = RGBToV(rr, gg, bb);
    src0 += 4;
    src1 += 4;
  }
  if (x < width) {
    const Bgr a = Fields(src0), c = Fields(src1);
    const int bb = Sum2B(a.b + c.b);
    const int gg = Sum2G(a.g + c.g);
    const int rr = Sum2B(a.r + c.r);
    *dst_u = RGBToU(rr, gg, bb);
    *dst_v = RGBToV(rr, gg, bb);
  }
}

// Sums of 5-bit fields: four (0..124) and two (0..62).
int Sum4Of5(int s) { return ((s << 1) | (s >> 6)) & 0xFF; }
int Sum2Of5(int s) { return (s << 2) | (s >> 4); }
// Sums of 6-bit fields: four (0..252) kept, two (0..126).
int Sum4Of6(int s) { return s; }
int Sum2Of6(int s) { return (s << 1) | (s >> 6); }
// Sums of 4-bit fields: four (0..60), two (0..30).
int Sum4Of4(int s) { return ((s << 2) | (s >> 4)) & 0xFF; }
int Sum2Of4(int s) { return (s << 3) | (s >> 2); }

// Byte order of a 32-bit destination: positions of B, G, R, A.
template <int B, int G, int R, int A>
struct Out32 {
  static void Store(uint8_t* d, uint8_t b, uint8_t g, uint8_t r) {
    d[B] = b;
    d[G] = g;
    d[R] = r;
    d[A] = 255;
  }
  static constexpr int kBytes = 4;
};
using OutARGB = Out32<0, 1, 2, 3>;
using OutBGRA = Out32<3, 2, 1, 0>;
using OutABGR = Out32<2, 1, 0, 3>;
using OutRGBA = Out32<1, 2, 3, 0>;

template <int B, int G, int R>
struct Out24 {
  static void Store(uint8_t* d, uint8_t b, uint8_t g, uint8_t r) {
    d[B] = b;
    d[G] = g;
    d[R] = r;
  }
  static constexpr int kBytes = 3;
};
using OutRGB24 = Out24<0, 1, 2>;
using OutRAW = Out24<2, 1, 0>;

inline uint32_t Pack565(uint8_t b, uint8_t g, uint8_t r) {
  return (b >> 3) | ((g >> 2) << 5) | ((r >> 3) << 11);
}
inline uint32_t Pack1555(uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
  return (b >> 3) | ((g >> 3) << 5) | ((r >> 3) << 10) | ((a >> 7) << 15);
}
inline uint32_t Pack4444(uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
  return (b >> 4) | (g & 0xF0) | ((r >> 4) << 8) | ((a >> 4) << 12);
}

// 16-bit destinations are written a pair at a time (one 32-bit store), an odd
// last pixel as one 16-bit store.
template <uint32_t (*Pack)(uint8_t, uint8_t, uint8_t)>
struct Out16 {
  static constexpr int kBytes = 2;
  static void StorePair(uint8_t* d, const uint8_t* bgr0, const uint8_t* bgr1) {
    Store16Pair(d, Pack(bgr0[0], bgr0[1], bgr0[2]),
                Pack(bgr1[0], bgr1[1], bgr1[2]));
  }
  static void StoreOne(uint8_t* d, const uint8_t* bgr) {
    Store16(d, Pack(bgr[0], bgr[1], bgr[2]));
  }
};
uint32_t Pack1555Opaque(uint8_t b, uint8_t g, uint8_t r) {
  return Pack1555(b, g, r, 255);
}
uint32_t Pack4444Opaque(uint8_t b, uint8_t g, uint8_t r) {
  return Pack4444(b, g, r, 255);
}
using OutRGB565 = Out16<Pack565>;
using OutARGB1555 = Out16<Pack1555Opaque>;
using OutARGB4444 = Out16<Pack4444Opaque>;

// Chroma fetch for a pixel pair: the Y samples of pair k and its U and V.
// Each source layout supplies Y(i), U(k), V(k) for pixel i and chroma k.
struct PlanarI422 {
  const uint8_t *y, *u, *v;
  uint8_t Y(int i) const { return y[i]; }
  uint8_t U(int k) const { return u[k]; }
  uint8_t V(int k) const { return v[k]; }
};
struct SemiPlanar {
  const uint8_t *y, *uv;
  int u_off;  // 0 for NV12 (U first), 1 for NV21 (V first)
  uint8_t Y(int i) const { return y[i]; }
  uint8_t U(int k) const { return uv[2 * k + u_off]; }
  uint8_t V(int k) const { return uv[2 * k + 1 - u_off]; }
};
struct Packed422 {
  const uint8_t* s;
  int y_off;  // 0 for YUY2, 1 for UYVY
  int u_off;  // 1 for YUY2, 0 for UYVY
  // Groups indexed wide: 4 x k in int overflowed from 2^29 groups on.
  uint8_t Y(int i) const { return s[ptrdiff_t{4} * (i >> 1) + y_off + 2 * (i & 1)]; }
  uint8_t U(int k) const { return s[ptrdiff_t{4} * k + u_off]; }
  uint8_t V(int k) const { return s[ptrdiff_t{4} * k + u_off + 2]; }
};

// Rows that share one chroma sample between two pixels: pairs first, then an
// odd last pixel with chroma (width - 1) / 2.
template <typename Out, typename Src>
void Chroma2ToRow32Or24(const Src& src, uint8_t* dst, int width) {
  uint8_t b, g, r;
  int x = 0;
  for (; x + 1 < width; x += 2) {
    const int k = x >> 1;
    YuvToBgr(src.Y(x), src.U(k), src.V(k), &b, &g, &r);
    Out::Store(dst, b, g, r);
    YuvToBgr(src.Y(x + 1), src.U(k), src.V(k), &b, &g, &r);
    Out::Store(dst + Out::kBytes, b, g, r);
    dst += 2 * Out::kBytes;
  }
  if (x < width) {
    YuvToBgr(src.Y(x), src.U(x >> 1), src.V(x >> 1), &b, &g, &r);
    Out::Store(dst, b, g, r);
  }
}

template <typename Out, typename Src>
void Chroma2ToRow16(const Src& src, uint8_t* dst, int width) {
  uint8_t p0[3], p1[3];
  int x = 0;
  for (; x + 1 < width; x += 2) {
    const int k = x >> 1;
    YuvToBgr(src.Y(x), src.U(k), src.V(k), &p0[0], &p0[1], &p0[2]);
    YuvToBgr(src.Y(x + 1), src.U(k), src.V(k), &p1[0], &p1[1], &p1[2]);
    Out::StorePair(dst, p0, p1);
    dst += 4;
  }
  if (x < width) {
    YuvToBgr(src.Y(x), src.U(x >> 1), src.V(x >> 1), &p0[0], &p0[1], &p0[2]);
    Out::StoreOne(dst, p0);
  }
}

void Argb16Store(const uint8_t* src, uint8_t* dst, int width,
                 uint32_t (*pack)(const uint8_t*)) {
  int x = 0;
  for (; x + 1 < width; x += 2) {
    Store16Pair(dst, pack(src), pack(src + 4));
    src += 8;
    dst += 4;
  }
  if (x < width) Store16(dst, pack(src));
}

}  // namespace

// --- Packed pixel formats ---------------------------------------------------

void RGB24ToARGBRow(const uint8_t* src, uint8_t* dst, int width) {
  for (int x = 0; x < width; ++x) {
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
    dst[3] = 255;
    src += 3;
    dst += 4;
  }
}

void RAWToARGBRow(const uint8_t* src, uint8_t* dst, int width) {
  for (int x = 0; x < width; ++x) {
    dst[0] = src[2];
    dst[1] = src[1];
    dst[2] = src[0];
    dst[3] = 255;
    src += 3;
    dst += 4;
  }
}

void RGB565ToARGBRow(const uint8_t* src, uint8_t* dst, int width) {
  for (int x = 0; x < width; ++x) {
    const Bgr f = Rgb565Fields(src);
    dst[0] = static_cast<uint8_t>(Widen5(f.b));
    dst[1] = static_cast<uint8_t>(Widen6(f.g));
    dst[2] = static_cast<uint8_t>(Widen5(f.r));
    dst[3] = 255;
    src += 2;
    dst += 4;
  }
}

void ARGB1555ToARGBRow(const uint8_t* src, uint8_t* dst, int width) {
  for (int x = 0; x < width; ++x) {
    const Bgr f = Argb1555Fields(src);
    dst[0] = static_cast<uint8_t>(Widen5(f.b));
    dst[1] = static_cast<uint8_t>(Widen5(f.g));
    dst[2] = static_cast<uint8_t>(Widen5(f.r));
    dst[3] = (src[1] >> 7) ? 255 : 0;
    src += 2;
    dst += 4;
  }
}

void ARGB4444ToARGBRow(const uint8_t* src, uint8_t* dst, int width) {
  for (int x = 0; x < width; ++x) {
    const Bgr f = Argb4444Fields(src);
    dst[0] = static_cast<uint8_t>(Widen4(f.b));
    dst[1] = static_cast<uint8_t>(Widen4(f.g));
    dst[2] = static_cast<uint8_t>(Widen4(f.r));
    dst[3] = static_cast<uint8_t>(Widen4(src[1] >> 4));
    src += 2;
    dst += 4;
  }
}

void ARGBToRGB24Row(const uint8_t* src, uint8_t* dst, int width) {
  for (int x = 0; x < width; ++x) {
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
    src += 4;
    dst += 3;
  }
}

void ARGBToRAWRow(const uint8_t* src, uint8_t* dst, int width) {
  for (int x = 0; x < width; ++x) {
    // Blue read before red is written: in place, the first pixel's red went
    // into its blue byte first and came back as blue.
    const uint8_t b = src[0];
    dst[0] = src[2];
    dst[1] = src[1];
    dst[2] = b;
    src += 4;
    dst += 3;
  }
}

void ARGBToRGB565Row(const uint8_t* src, uint8_t* dst, int width) {
  Argb16Store(src, dst, width, [](const uint8_t* p) {
    return Pack565(p[0], p[1], p[2]);
  });
}

void ARGBToARGB1555Row(const uint8_t* src, uint8_t* dst, int width) {
  Argb16Store(src, dst, width, [](const uint8_t* p) {
    return Pack1555(p[0], p[1], p[2], p[3]);
  });
}

void ARGBToARGB4444Row(const uint8_t* src, uint8_t* dst, int width) {
  Argb16Store(src, dst, width, [](const uint8_t* p) {
    return Pack4444(p[0], p[1], p[2], p[3]);
  });
}

void I400ToARGBRow(const uint8_t* src_y, uint8_t* dst, int width) {
  for (int x = 0; x < width; ++x) {
    dst[0] = dst[1] = dst[2] = src_y[x];
    dst[3] = 255;
    dst += 4;
  }
}

void ARGBShuffleRow(const uint8_t* src, uint8_t* dst, const uint8_t* shuffler,
                    int width) {
  // The picks are masked to the pixel, as the vector one-pixel path masks
  // them: a mask byte of 4 or more (the wide kernels take 0 to 15, a byte of
  // the four-pixel block) read past the pixel, and at the row's end past the
  // source.
  const int i0 = shuffler[0] & 3, i1 = shuffler[1] & 3, i2 = shuffler[2] & 3,
            i3 = shuffler[3] & 3;
  for (int x = 0; x < width; ++x) {
    // Read all four bytes first so that the row also works in place.
    const uint8_t b0 = src[i0], b1 = src[i1], b2 = src[i2], b3 = src[i3];
    dst[0] = b0;
    dst[1] = b1;
    dst[2] = b2;
    dst[3] = b3;
    src += 4;
    dst += 4;
  }
}

void ARGBToBayerRow(const uint8_t* src, uint8_t* dst, uint32_t selector,
                    int width) {
  const int index0 = selector & 0xFF;
  const int index1 = (selector >> 8) & 0xFF;
  int x = 0;
  for (; x + 1 < width; x += 2) {
    dst[0] = src[index0];
    dst[1] = src[index1];
    src += 8;
    dst += 2;
  }
  if (x < width) dst[0] = src[index0];
}

void ARGBToBayerGGRow(const uint8_t* src, uint8_t* dst, uint32_t /*selector*/,
                      int width) {
  // Walked by pointer: the index 4 x x + 1 in int overflowed from pixel 2^29
  // on (here and in the alpha rows below).
  for (int x = 0; x < width; ++x, src += 4) dst[x] = src[1];
}

void ARGBCopyAlphaRow(const uint8_t* src, uint8_t* dst, int width) {
  for (int x = 0; x < width; ++x, src += 4, dst += 4) dst[3] = src[3];
}

void ARGBCopyYToAlphaRow(const uint8_t* src_y, uint8_t* dst, int width) {
  for (int x = 0; x < width; ++x, dst += 4) dst[3] = src_y[x];
}

// --- Luma and chroma ----------------------------------------------------------

void ARGBToYRow(const uint8_t* s, uint8_t* d, int w) { ToYRow<ArgbLayout>(s, d, w); }
void BGRAToYRow(const uint8_t* s, uint8_t* d, int w) { ToYRow<BgraLayout>(s, d, w); }
void ABGRToYRow(const uint8_t* s, uint8_t* d, int w) { ToYRow<AbgrLayout>(s, d, w); }
void RGBAToYRow(const uint8_t* s, uint8_t* d, int w) { ToYRow<RgbaLayout>(s, d, w); }
void RGB24ToYRow(const uint8_t* s, uint8_t* d, int w) { ToYRow<Rgb24Layout>(s, d, w); }
void RAWToYRow(const uint8_t* s, uint8_t* d, int w) { ToYRow<RawLayout>(s, d, w); }

void RGB565ToYRow(const uint8_t* s, uint8_t* d, int w) {
  Packed16ToYRow<Rgb565Fields, Widen5, Widen6, Widen5>(s, d, w);
}
void ARGB1555ToYRow(const uint8_t* s, uint8_t* d, int w) {
  Packed16ToYRow<Argb1555Fields, Widen5, Widen5, Widen5>(s, d, w);
}
void ARGB4444ToYRow(const uint8_t* s, uint8_t* d, int w) {
  Packed16ToYRow<Argb4444Fields, Widen4, Widen4, Widen4>(s, d, w);
}

void ARGBToYJRow(const uint8_t* src, uint8_t* dst_y, int width) {
  for (int x = 0; x < width; ++x) {
    dst_y[x] = RGBToYJ(src[2], src[1], src[0]);
    src += 4;
  }
}

void ARGBToUVRow(const uint8_t* s, int st, uint8_t* u, uint8_t* v, int w) {
  ToUVRow<ArgbLayout>(s, st, u, v, w);
}
void BGRAToUVRow(const uint8_t* s, int st, uint8_t* u, uint8_t* v, int w) {
  ToUVRow<BgraLayout>(s, st, u, v, w);
}
void ABGRToUVRow(const uint8_t* s, int st, uint8_t* u, uint8_t* v, int w) {
  ToUVRow<AbgrLayout>(s, st, u, v, w);
}
void RGBAToUVRow(const uint8_t* s, int st, uint8_t* u, uint8_t* v, int w) {
  ToUVRow<RgbaLayout>(s, st, u, v, w);
}
void RGB24ToUVRow(const uint8_t* s, int st, uint8_t* u, uint8_t* v, int w) {
  ToUVRow<Rgb24Layout>(s, st, u, v, w);
}
void RAWToUVRow(const uint8_t* s, int st, uint8_t* u, uint8_t* v, int w) {
  ToUVRow<RawLayout>(s, st, u, v, w);
}
void RGB565ToUVRow(const uint8_t* s, int st, uint8_t* u, uint8_t* v, int w) {
  Packed16ToUVRow<Rgb565Fields, Sum4Of5, Sum4Of6, Sum2Of5, Sum2Of6>(s, st, u, v, w);
}
void ARGB1555ToUVRow(const uint8_t* s, int st, uint8_t* u, uint8_t* v, int w) {
  Packed16ToUVRow<Argb1555Fields, Sum4Of5, Sum4Of5, Sum2Of5, Sum2Of5>(s, st, u, v, w);
}
void ARGB4444ToUVRow(const uint8_t* s, int st, uint8_t* u, uint8_t* v, int w) {
  Packed16ToUVRow<Argb4444Fields, Sum4Of4, Sum4Of4, Sum2Of4, Sum2Of4>(s, st, u, v, w);
}

void ARGBToUVJRow(const uint8_t* src0, int src_stride, uint8_t* dst_u,
                  uint8_t* dst_v, int width) {
  const uint8_t* src1 = src0 + src_stride;
  auto avg = [](int a, int b) { return (a + b + 1) >> 1; };
  int x = 0;
  for (; x + 1 < width; x += 2) {
    const int b = avg(avg(src0[0], src1[0]), avg(src0[4], src1[4]));
    const int g = avg(avg(src0[1], src1[1]), avg(src0[5], src1[5]));
    const int r = avg(avg(src0[2], src1[2]), avg(src0[6], src1[6]));
    *dst_u++ = RGBToUJ(r, g, b);
    *dst_v++ = RGBToVJ(r, g, b);
    src0 += 8;
    src1 += 8;
  }
  if (x < width) {
    const int b = avg(src0[0], src1[0]);
    const int g = avg(src0[1], src1[1]);
    const int r = avg(src0[2], src1[2]);
    *dst_u = RGBToUJ(r, g, b);
    *dst_v = RGBToVJ(r, g, b);
  }
}

void ARGBToUV444Row(const uint8_t* src, uint8_t* dst_u, uint8_t* dst_v,
                    int width) {
  for (int x = 0; x < width; ++x) {
    dst_u[x] = RGBToU(src[2], src[1], src[0]);
    dst_v[x] = RGBToV(src[2], src[1], src[0]);
    src += 4;
  }
}

void ARGBToUV422Row(const uint8_t* src, uint8_t* dst_u, uint8_t* dst_v,
                    int width) {
  int x = 0;
  for (; x + 1 < width; x += 2) {
    const int b = (src[0] + src[4]) >> 1;
    const int g = (src[1] + src[5]) >> 1;
    const int r = (src[2] + src[6]) >> 1;
    *dst_u++ = RGBToU(r, g, b);
    *dst_v++ = RGBToV(r, g, b);
    src += 8;
  }
  if (x < width) {
    *dst_u = RGBToU(src[2], src[1], src[0]);
    *dst_v = RGBToV(src[2], src[1], src[0]);
  }
}

void ARGBToUV411Row(const uint8_t* src, uint8_t* dst_u, uint8_t* dst_v,
                    int width) {
  int x = 0;
  for (; x + 3 < width; x += 4) {
    const int b = (src[0] + src[4] + src[8] + src[12]) >> 2;
    const int g = (src[1] + src[5] + src[9] + src[13]) >> 2;
    const int r = (src[2] + src[6] + src[10] + src[14]) >> 2;
    *dst_u++ = RGBToU(r, g, b);
    *dst_v++ = RGBToV(r, g, b);
    src += 16;
  }
  const int rest = width - x;
  if (rest == 3) {
    const int b = (src[0] + src[4] + src[8]) / 3;
    const int g = (src[1] + src[5] + src[9]) / 3;
    const int r = (src[2] + src[6] + src[10]) / 3;
    *dst_u = RGBToU(r, g, b);
    *dst_v = RGBToV(r, g, b);
  } else if (rest == 2) {
    const int b = (src[0] + src[4]) >> 1;
    const int g = (src[1] + src[5]) >> 1;
    const int r = (src[2] + src[6]) >> 1;
    *dst_u = RGBToU(r, g, b);
    *dst_v = RGBToV(r, g, b);
  } else if (rest == 1) {
    *dst_u = RGBToU(src[2], src[1], src[0]);
    *dst_v = RGBToV(src[2], src[1], src[0]);
  }
}

// --- YUV byte layouts -----------------------------------------------------------

// The pair row is twice the count: it is walked by pointer, since a
// coalesced image's count may exceed half the int range.
void SplitUVRow(const uint8_t* src_uv, uint8_t* dst_u, uint8_t* dst_v,
                int width) {
  for (int i = 0; i < width; ++i, src_uv += 2) {
    dst_u[i] = src_uv[0];
    dst_v[i] = src_uv[1];
  }
}

void MergeUVRow(const uint8_t* src_u, const uint8_t* src_v, uint8_t* dst_uv,
                int width) {
  for (int i = 0; i < width; ++i, dst_uv += 2) {
    dst_uv[0] = src_u[i];
    dst_uv[1] = src_v[i];
  }
}

namespace {

// Luma of packed 4:2:2: pairs, then the first luma byte of the last group.
void Packed422ToYRow(const uint8_t* src, uint8_t* dst_y, int width, int y_off) {
  int x = 0;
  for (; x + 1 < width; x += 2) {
    dst_y[x] = src[y_off];
    dst_y[x + 1] = src[y_off + 2];
    src += 4;
  }
  if (x < width) dst_y[x] = src[y_off];
}

void Packed422ToUV422Row(const uint8_t* src, uint8_t* dst_u, uint8_t* dst_v,
                         int width, int u_off) {
  if (width <= 0) return;
  const int groups = (width - 1) / 2 + 1;
  for (int k = 0; k < groups; ++k) {
    dst_u[k] = src[ptrdiff_t{4} * k + u_off];  // 2^29 groups overflowed int
    dst_v[k] = src[ptrdiff_t{4} * k + u_off + 2];
  }
}

void Packed422ToUVRow(const uint8_t* src, int src_stride, uint8_t* dst_u,
                      uint8_t* dst_v, int width, int u_off) {
  if (width <= 0) return;
  const uint8_t* next = src + src_stride;
  const int groups = (width - 1) / 2 + 1;
  for (int k = 0; k < groups; ++k) {
    const ptrdiff_t i = ptrdiff_t{4} * k + u_off;  // 2^29 groups overflowed int
    dst_u[k] = static_cast<uint8_t>((src[i] + next[i] + 1) >> 1);
    dst_v[k] = static_cast<uint8_t>((src[i + 2] + next[i + 2] + 1) >> 1);
  }
}

// Planar 4:2:2 to a packed group; y_pos and c_pos are the offsets of the
// first luma and the U byte within a group (V follows U by two).
void I422ToPacked422Row(const uint8_t* src_y, const uint8_t* src_u,
                        const uint8_t* src_v, uint8_t* dst, int width,
                        int y_pos, int u_pos) {
  int x = 0;
  for (; x + 1 < width; x += 2) {
    dst[y_pos] = src_y[x];
    dst[y_pos + 2] = src_y[x + 1];
    dst[u_pos] = src_u[x >> 1];
    dst[u_pos + 2] = src_v[x >> 1];
    dst += 4;
  }
  if (x < width) {
    dst[y_pos] = src_y[x];
    dst[y_pos + 2] = src_y[x];
    dst[u_pos] = src_u[x >> 1];
    dst[u_pos + 2] = src_v[x >> 1];
  }
}

}  // namespace

void YUY2ToYRow(const uint8_t* s, uint8_t* d, int w) { Packed422ToYRow(s, d, w, 0); }
void UYVYToYRow(const uint8_t* s, uint8_t* d, int w) { Packed422ToYRow(s, d, w, 1); }

void YUY2ToUV422Row(const uint8_t* s, uint8_t* u, uint8_t* v, int w) {
  Packed422ToUV422Row(s, u, v, w, 1);
}
void UYVYToUV422Row(const uint8_t* s, uint8_t* u, uint8_t* v, int w) {
  Packed422ToUV422Row(s, u, v, w, 0);
}
void YUY2ToUVRow(const uint8_t* s, int st, uint8_t* u, uint8_t* v, int w) {
  Packed422ToUVRow(s, st, u, v, w, 1);
}
void UYVYToUVRow(const uint8_t* s, int st, uint8_t* u, uint8_t* v, int w) {
  Packed422ToUVRow(s, st, u, v, w, 0);
}

void I422ToYUY2Row(const uint8_t* y, const uint8_t* u, const uint8_t* v,
                   uint8_t* d, int w) {
  I422ToPacked422Row(y, u, v, d, w, 0, 1);
}
void I422ToUYVYRow(const uint8_t* y, const uint8_t* u, const uint8_t* v,
                   uint8_t* d, int w) {
  I422ToPacked422Row(y, u, v, d, w, 1, 0);
}

void HalfRow(const uint8_t* src, int src_stride, uint8_t* dst, int width) {
  // The second row as a pointer, as the two-row chroma rows take it: the
  // index i + src_stride overflowed int for a stride near INT_MAX.
  const uint8_t* next = src + src_stride;
  for (int i = 0; i < width; ++i)
    dst[i] = static_cast<uint8_t>((src[i] + next[i] + 1) >> 1);
}

// --- YUV to packed pixels ----------------------------------------------------------

void YuvPixel(uint8_t y, uint8_t u, uint8_t v, uint8_t* b, uint8_t* g,
              uint8_t* r) {
  YuvToBgr(y, u, v, b, g, r);
}

void I444ToARGBRow(const uint8_t* src_y, const uint8_t* src_u,
                   const uint8_t* src_v, uint8_t* dst, int width) {
  uint8_t b, g, r;
  for (int x = 0; x < width; ++x) {
    YuvToBgr(src_y[x], src_u[x], src_v[x], &b, &g, &r);
    OutARGB::Store(dst, b, g, r);
    dst += 4;
  }
}

#define YUV_I422_ROW(Name, Out)                                           \
  void Name(const uint8_t* src_y, const uint8_t* src_u,                   \
            const uint8_t* src_v, uint8_t* dst, int width) {              \
    Chroma2ToRow32Or24<Out>(PlanarI422{src_y, src_u, src_v}, dst, width); \
  }
YUV_I422_ROW(I422ToARGBRow, OutARGB)
YUV_I422_ROW(I422ToBGRARow, OutBGRA)
YUV_I422_ROW(I422ToABGRRow, OutABGR)
YUV_I422_ROW(I422ToRGBARow, OutRGBA)
YUV_I422_ROW(I422ToRGB24Row, OutRGB24)
YUV_I422_ROW(I422ToRAWRow, OutRAW)
#undef YUV_I422_ROW

void I422ToRGB565Row(const uint8_t* y, const uint8_t* u, const uint8_t* v,
                     uint8_t* dst, int width) {
  Chroma2ToRow16<OutRGB565>(PlanarI422{y, u, v}, dst, width);
}
void I422ToARGB1555Row(const uint8_t* y, const uint8_t* u, const uint8_t* v,
                       uint8_t* dst, int width) {
  Chroma2ToRow16<OutARGB1555>(PlanarI422{y, u, v}, dst, width);
}
void I422ToARGB4444Row(const uint8_t* y, const uint8_t* u, const uint8_t* v,
                       uint8_t* dst, int width) {
  Chroma2ToRow16<OutARGB4444>(PlanarI422{y, u, v}, dst, width);
}

void I411ToARGBRow(const uint8_t* src_y, const uint8_t* src_u,
                   const uint8_t* src_v, uint8_t* dst, int width) {
  uint8_t b, g, r;
  for (int x = 0; x < width; ++x) {
    // Groups of four share one chroma sample; the one to three pixels after
    // the last whole group share the next one.
    YuvToBgr(src_y[x], src_u[x >> 2], src_v[x >> 2], &b, &g, &r);
    OutARGB::Store(dst, b, g, r);
    dst += 4;
  }
}

void NV12ToARGBRow(const uint8_t* y, const uint8_t* uv, uint8_t* dst, int w) {
  Chroma2ToRow32Or24<OutARGB>(SemiPlanar{y, uv, 0}, dst, w);
}
void NV21ToARGBRow(const uint8_t* y, const uint8_t* vu, uint8_t* dst, int w) {
  Chroma2ToRow32Or24<OutARGB>(SemiPlanar{y, vu, 1}, dst, w);
}
void NV12ToRGB565Row(const uint8_t* y, const uint8_t* uv, uint8_t* dst, int w) {
  Chroma2ToRow16<OutRGB565>(SemiPlanar{y, uv, 0}, dst, w);
}
void NV21ToRGB565Row(const uint8_t* y, const uint8_t* vu, uint8_t* dst, int w) {
  Chroma2ToRow16<OutRGB565>(SemiPlanar{y, vu, 1}, dst, w);
}
void YUY2ToARGBRow(const uint8_t* src, uint8_t* dst, int w) {
  Chroma2ToRow32Or24<OutARGB>(Packed422{src, 0, 1}, dst, w);
}
void UYVYToARGBRow(const uint8_t* src, uint8_t* dst, int w) {
  Chroma2ToRow32Or24<OutARGB>(Packed422{src, 1, 0}, dst, w);
}

void YToARGBRow(const uint8_t* src_y, uint8_t* dst, int width) {
  for (int x = 0; x < width; ++x) {
    const uint8_t gray = Clamp255((74 * src_y[x] - 1184) >> 6);
    dst[0] = dst[1] = dst[2] = gray;
    dst[3] = 255;
    dst += 4;
  }
}

// --- Byte rows ---------------------------------------------------------------

void CopyRow(const uint8_t* src, uint8_t* dst, int count) {
  if (count > 0) std::memcpy(dst, src, static_cast<size_t>(count));
}

void SetRow(uint8_t* dst, uint32_t v32, int count) {
  if (count > 0) std::memset(dst, static_cast<uint8_t>(v32), static_cast<size_t>(count));
}

void InterpolateRow(uint8_t* dst, const uint8_t* src, ptrdiff_t src_stride,
                    int width, int fraction) {
  if (width <= 0) return;
  if (fraction == 0) {
    std::memcpy(dst, src, static_cast<size_t>(width));
    return;
  }
  const uint8_t* src1 = src + src_stride;
  if (fraction == 128) {
    for (int i = 0; i < width; ++i)
      dst[i] = static_cast<uint8_t>((src[i] + src1[i] + 1) >> 1);
    return;
  }
  // Formed wide: a fraction near the ends of an int (past the 0..256 the
  // callers keep to) overflowed the products in int; inside it the bytes are
  // the same.
  const int64_t f1 = fraction, f0 = 256 - f1;
  for (int i = 0; i < width; ++i)
    dst[i] = static_cast<uint8_t>((src[i] * f0 + src1[i] * f1) >> 8);
}

}  // namespace yuv
