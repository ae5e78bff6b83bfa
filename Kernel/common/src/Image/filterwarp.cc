#include "Kernel/common/src/Image/filterwarp.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Image/filterwarp_internal.h"

namespace {

// The inverse transform in 16.16: each value ( value × 65536 + 0.5 ) in
// single precision, truncated (saturating: a near-singular transform
// cannot wrap). Positions are int64, so transforms that send the
// destination far outside the source clamp at the border instead of
// wrapping; inside the source the values are those of 32-bit arithmetic.
struct Fixed {
  int64 a, b, c, d, e, f;
  int64 sx(int64 iA, int64 jA) const { return e + iA * a + jA * b; }
  int64 sy(int64 iA, int64 jA) const { return f + iA * c + jA * d; }
};

int64 toFixed(float valueA) { return ebs_truncToInt32(valueA * 65536.0f + 0.5f); }

// A working source: pixels of C bytes, rows stride pixels apart.
struct Source {
  const uint8* data;
  int32 width, height;
  int64 stride;
};

uint8* reserve(ebs_ByteArr& bufferA, int64 bytesA, int32) {
  bufferA.size(static_cast<int32>(bytesA));
  return bufferA.data;
}
uint8* reserve(ebs_RGBByteArr& bufferA, int64 bytesA, int32 channelsA) {
  bufferA.size(static_cast<int32>(bytesA / channelsA));
  return reinterpret_cast<uint8*>(bufferA.data);
}

// Rounded 2 x 2 means of a w x h region into packed rows of w >> 1 pixels
// (a last odd row or column dropped); dstA may be srcA itself, the writes
// never overtaking the reads.
template <int32 C>
void halveRegion(const uint8* srcA, int64 strideA, int32 wA, int32 hA, uint8* dstA) {
  const int32 hw = wA >> 1, hh = hA >> 1;
  const bool lanes = C == 1 && eim_internal::warpHasAvx2();
  for (int32 y = 0; y < hh; ++y) {
    const uint8* r0 = srcA + 2 * y * strideA * C;
    const uint8* r1 = r0 + strideA * C;
    uint8* o = dstA + static_cast<int64>(y) * hw * C;
    // Gray rows sixteen means at a time first (each row read before its
    // means are written).
    const int32 first = lanes ? eim_internal::halveGrayRowAvx2(r0, r1, hw, o) : 0;
    eim_internal::halveRow<C>(r0, r1, first, hw, o);
  }
}

// Both axes interpolated: rows first to 12 fraction bits, then the column.
template <int32 C>
inline uint8 bothAxes(const uint8* pA, const uint8* qA, int32 fxA, int32 fyA) {
  int32 top = (pA[0] * (65536 - fxA) + pA[C] * fxA + 2048) >> 12;
  int32 bottom = (qA[0] * (65536 - fxA) + qA[C] * fxA + 2048) >> 12;
  return static_cast<uint8>((top * (65536 - fyA) + bottom * fyA + 524288) >> 20);
}

template <int32 C>
inline void bilinearPixel(const Source& sA, int64 sxA, int64 syA, uint8* outA) {
  const int64 ix = sxA >> 16, iy = syA >> 16;
  const int32 fx = static_cast<int32>(sxA & 0xFFFF), fy = static_cast<int32>(syA & 0xFFFF);
  const bool alongX = ix >= 0 && ix < sA.width - 1, alongY = iy >= 0 && iy < sA.height - 1;
  const int64 cx = std::clamp<int64>(ix, 0, sA.width - 1), cy = std::clamp<int64>(iy, 0, sA.height - 1);
  const uint8* p = sA.data + (cy * sA.stride + cx) * C;
  const uint8* q = p + sA.stride * C;
  for (int32 c = 0; c < C; ++c) {
    int32 value;
    if (alongX && alongY) {
      value = bothAxes<C>(p + c, q + c, fx, fy);
    } else if (alongX) {
      value = (p[c] * (65536 - fx) + p[C + c] * fx + 32768) >> 16;
    } else if (alongY) {
      value = (p[c] * (65536 - fy) + q[c] * fy + 32768) >> 16;
    } else {
      value = p[c];
    }
    outA[c] = static_cast<uint8>(value);
  }
}

template <int32 C>
inline void nearestPixel(const Source& sA, int64 sxA, int64 syA, uint8* outA) {
  const int64 ix = std::clamp<int64>(((sxA >> 15) + 1) >> 1, 0, sA.width - 1);
  const int64 iy = std::clamp<int64>(((syA >> 15) + 1) >> 1, 0, sA.height - 1);
  memcpy(outA, sA.data + (iy * sA.stride + ix) * C, C);
}

// Every destination pixel inside the source, judged by the four corners.
template <int32 C>
bool cornersInside(const Source& sA, const Fixed& fA, int32 wA, int32 hA, bool interpolateA) {
  const int64 is[2] = {0, wA - 1}, js[2] = {0, hA - 1};
  for (int64 i : is) {
    for (int64 j : js) {
      int64 x = interpolateA ? fA.sx(i, j) >> 16 : ((fA.sx(i, j) >> 15) + 1) >> 1;
      int64 y = interpolateA ? fA.sy(i, j) >> 16 : ((fA.sy(i, j) >> 15) + 1) >> 1;
      int64 lastX = interpolateA ? sA.width - 2 : sA.width - 1, lastY = interpolateA ? sA.height - 2 : sA.height - 1;
      if (x < 0 || y < 0 || x > lastX || y > lastY) return false;
    }
  }
  return true;
}

// Interior samples without any clamping (the corner test holds): columns
// firstA .. wA - 1 of each row.
template <int32 C>
void bilinearInside(const Source& sA, const Fixed& fA, int32 wA, int32 hA, uint8* dstA, int32 firstA = 0) {
  for (int32 j = 0; j < hA; ++j) {
    int64 sx = fA.sx(firstA, j), sy = fA.sy(firstA, j);
    uint8* out = dstA + (static_cast<int64>(j) * wA + firstA) * C;
    for (int32 i = firstA; i < wA; ++i, sx += fA.a, sy += fA.c, out += C) {
      const int32 fx = static_cast<int32>(sx & 0xFFFF), fy = static_cast<int32>(sy & 0xFFFF);
      const uint8* p = sA.data + ((sy >> 16) * sA.stride + (sx >> 16)) * C;
      const uint8* q = p + sA.stride * C;
      for (int32 c = 0; c < C; ++c) out[c] = bothAxes<C>(p + c, q + c, fx, fy);
    }
  }
}

// Gray interior samples by the AVX2 kernel where the processor has it.
template <int32 C>
void interiorSamples(const Source& sA, const Fixed& fA, int32 wA, int32 hA, uint8* dstA) {
  if constexpr (C == 1) {
    const eim_internal::WarpStep step{fA.a, fA.b, fA.c, fA.d, fA.e, fA.f};
    if (eim_internal::warpHasAvx2() &&
        eim_internal::bilinearInsideGrayAvx2(sA.data, sA.width, sA.height, sA.stride, step, wA, hA, dstA)) {
      return;
    }
  }
  bilinearInside<C>(sA, fA, wA, hA, dstA);
}

// Whether a sample needs no border rule: its pixel and the next along
// both axes lie in the source.
inline bool sampleInside(const Source& sA, int64 sxA, int64 syA) {
  const int64 ix = sxA >> 16, iy = syA >> 16;
  return ix >= 0 && ix < sA.width - 1 && iy >= 0 && iy < sA.height - 1;
}

// Pixel by pixel with the border rules.
template <int32 C>
void bilinearClamped(const Source& sA, const Fixed& fA, int32 wA, int32 hA, uint8* dstA) {
  for (int32 j = 0; j < hA; ++j) {
    int64 sx = fA.sx(0, j), sy = fA.sy(0, j);
    uint8* out = dstA + static_cast<int64>(j) * wA * C;
    for (int32 i = 0; i < wA; ++i, sx += fA.a, sy += fA.c, out += C) bilinearPixel<C>(sA, sx, sy, out);
  }
}

// The same bytes row by row: the samples at either end that meet the
// border one by one, the run between them as interior samples (a row's
// positions step evenly through the plane, so its samples inside the
// source are consecutive).
template <int32 C>
void bilinearRows(const Source& sA, const Fixed& fA, int32 wA, int32 hA, uint8* dstA) {
  for (int32 j = 0; j < hA; ++j) {
    uint8* row = dstA + static_cast<int64>(j) * wA * C;
    int32 lo = 0, hi = wA;
    for (; lo < hi && !sampleInside(sA, fA.sx(lo, j), fA.sy(lo, j)); ++lo) {
      bilinearPixel<C>(sA, fA.sx(lo, j), fA.sy(lo, j), row + static_cast<int64>(lo) * C);
    }
    for (; hi > lo && !sampleInside(sA, fA.sx(hi - 1, j), fA.sy(hi - 1, j)); --hi) {
      bilinearPixel<C>(sA, fA.sx(hi - 1, j), fA.sy(hi - 1, j), row + static_cast<int64>(hi - 1) * C);
    }
    if (hi > lo) {
      const Fixed run{fA.a, fA.b, fA.c, fA.d, fA.sx(lo, j), fA.sy(lo, j)};
      interiorSamples<C>(sA, run, hi - lo, 1, row + static_cast<int64>(lo) * C);
    }
  }
}

// What a warp reads: the inverse transform on the whole source, and the
// region of the source it halves k times first (columns minX .. minX + rw
// - 1, rows minY .. minY + rh - 1; k 0: none). black: an empty source or
// a singular transform.
struct WarpPlan {
  bool black = false;
  Fixed fixed{};
  int32 k = 0;
  int64 minX = 0, minY = 0, rw = 0, rh = 0;
};

WarpPlan planWarp(int32 srcWidthA, int32 srcHeightA, const ets_Float2DAlt& altA, int32 widthA, int32 heightA,
                  float stepLimitA) {
  WarpPlan plan;
  const float det = altA.mat.det();
  if (srcWidthA == 0 || srcHeightA == 0 || !(det < 0 || det > 0)) {
    plan.black = true;
    return plan;
  }
  ets_Float2DAlt inverse(altA);
  inverse.invert();
  const Fixed fixed{toFixed(inverse.mat.xx), toFixed(inverse.mat.xy), toFixed(inverse.mat.yx),
                    toFixed(inverse.mat.yy), toFixed(inverse.vec.x),  toFixed(inverse.vec.y)};
  plan.fixed = fixed;
  if (!(stepLimitA > 0)) return plan;
  // A destination step above the limit: halve the covered part of the
  // source k times, as far as source and region allow.
  int32 k = 0;
  const int64 m = std::min(std::max(std::abs(fixed.a), std::abs(fixed.c)), std::max(std::abs(fixed.b), std::abs(fixed.d)));
  const int64 t = ebs_truncToInt32(stepLimitA * 65536.0f);
  if (m > t) {
    k = 1;
    while ((m >> k) > t) ++k;
    k = std::min(k, 31);
    while (k > 0 && (srcWidthA >> k) < 2) --k;
    while (k > 0 && (srcHeightA >> k) < 2) --k;
  }
  if (k == 0) return plan;
  int64 loX = INT64_MAX, hiX = INT64_MIN, loY = INT64_MAX, hiY = INT64_MIN;
  for (int64 i : {int64(0), int64(widthA)}) {
    for (int64 j : {int64(0), int64(heightA)}) {
      loX = std::min(loX, fixed.sx(i, j));
      hiX = std::max(hiX, fixed.sx(i, j));
      loY = std::min(loY, fixed.sy(i, j));
      hiY = std::max(hiY, fixed.sy(i, j));
    }
  }
  plan.minX = std::clamp<int64>(loX >> 16, 0, srcWidthA);
  const int64 maxX = std::clamp<int64>((hiX >> 16) + 2, 0, srcWidthA);
  plan.minY = std::clamp<int64>(loY >> 16, 0, srcHeightA);
  const int64 maxY = std::clamp<int64>((hiY >> 16) + 2, 0, srcHeightA);
  plan.rw = maxX - plan.minX;
  plan.rh = maxY - plan.minY;
  while (k > 0 && (plan.rw >> k) < 2) --k;
  while (k > 0 && (plan.rh >> k) < 2) --k;
  plan.k = k;
  return plan;
}

// The region of sA at (xA, yA), wA x hA, halved kA times into bufferA
// (packed rows of (wA >> 1) >> ... pixels); the halved source.
template <int32 C>
Source halvedSource(const Source& sA, int64 xA, int64 yA, int64 wA, int64 hA, int32 kA, uint8* bufferA) {
  int32 cw = static_cast<int32>(wA >> 1), ch = static_cast<int32>(hA >> 1);
  halveRegion<C>(sA.data + (yA * sA.stride + xA) * C, sA.stride, static_cast<int32>(wA), static_cast<int32>(hA),
                 bufferA);
  for (int32 level = 1; level < kA; ++level) {
    halveRegion<C>(bufferA, cw, cw, ch, bufferA);
    cw >>= 1;
    ch >>= 1;
  }
  return Source{bufferA, cw, ch, cw};
}

// The plan's transform on its region halved k times.
Fixed halvedFixed(const WarpPlan& pA) {
  const Fixed& f = pA.fixed;
  const int32 k = pA.k;
  return Fixed{f.a >> k, f.b >> k, f.c >> k, f.d >> k, (f.e - pA.minX * 65536) >> k, (f.f - pA.minY * 65536) >> k};
}

template <int32 C>
void samplePixels(const Source& sA, const Fixed& fA, int32 widthA, int32 heightA, bool interpolateA, uint8* dstA) {
  if (widthA == 0 || heightA == 0) return;
  if (interpolateA) {
    if (cornersInside<C>(sA, fA, widthA, heightA, true)) {
      interiorSamples<C>(sA, fA, widthA, heightA, dstA);
    } else {
      bilinearRows<C>(sA, fA, widthA, heightA, dstA);
    }
    return;
  }
  for (int32 j = 0; j < heightA; ++j) {
    int64 sx = fA.sx(0, j), sy = fA.sy(0, j);
    uint8* out = dstA + static_cast<int64>(j) * widthA * C;
    for (int32 i = 0; i < widthA; ++i, sx += fA.a, sy += fA.c, out += C) nearestPixel<C>(sA, sx, sy, out);
  }
}

template <class P>
void fillBlack(eim_PixelImage<P>& dstA, int32 widthA, int32 heightA) {
  dstA.size(widthA, heightA);
  if (dstA.sizeE > 0) memset(static_cast<void*>(dstA.data), 0, static_cast<size_t>(dstA.sizeE) * sizeof(P));
}

// Whether pixels of srcA lie in bufferA's block (a view borrowing the
// working buffer the halving fills).
template <class P, class Buffer>
bool inBuffer(const Buffer& bufferA, const eim_PixelStore<P>& srcA) {
  if (srcA.data == nullptr || srcA.sizeE <= 0 || bufferA.data == nullptr || bufferA.allocatedSize <= 0) return false;
  const uintptr_t begin = reinterpret_cast<uintptr_t>(bufferA.data);
  const uintptr_t end = begin + sizeof(*bufferA.data) * static_cast<size_t>(bufferA.allocatedSize);
  const uintptr_t from = reinterpret_cast<uintptr_t>(srcA.data);
  return from < end && from + sizeof(P) * static_cast<size_t>(srcA.sizeE) > begin;
}

template <class P, class Buffer>
void warpImage(eim_PixelImage<P>& dstA, const eim_PixelImage<P>& srcA, const ets_Float2DAlt& altA, int32 widthA,
               int32 heightA, float stepLimitA, Buffer& bufferA, bool interpolateA) {
  constexpr int32 C = sizeof(P);
  const WarpPlan plan = planWarp(srcA.widthE, srcA.heightE, altA, widthA, heightA, stepLimitA);
  if (plan.black) {
    fillBlack(dstA, widthA, heightA);
    return;
  }
  Source source{reinterpret_cast<const uint8*>(srcA.data), srcA.widthE, srcA.heightE, srcA.widthE};
  Fixed fixed = plan.fixed;
  // A source in the working buffer: the halving resized the buffer (freeing
  // the source) or wrote into it while the source was still to be read.
  // The halving reads a copy.
  std::vector<uint8> aside;
  if (plan.k > 0 && inBuffer(bufferA, srcA)) {
    aside.assign(source.data, source.data + static_cast<int64>(srcA.sizeE) * C);
    source.data = aside.data();
  }
  if (plan.k > 0) {
    uint8* buffer = reserve(bufferA, static_cast<int64>(plan.rw >> 1) * (plan.rh >> 1) * C, C);
    source = halvedSource<C>(source, plan.minX, plan.minY, plan.rw, plan.rh, plan.k, buffer);
    fixed = halvedFixed(plan);
  } else if (static_cast<const void*>(&dstA) == static_cast<const void*>(&srcA) || dstA.holdsPartOf(srcA)) {
    // Into itself, or into the block a source view borrows (sized and
    // written while its pixels were still to be read): the pixels are read
    // from a copy.
    int64 bytes = static_cast<int64>(source.width) * source.height * C;
    uint8* buffer = reserve(bufferA, bytes, C);
    memcpy(buffer, source.data, static_cast<size_t>(bytes));
    source.data = buffer;
  }
  dstA.size(widthA, heightA);
  samplePixels<C>(source, fixed, widthA, heightA, interpolateA, reinterpret_cast<uint8*>(dstA.data));
}

// The end of a plan's region that halving k times keeps: k halvings of
// sizeA keep (sizeA >> k) << k of it.
int64 keptEnd(int64 startA, int64 sizeA, int32 kA) { return startA + ((sizeA >> kA) << kA); }

}  // namespace

