/*
 * Converts YUV pixels to seven RGB byte layouts by table lookup. For each channel the chroma
 * tables give an offset in luma units, which is added to Y, and a clip table turns the sum into
 * the scaled and clamped output value. One writer per layout does this for a single pixel, and two
 * row templates take a writer and its pixel size, one sharing chroma over 2 x 2 blocks, one
 * reading it per pixel. The arrays pick an instance by colourspace index. VP8InitYuvTables has to
 * run first: the tables start as zeros, which would make every colour channel 0.
 */
#include "webp/dsp/yuv.h"

#include <cstddef>
#include <mutex>

// Red and blue hold finished whole offsets, -176..174 and -222..220, so 16 bits are enough.
int16_t VP8VToRedTable[256];
// The green parts keep their 16 fraction bits because two of them are summed before one shift;
// they reach millions and need 32 bits.
int32_t VP8UToGreenTable[256];
int32_t VP8VToGreenTable[256];
int16_t VP8UToBlueTable[256];
// Indexed by luma plus offset, minus YUV_RANGE_MIN. The sums run from 0 - 222 to 255 + 220, so
// lookups land on 5..702 of the 709 entries; larger chroma factors could need a wider range.
uint8_t VP8ClipTable8[YUV_RANGE_MAX - YUV_RANGE_MIN];
uint8_t VP8ClipTable4[YUV_RANGE_MAX - YUV_RANGE_MIN];

void VP8InitYuvTables() {
  static std::once_flag once;
  std::call_once(once, [] {
    constexpr int kHalf = 1 << (YUV_FIX - 1);
    for (int i = 0; i < 256; ++i) {
      // 89858, 22014, 45773 and 113618 are the BT.601 chroma factors divided
      // by the luma gain, which the clip tables apply to the sum.
      VP8VToRedTable[i] = static_cast<int16_t>((89858 * (i - 128) + kHalf) >> YUV_FIX);
      // Only the U part carries the rounding term: GreenOffset adds both parts before its shift,
      // so a second kHalf would round twice.
      VP8UToGreenTable[i] = -22014 * (i - 128) + kHalf;
      VP8VToGreenTable[i] = -45773 * (i - 128);
      VP8UToBlueTable[i] = static_cast<int16_t>((113618 * (i - 128) + kHalf) >> YUV_FIX);
    }
    // k is the 8-bit output for the luma sum i: 128 gives (112 * 76283 + 32768) >> 16 = 130, 16
    // gives 0, and 235 is the first to reach 255.
    for (int i = YUV_RANGE_MIN; i < YUV_RANGE_MAX; ++i) {
      const int k = ((i - 16) * 76283 + kHalf) >> YUV_FIX;  // 76283: 65536 x 1.164
      VP8ClipTable8[i - YUV_RANGE_MIN] = static_cast<uint8_t>(k < 0 ? 0 : k > 255 ? 255 : k);
      // Rounds to the nearest multiple of 16: 130 gives 138 >> 4 = 8. From k = 248 up this yields
      // 16 or more, hence the clamp to 15.
      const int k4 = (k + 8) >> 4;
      VP8ClipTable4[i - YUV_RANGE_MIN] = static_cast<uint8_t>(k4 < 0 ? 0 : k4 > 15 ? 15 : k4);
    }
  });
}