namespace eim_internal {

void bilinearInsideGray(const uint8* srcA, int64 strideA, const WarpStep& stepA, int32 firstA, int32 wA, int32 hA,
                        uint8* dstA) {
  // The source's extent is not needed inside.
  const Source source{srcA, 0, 0, strideA};
  bilinearInside<1>(source, Fixed{stepA.a, stepA.b, stepA.c, stepA.d, stepA.e, stepA.f}, wA, hA, dstA, firstA);
}

void bilinearGray(const uint8* srcA, int32 widthA, int32 heightA, int64 strideA, const WarpStep& stepA, int32 wA,
                  int32 hA, uint8* dstA, bool byRowsA) {
  const Source source{srcA, widthA, heightA, strideA};
  const Fixed fixed{stepA.a, stepA.b, stepA.c, stepA.d, stepA.e, stepA.f};
  if (byRowsA) {
    bilinearRows<1>(source, fixed, wA, hA, dstA);
  } else {
    bilinearClamped<1>(source, fixed, wA, hA, dstA);
  }
}

bool warpHasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
#else
  return false;
#endif
}

#if !(defined(__x86_64__) || defined(__i386__))
bool bilinearInsideGrayAvx2(const uint8*, int32, int32, int64, const WarpStep&, int32, int32, uint8*) { return false; }
int32 halveGrayRowAvx2(const uint8*, const uint8*, int32, uint8*) { return 0; }
#endif

}  // namespace eim_internal

namespace {

const char kUvSig[] = "void eim_filterWarp( eim_UVByteImage& dstImageA, .... )";
const char kLcSig[] = "void eim_filterWarp( eim_SegmLCByteImage& dstImageA, .... )";
const char kWarpsSig[] = "void eim_filterWarps( eim_ByteImage* dstImagesA, const eim_ByteImage& srcImageA, .... )";

}  // namespace

void eim_filterWarp(eim_ByteImage& dstImageA, const eim_ByteImage& srcImageA, const ets_Float2DAlt& altA, int32 widthA,
                    int32 heightA, float stepLimitA, ebs_ByteArr& bufferA, bool interpolateA) {
  warpImage(dstImageA, srcImageA, altA, widthA, heightA, stepLimitA, bufferA, interpolateA);
}

void eim_filterWarps(eim_ByteImage* dstImagesA, const eim_ByteImage& srcImageA, const ets_Float2DAlt* altsA,
                     int32 countA, int32 widthA, int32 heightA, float stepLimitA, ebs_ByteArr& bufferA) {
  std::vector<WarpPlan> plans(static_cast<size_t>(std::max(countA, 0)));
  for (int32 i = 0; i < countA; ++i) {
    if (&dstImagesA[i] == &srcImageA) throw ert_Error("%s:\nA destination is the source.", kWarpsSig);
    plans[static_cast<size_t>(i)] = planWarp(srcImageA.widthE, srcImageA.heightE, altsA[i], widthA, heightA, stepLimitA);
  }
  // A source in the working buffer or in a destination's block (a view
  // borrowing it): the halving or an earlier destination wrote over it (or
  // freed it) while later warps still read it. They read a copy.
  bool aliased = inBuffer(bufferA, srcImageA);
  for (int32 i = 0; i < countA && !aliased; ++i) aliased = dstImagesA[i].holdsPartOf(srcImageA);
  if (aliased) {
    const eim_ByteImage aside(srcImageA);
    eim_filterWarps(dstImagesA, aside, altsA, countA, widthA, heightA, stepLimitA, bufferA);
    return;
  }
  const Source whole{srcImageA.data, srcImageA.widthE, srcImageA.heightE, srcImageA.widthE};
  std::vector<int32> members;
  for (int32 i = 0; i < countA; ++i) {
    WarpPlan& p = plans[static_cast<size_t>(i)];
    if (p.black) {
      fillBlack(dstImagesA[i], widthA, heightA);
      continue;
    }
    if (p.k < 0) continue;  // done with an earlier group
    if (p.k == 0) {
      dstImagesA[i].size(widthA, heightA);
      samplePixels<1>(whole, p.fixed, widthA, heightA, true, dstImagesA[i].data);
      continue;
    }
    // The group: the plans halving as often whose kept regions lie on the
    // same grid of 2^k x 2^k blocks (their halved pixels are then pixels of
    // the halved union), taken while the union costs no more halving than
    // its regions one by one.
    const int32 k = p.k;
    const int64 grid = (int64(1) << k) - 1;
    int64 x0 = p.minX, y0 = p.minY, x1 = keptEnd(p.minX, p.rw, k), y1 = keptEnd(p.minY, p.rh, k);
    int64 apart = (x1 - x0) * (y1 - y0);
    members.assign(1, i);
    for (int32 j = i + 1; j < countA; ++j) {
      const WarpPlan& q = plans[static_cast<size_t>(j)];
      if (q.black || q.k != k || ((q.minX - p.minX) & grid) != 0 || ((q.minY - p.minY) & grid) != 0) continue;
      const int64 qx1 = keptEnd(q.minX, q.rw, k), qy1 = keptEnd(q.minY, q.rh, k);
      const int64 nx0 = std::min(x0, q.minX), ny0 = std::min(y0, q.minY);
      const int64 nx1 = std::max(x1, qx1), ny1 = std::max(y1, qy1);
      const int64 own = (qx1 - q.minX) * (qy1 - q.minY);
      if ((nx1 - nx0) * (ny1 - ny0) > apart + own) continue;
      x0 = nx0, y0 = ny0, x1 = nx1, y1 = ny1;
      apart += own;
      members.push_back(j);
    }
    uint8* buffer = reserve(bufferA, ((x1 - x0) >> 1) * ((y1 - y0) >> 1), 1);
    const Source united = halvedSource<1>(whole, x0, y0, x1 - x0, y1 - y0, k, buffer);
    for (int32 j : members) {
      WarpPlan& q = plans[static_cast<size_t>(j)];
      const Source own{united.data + ((q.minY - y0) >> k) * united.stride + ((q.minX - x0) >> k),
                       static_cast<int32>(q.rw >> k), static_cast<int32>(q.rh >> k), united.stride};
      dstImagesA[j].size(widthA, heightA);
      samplePixels<1>(own, halvedFixed(q), widthA, heightA, true, dstImagesA[j].data);
      q.k = -1;
    }
  }
}