namespace {

// The writers take int samples but convert bytes: a value outside 0..255
// indexed the tables out of range, so each sample is taken as its low byte
// (which every sample of a byte row already is).
inline int Byte(int x) { return static_cast<uint8_t>(x); }
// For V = 240 the offset is 154, so Y = 81 looks up the sum 235 and gives 255.
inline int Red(int y, int v) {
  return VP8ClipTable8[Byte(y) + VP8VToRedTable[Byte(v)] - YUV_RANGE_MIN];
}
// The shift rounds down for negative sums too: U = 90, V = 240 gives -4257276 >> 16 = -65. Over
// all byte pairs the result stays in -131..132.
inline int GreenOffset(int u, int v) {
  return (VP8UToGreenTable[Byte(u)] + VP8VToGreenTable[Byte(v)]) >> YUV_FIX;
}
inline int Green(int y, int u, int v) {
  return VP8ClipTable8[Byte(y) + GreenOffset(u, v) - YUV_RANGE_MIN];
}
inline int Blue(int y, int u) {
  return VP8ClipTable8[Byte(y) + VP8UToBlueTable[Byte(u)] - YUV_RANGE_MIN];
}

// Pixel offsets are formed in the pointer's width: x * kBpp overflowed an
// int past 2^31 bytes of row (a width the int type allows).
inline ptrdiff_t At(int x, int bpp) { return static_cast<ptrdiff_t>(x) * bpp; }

// kBpp has to equal the bytes Store writes, or pixels would overlap or leave gaps. The u and v
// rows need (len + 1) / 2 samples.
template <void (*Store)(int, int, int, uint8_t*), int kBpp>
void PointSample(const uint8_t* top_y, const uint8_t* bottom_y, const uint8_t* u,
                 const uint8_t* v, uint8_t* top_dst, uint8_t* bottom_dst, int len) {
  for (int x = 0; x + 1 < len; x += 2) {
    const int uu = u[x / 2], vv = v[x / 2];
    Store(top_y[x], uu, vv, top_dst + At(x, kBpp));
    Store(top_y[x + 1], uu, vv, top_dst + At(x + 1, kBpp));
    Store(bottom_y[x], uu, vv, bottom_dst + At(x, kBpp));
    Store(bottom_y[x + 1], uu, vv, bottom_dst + At(x + 1, kBpp));
  }
  // An odd row ends in a column without a partner: for len = 3 the loop writes pixels 0 and 1, and
  // this writes pixel 2 from u[1] and v[1].
  if (len > 0 && (len & 1)) {  // a negative odd width wrote pixel len - 1
    const int x = len - 1;
    Store(top_y[x], u[x / 2], v[x / 2], top_dst + At(x, kBpp));
    Store(bottom_y[x], u[x / 2], v[x / 2], bottom_dst + At(x, kBpp));
  }
}

template <void (*Store)(int, int, int, uint8_t*), int kBpp>
void Convert444(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst, int len) {
  for (int x = 0; x < len; ++x) Store(y[x], u[x], v[x], dst + At(x, kBpp));
}

}  // namespace

void VP8StoreRGB(int y, int u, int v, uint8_t* rgb) {
  rgb[0] = static_cast<uint8_t>(Red(y, v));
  rgb[1] = static_cast<uint8_t>(Green(y, u, v));
  rgb[2] = static_cast<uint8_t>(Blue(y, u));
}
void VP8StoreBGR(int y, int u, int v, uint8_t* bgr) {
  bgr[0] = static_cast<uint8_t>(Blue(y, u));
  bgr[1] = static_cast<uint8_t>(Green(y, u, v));
  bgr[2] = static_cast<uint8_t>(Red(y, v));
}
void VP8StoreRGBA(int y, int u, int v, uint8_t* rgba) {
  VP8StoreRGB(y, u, v, rgba);
  rgba[3] = 0xff;
}
void VP8StoreBGRA(int y, int u, int v, uint8_t* bgra) {
  VP8StoreBGR(y, u, v, bgra);
  bgra[3] = 0xff;
}
void VP8StoreARGB(int y, int u, int v, uint8_t* argb) {
  argb[0] = 0xff;
  VP8StoreRGB(y, u, v, argb + 1);
}
// Uses the 4-bit clip table instead of cutting the 8-bit value, so channels are rounded: an 8-bit
// 200 becomes 13, not 12.
void VP8StoreRGBA4444(int y, int u, int v, uint8_t* rgba4444) {
  const int r = VP8ClipTable4[Byte(y) + VP8VToRedTable[Byte(v)] - YUV_RANGE_MIN];
  const int g = VP8ClipTable4[Byte(y) + GreenOffset(u, v) - YUV_RANGE_MIN];
  const int b = VP8ClipTable4[Byte(y) + VP8UToBlueTable[Byte(u)] - YUV_RANGE_MIN];
  rgba4444[0] = static_cast<uint8_t>((r << 4) | g);
  rgba4444[1] = static_cast<uint8_t>((b << 4) | 0x0f);  // opaque until alpha is written
}
void VP8StoreRGB565(int y, int u, int v, uint8_t* rgb565) {
  const int r = Red(y, v), g = Green(y, u, v), b = Blue(y, u);
  // Green's six bits straddle the bytes, three in each. Low bits are dropped without rounding: 130
  // in every channel gives 0x84, 0x10.
  rgb565[0] = static_cast<uint8_t>((r & 0xf8) | (g >> 5));
  rgb565[1] = static_cast<uint8_t>(((g << 3) & 0xe0) | (b >> 3));
}