void eim_filterWarp(eim_ByteImage& dstImageA, const eim_ByteImage& srcImageA, const ets_Float2DAlt& altA, int32 widthA,
                    int32 heightA, float stepLimitA, bool interpolateA) {
  ebs_ByteArr buffer;
  warpImage(dstImageA, srcImageA, altA, widthA, heightA, stepLimitA, buffer, interpolateA);
}

void eim_filterWarp(eim_UVByteImage& dstImageA, const eim_UVByteImage& srcImageA, const ets_Float2DAlt& altA,
                    int32 widthA, int32 heightA, float stepLimitA, ebs_ByteArr& bufferA, bool interpolateA) {
  if (!interpolateA) {
    throw ert_Error("%s:\nPixel replication is not implemented for this image type. Use interpolation.", kUvSig);
  }
  warpImage(dstImageA, srcImageA, altA, widthA, heightA, stepLimitA, bufferA, true);
}

void eim_filterWarp(eim_UVByteImage& dstImageA, const eim_UVByteImage& srcImageA, const ets_Float2DAlt& altA,
                    int32 widthA, int32 heightA, float stepLimitA, bool interpolateA) {
  ebs_ByteArr buffer;
  eim_filterWarp(dstImageA, srcImageA, altA, widthA, heightA, stepLimitA, buffer, interpolateA);
}

void eim_filterWarp(eim_SegmLCByteImage& dstImageA, const eim_SegmLCByteImage& srcImageA, const ets_Float2DAlt& altA,
                    int32 widthA, int32 heightA, float stepLimitA, ebs_ByteArr& bufferA, bool interpolateA) {
  const eim_UVByteImage& uv = srcImageA.uvImage();
  if (uv.width() != srcImageA.width() || uv.height() != srcImageA.height()) {
    throw ert_Error("%s:\nLuminance and crominance images differ in size.", kLcSig);
  }
  if (srcImageA.uvOffsetX() != 0 || srcImageA.uvOffsetY() != 0) {
    throw ert_Error("%s:\nOffset between luminance and crominance image.", kLcSig);
  }
  if (!interpolateA) {
    throw ert_Error("%s:\nPixel replication is not implemented for this image type. Use interpolation.", kLcSig);
  }
  // A luminance plane in the destination's chrominance block (a view
  // borrowing it) was overwritten, or freed, by the chrominance warp while
  // still to be read: it is warped from a copy.
  eim_ByteImage yAside;
  const eim_ByteImage* y = &srcImageA.yImage();
  if (inBuffer(static_cast<const ert_TmplArr<ebs_UV>&>(dstImageA.uvImage()), *y)) {
    yAside = *y;
    y = &yAside;
  }
  warpImage(dstImageA.uvImage(), uv, altA, widthA, heightA, stepLimitA, bufferA, true);
  warpImage(dstImageA.yImage(), *y, altA, widthA, heightA, stepLimitA, bufferA, true);
  // Both planes now have the asked size: the layout says so.
  dstImageA.resetLayout();
}