void WebPPointSampleRGB(const uint8_t* a, const uint8_t* b, const uint8_t* u, const uint8_t* v,
                        uint8_t* d0, uint8_t* d1, int len) {
  PointSample<VP8StoreRGB, 3>(a, b, u, v, d0, d1, len);
}
void WebPPointSampleRGBA(const uint8_t* a, const uint8_t* b, const uint8_t* u, const uint8_t* v,
                         uint8_t* d0, uint8_t* d1, int len) {
  PointSample<VP8StoreRGBA, 4>(a, b, u, v, d0, d1, len);
}
void WebPPointSampleBGR(const uint8_t* a, const uint8_t* b, const uint8_t* u, const uint8_t* v,
                        uint8_t* d0, uint8_t* d1, int len) {
  PointSample<VP8StoreBGR, 3>(a, b, u, v, d0, d1, len);
}
void WebPPointSampleBGRA(const uint8_t* a, const uint8_t* b, const uint8_t* u, const uint8_t* v,
                         uint8_t* d0, uint8_t* d1, int len) {
  PointSample<VP8StoreBGRA, 4>(a, b, u, v, d0, d1, len);
}
void WebPPointSampleARGB(const uint8_t* a, const uint8_t* b, const uint8_t* u, const uint8_t* v,
                         uint8_t* d0, uint8_t* d1, int len) {
  PointSample<VP8StoreARGB, 4>(a, b, u, v, d0, d1, len);
}
void WebPPointSampleRGBA4444(const uint8_t* a, const uint8_t* b, const uint8_t* u,
                             const uint8_t* v, uint8_t* d0, uint8_t* d1, int len) {
  PointSample<VP8StoreRGBA4444, 2>(a, b, u, v, d0, d1, len);
}
void WebPPointSampleRGB565(const uint8_t* a, const uint8_t* b, const uint8_t* u,
                           const uint8_t* v, uint8_t* d0, uint8_t* d1, int len) {
  PointSample<VP8StoreRGB565, 2>(a, b, u, v, d0, d1, len);
}

// Entries 7..10 repeat the functions of 1, 3, 4 and 5. WebPConverters444 keeps the same order, so
// one colourspace value indexes both.
const WebPSampleLinePairFunc WebPPointSamplers[11] = {
    WebPPointSampleRGB,      WebPPointSampleRGBA,  WebPPointSampleBGR,  WebPPointSampleBGRA,
    WebPPointSampleARGB,     WebPPointSampleRGBA4444, WebPPointSampleRGB565,
    WebPPointSampleRGBA,     WebPPointSampleBGRA,  WebPPointSampleARGB,
    WebPPointSampleRGBA4444};

void WebPConvert444RGB(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* d, int n) {
  Convert444<VP8StoreRGB, 3>(y, u, v, d, n);
}
void WebPConvert444RGBA(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* d, int n) {
  Convert444<VP8StoreRGBA, 4>(y, u, v, d, n);
}
void WebPConvert444BGR(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* d, int n) {
  Convert444<VP8StoreBGR, 3>(y, u, v, d, n);
}
void WebPConvert444BGRA(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* d, int n) {
  Convert444<VP8StoreBGRA, 4>(y, u, v, d, n);
}
void WebPConvert444ARGB(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* d, int n) {
  Convert444<VP8StoreARGB, 4>(y, u, v, d, n);
}
void WebPConvert444RGBA4444(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* d,
                            int n) {
  Convert444<VP8StoreRGBA4444, 2>(y, u, v, d, n);
}
void WebPConvert444RGB565(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* d,
                          int n) {
  Convert444<VP8StoreRGB565, 2>(y, u, v, d, n);
}

const WebPYUV444Converter WebPConverters444[11] = {
    WebPConvert444RGB,      WebPConvert444RGBA, WebPConvert444BGR,  WebPConvert444BGRA,
    WebPConvert444ARGB,     WebPConvert444RGBA4444, WebPConvert444RGB565,
    WebPConvert444RGBA,     WebPConvert444BGRA, WebPConvert444ARGB,
    WebPConvert444RGBA4444};