void eim_filterWarp(eim_SegmLCByteImage& dstImageA, const eim_SegmLCByteImage& srcImageA, const ets_Float2DAlt& altA,
                    int32 widthA, int32 heightA, float stepLimitA, bool interpolateA) {
  ebs_ByteArr buffer;
  eim_filterWarp(dstImageA, srcImageA, altA, widthA, heightA, stepLimitA, buffer, interpolateA);
}

void eim_filterWarp(eim_RGBByteImage& dstImageA, const eim_RGBByteImage& srcImageA, const ets_Float2DAlt& altA,
                    int32 widthA, int32 heightA, float stepLimitA, ebs_RGBByteArr& bufferA, bool interpolateA) {
  warpImage(dstImageA, srcImageA, altA, widthA, heightA, stepLimitA, bufferA, interpolateA);
}

void eim_filterWarp(eim_RGBByteImage& dstImageA, const eim_RGBByteImage& srcImageA, const ets_Float2DAlt& altA,
                    int32 widthA, int32 heightA, float stepLimitA, bool interpolateA) {
  ebs_RGBByteArr buffer;
  warpImage(dstImageA, srcImageA, altA, widthA, heightA, stepLimitA, buffer, interpolateA);
}

namespace {

bool finiteCorners(const ets_FloatRect& rectA) {
  return std::isfinite(rectA.vecMin.x) && std::isfinite(rectA.vecMin.y) && std::isfinite(rectA.vecMax.x) &&
         std::isfinite(rectA.vecMax.y);
}

}  // namespace

ets_FloatRect eim_regionOfInterest(const ets_FloatRect& boundingBoxA, double expansionFactorA, bool squareA) {
  if (!(expansionFactorA >= 1)) {
    throw ert_Error("ets_FloatRect eim_regionOfInterest( const ets_FloatRect& boundingBoxA, double expansionFactorA, "
                    "bool squareA ): expansionFactorA = %lf < 1",
                    expansionFactorA);
  }
  ets_FloatRect result(boundingBoxA);
  if (squareA) {
    float w = result.vecMax.x - result.vecMin.x, h = result.vecMax.y - result.vecMin.y;
    float side = w > h ? w : h;
    // Far corners whose sum passes the floats: the centre in double (it
    // came back infinite, and a square inside the range was refused as
    // beyond it).
    auto middle = [](float aA, float bA) {
      const float sum = aA + bA;
      if (std::isinf(sum) && std::isfinite(aA) && std::isfinite(bA)) {
        return static_cast<float>((static_cast<double>(aA) + bA) * 0.5);
      }
      return sum * 0.5f;
    };
    ets_Float2DVec centre(middle(result.vecMin.x, result.vecMax.x), middle(result.vecMin.y, result.vecMax.y));
    result.set(centre, side, side);
    if (std::isinf(side) && finiteCorners(boundingBoxA)) {
      // A box wider than the float range: its side overflowed, and the
      // infinite corners scaled about a NaN centre. Side and corners in
      // double for those boxes only.
      double ds = std::max(static_cast<double>(boundingBoxA.vecMax.x) - boundingBoxA.vecMin.x,
                           static_cast<double>(boundingBoxA.vecMax.y) - boundingBoxA.vecMin.y);
      result = ets_FloatRect(static_cast<float>(centre.x - 0.5 * ds), static_cast<float>(centre.y - 0.5 * ds),
                             static_cast<float>(centre.x + 0.5 * ds), static_cast<float>(centre.y + 0.5 * ds));
    }
  }
  result.scale(static_cast<float>(expansionFactorA));
  // A finite box grown by a finite factor past the float range has no
  // region to give: its corners came back infinite (or NaN).
  if (std::isfinite(expansionFactorA) && finiteCorners(boundingBoxA) && !finiteCorners(result)) {
    throw ert_Error("ets_FloatRect eim_regionOfInterest( const ets_FloatRect& boundingBoxA, double expansionFactorA, "
                    "bool squareA ): expansionFactorA = %lf takes the region beyond the float range",
                    expansionFactorA);
  }
  return result;
}

ets_IntRect eim_regionOfInterest(const ets_IntRect& boundingBoxA, double expansionFactorA, bool squareA) {
  if (!(expansionFactorA >= 1)) {
    throw ert_Error("ets_IntRect eim_regionOfInterest( const ets_IntRect& boundingBoxA, double expansionFactorA, bool "
                    "squareA ): expansionFactorA = %lf < 1",
                    expansionFactorA);
  }
  ets_IntRect result(boundingBoxA);
  if (squareA) {
    int64 w = static_cast<int64>(result.vecMax.x) - result.vecMin.x;
    int64 h = static_cast<int64>(result.vecMax.y) - result.vecMin.y;
    int64 side = w > h ? w : h;
    int64 cx = (static_cast<int64>(result.vecMin.x) + result.vecMax.x) >> 1;
    int64 cy = (static_cast<int64>(result.vecMin.y) + result.vecMax.y) >> 1;
    auto fit = [](int64 vA) { return static_cast<int32>(std::clamp<int64>(vA, INT32_MIN, INT32_MAX)); };
    result.set(fit(cx - (side >> 1)), fit(cy - (side >> 1)), fit(cx + (side >> 1) + (side & 1)),
               fit(cy + (side >> 1) + (side & 1)));
  }
  // Grown about its centre in int64: in int32 the sum of two far corners
  // wrapped (a box at x 1e9 ... 1.2e9 grown by 1.5 was centred near -1e9
  // and came back as 1099999999 ... 1100000000), a moved distance past
  // int32 stopped at its end, and a corner moved past the int32 range
  // wrapped to the far side (a box of 10 grown by 1e9 came back inverted).
  // A corner beyond the range stops at its end, as the square's do.
  const float factor = static_cast<float>(expansionFactorA);
  auto grown = [&](int32 minA, int32 maxA, int32& lowA, int32& highA) {
    const int64 centre = (static_cast<int64>(minA) + maxA) >> 1;
    auto moved = [&](int32 cornerA) {
      const float product = static_cast<float>(cornerA - centre) * factor;
      const int64 term = std::isnan(product) ? 0 : static_cast<int64>(std::clamp(product, -4e18f, 4e18f));
      return static_cast<int32>(std::clamp<int64>(centre + term, INT32_MIN, INT32_MAX));
    };
    lowA = moved(minA);
    highA = moved(maxA);
  };
  int32 x1, y1, x2, y2;
  grown(result.vecMin.x, result.vecMax.x, x1, x2);
  grown(result.vecMin.y, result.vecMax.y, y1, y2);
  result.set(x1, y1, x2, y2);
  return result;
}

ets_FloatRect eim_subRegion(const ets_FloatRect& frameA, const ets_FloatRect& relA) {
  float w = frameA.vecMax.x - frameA.vecMin.x, h = frameA.vecMax.y - frameA.vecMin.y;
  if ((std::isinf(w) || std::isinf(h)) && finiteCorners(frameA)) {
    // A frame wider than the float range: its size overflowed and every
    // corner came back NaN or infinite. In double for those frames only.
    const double dw = static_cast<double>(frameA.vecMax.x) - frameA.vecMin.x;
    const double dh = static_cast<double>(frameA.vecMax.y) - frameA.vecMin.y;
    return ets_FloatRect(static_cast<float>(frameA.vecMin.x + dw * relA.vecMin.x),
                         static_cast<float>(frameA.vecMin.y + dh * relA.vecMin.y),
                         static_cast<float>(frameA.vecMax.x + dw * (static_cast<double>(relA.vecMax.x) - 1)),
                         static_cast<float>(frameA.vecMax.y + dh * (static_cast<double>(relA.vecMax.y) - 1)));
  }
  return ets_FloatRect(frameA.vecMin.x + w * relA.vecMin.x, frameA.vecMin.y + h * relA.vecMin.y,
                       static_cast<float>(frameA.vecMax.x + w * (static_cast<double>(relA.vecMax.x) - 1)),
                       static_cast<float>(frameA.vecMax.y + h * (static_cast<double>(relA.vecMax.y) - 1)));
}

// The frame's size and the corner sums in int64: a frame spanning more than
// int32 or a corner pushed past it by a large fraction overflowed int32.
// A corner beyond the int32 range stops at its end, as the truncated
// terms do.
ets_IntRect eim_subRegion(const ets_IntRect& frameA, const ets_FloatRect& relA) {
  const int64 w = static_cast<int64>(frameA.vecMax.x) - frameA.vecMin.x;
  const int64 h = static_cast<int64>(frameA.vecMax.y) - frameA.vecMin.y;
  auto at = [](int32 cornerA, int32 termA) {
    return static_cast<int32>(std::clamp<int64>(static_cast<int64>(cornerA) + termA, INT32_MIN, INT32_MAX));
  };
  const double fw = static_cast<double>(w), fh = static_cast<double>(h);
  return ets_IntRect(at(frameA.vecMin.x, ebs_truncToInt32(static_cast<float>(w) * relA.vecMin.x)),
                     at(frameA.vecMin.y, ebs_truncToInt32(static_cast<float>(h) * relA.vecMin.y)),
                     at(frameA.vecMax.x, ebs_truncToInt32(fw * (static_cast<double>(relA.vecMax.x) - 1))),
                     at(frameA.vecMax.y, ebs_truncToInt32(fh * (static_cast<double>(relA.vecMax.y) - 1))));
}

double eim_fitScale(const ets_FloatRect& aA, const ets_FloatRect& bA) {
  if (aA.isEmpty()) return FLT_MAX;
  float aw = aA.vecMax.x - aA.vecMin.x, ah = aA.vecMax.y - aA.vecMin.y;
  float bw = bA.vecMax.x - bA.vecMin.x, bh = bA.vecMax.y - bA.vecMin.y;
  if ((std::isinf(aw) || std::isinf(ah) || std::isinf(bw) || std::isinf(bh)) && finiteCorners(aA) &&
      finiteCorners(bA)) {
    // Rectangles wider than the float range: their sizes overflowed and
    // the quotient of two of them was NaN. In double for those only.
    const double daw = static_cast<double>(aA.vecMax.x) - aA.vecMin.x;
    const double dah = static_cast<double>(aA.vecMax.y) - aA.vecMin.y;
    const double dbw = static_cast<double>(bA.vecMax.x) - bA.vecMin.x;
    const double dbh = static_cast<double>(bA.vecMax.y) - bA.vecMin.y;
    return dbw - daw >= dbh - dah ? dbh / dah : dbw / daw;
  }
  if (bw - aw >= bh - ah) return static_cast<double>(bh) / ah;
  return static_cast<double>(bw) / aw;
}

double eim_fitScale(const ets_IntRect& aA, const ets_IntRect& bA) {
  return eim_fitScale(ets_FloatRect(aA), ets_FloatRect(bA));
}

double eim_fitScale(const ets_FloatRect& aA, const ets_IntRect& bA) { return eim_fitScale(aA, ets_FloatRect(bA)); }

void eim_gaussianKernel(ert_TmplArr<float>& kernelA, float sigmaA, float extentA) {
  if (!(sigmaA >= 0.1f)) {
    kernelA.size(1);
    kernelA.data[0] = 1.0f;
    return;
  }
  const int64 r = ebs_truncToInt32(sigmaA * extentA + 0.5f);
  const int64 n = 2 * r + 1;
  if (n < 1 || n > INT32_MAX) {
    throw ert_RangeError("void eim_gaussianKernel( ert_TmplArr<float>&, float, float ): %lld taps for sigma %g and "
                         "extent %g",
                         static_cast<long long>(n), static_cast<double>(sigmaA), static_cast<double>(extentA));
  }
  kernelA.size(static_cast<int32>(n));
  const float c = -0.5f / (sigmaA * sigmaA);
  const double g = 0.3989422804 / sigmaA;
  float sum = 0;
  for (int64 i = 0; i < n; ++i) {
    float x = static_cast<float>(i - r);
    kernelA.data[i] = static_cast<float>(g * std::exp(static_cast<double>(x * x * c)));
    sum += kernelA.data[i];
  }
  const float scale = 1 / sum;
  if (std::isfinite(scale)) {
    for (int64 i = 0; i < n; ++i) kernelA.data[i] *= scale;
    return;
  }
  // A sigma near the float limit leaves values (and their sum) so small
  // that 1 / sum overflows: the kernel came back infinite. Divided in
  // double for those inputs only.
  for (int64 i = 0; i < n; ++i) kernelA.data[i] = static_cast<float>(kernelA.data[i] / static_cast<double>(sum));
}
