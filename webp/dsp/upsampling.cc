/*
 * Converts two rows of luma at a time to packed pixels, blending the chroma row above with the
 * current one so that each pixel gets its own interpolated U and V. One template holds the
 * arithmetic, and a macro stamps out a plain function per pixel layout. The two initialisers store
 * these functions in the shared table, then let the SSE2 setup overwrite some entries. An
 * initialiser must therefore run before its entries are called.
 */
#include "webp/dsp/upsampling.h"

#include <cstddef>
#include <mutex>

#include "webp/dsp/dsp.h"
#include "webp/dsp/yuv.h"

WebPUpsampleLinePairFunc WebPFancyUpsamplers[11] = {};

namespace {

// U in bits 0..15, V in bits 16..31: one chain of additions serves both
// planes; after each shift the low byte is U and bits 16..23 are V.
inline uint32_t LoadUV(uint8_t u, uint8_t v) { return u | (static_cast<uint32_t>(v) << 16); }

// kBpp has to equal the bytes Store writes per pixel, since it alone sets the output stride.
template <void (*Store)(int, int, int, uint8_t*), int kBpp>
void FancyUpsample(const uint8_t* top_y, const uint8_t* bottom_y, const uint8_t* top_u,
                   const uint8_t* top_v, const uint8_t* cur_u, const uint8_t* cur_v,
                   uint8_t* top_dst, uint8_t* bottom_dst, int len) {
  // An empty row wrote pixel 0 and, its width being even, pixel -1.
  if (len <= 0) return;
  // Pixel 0 stands alone and the rest go in pairs: len 5 gives 2 pairs (pixels 1 to 4), len 6 also
  // gives 2 and leaves pixel 5 for the tail.
  const int last_pixel_pair = (len - 1) >> 1;
  uint32_t tl_uv = LoadUV(top_u[0], top_v[0]);
  uint32_t l_uv = LoadUV(cur_u[0], cur_v[0]);
  // The masks are needed because the shifts push low bits of V into the top of the U half.
  auto put = [](const uint8_t* y, int x, uint32_t uv, uint8_t* dst) {
    Store(y[x], static_cast<int>(uv & 0xff), static_cast<int>((uv >> 16) & 0xff),
          dst + static_cast<ptrdiff_t>(x) * kBpp);  // an int product overflowed past 2^31 bytes
  };
  // The row's ends lack a chroma neighbour on one side, so only the vertical 3:1 blend applies: 10
  // above and 30 below give (30 + 30 + 2) >> 2 = 15.
  if (top_y != nullptr) put(top_y, 0, (3 * tl_uv + l_uv + 0x00020002u) >> 2, top_dst);
  if (bottom_y != nullptr) put(bottom_y, 0, (3 * l_uv + tl_uv + 0x00020002u) >> 2, bottom_dst);
  for (int x = 1; x <= last_pixel_pair; ++x) {
    const uint32_t t_uv = LoadUV(top_u[x], top_v[x]);
    const uint32_t uv = LoadUV(cur_u[x], cur_v[x]);
    // No half exceeds 16 bits: the largest sum is 8 * 255 + 8 = 2048, so U never carries into V.
    const uint32_t avg = tl_uv + t_uv + l_uv + uv + 0x00080008u;
    const uint32_t diag_12 = (avg + 2 * (t_uv + l_uv)) >> 3;  // (a + 3b + 3c + d + 8) >> 3
    const uint32_t diag_03 = (avg + 2 * (tl_uv + uv)) >> 3;   // (3a + b + c + 3d + 8) >> 3
    if (top_y != nullptr) {
      // Halving with the nearest sample completes the 9:3:3:1 weights. With tl 10, t 20, l 30 and
      // uv 40, both diagonals are 208 >> 3 = 26 and this pixel gets (26 + 10) >> 1 = 18.
      put(top_y, 2 * x - 1, (diag_12 + tl_uv) >> 1, top_dst);
      put(top_y, 2 * x, (diag_03 + t_uv) >> 1, top_dst);
    }
    if (bottom_y != nullptr) {
      put(bottom_y, 2 * x - 1, (diag_03 + l_uv) >> 1, bottom_dst);
      put(bottom_y, 2 * x, (diag_12 + uv) >> 1, bottom_dst);
    }
    // The right-hand samples become the next pair's left-hand ones, so this must follow both rows'
    // writes.
    tl_uv = t_uv;
    l_uv = uv;
  }
  if (!(len & 1)) {
    if (top_y != nullptr) put(top_y, len - 1, (3 * tl_uv + l_uv + 0x00020002u) >> 2, top_dst);
    if (bottom_y != nullptr) {
      put(bottom_y, len - 1, (3 * l_uv + tl_uv + 0x00020002u) >> 2, bottom_dst);
    }
  }
}

}  // namespace

#define WEBP_UPSAMPLE_DEF(NAME, STORE, BPP)                                                     \
  void NAME(const uint8_t* top_y, const uint8_t* bottom_y, const uint8_t* top_u,               \
            const uint8_t* top_v, const uint8_t* cur_u, const uint8_t* cur_v, uint8_t* top_dst, \
            uint8_t* bottom_dst, int len) {                                                     \
    FancyUpsample<STORE, BPP>(top_y, bottom_y, top_u, top_v, cur_u, cur_v, top_dst, bottom_dst, \
                              len);                                                             \
  }
WEBP_UPSAMPLE_DEF(WebPFancyUpsampleRGB, VP8StoreRGB, 3)
WEBP_UPSAMPLE_DEF(WebPFancyUpsampleRGBA, VP8StoreRGBA, 4)
WEBP_UPSAMPLE_DEF(WebPFancyUpsampleBGR, VP8StoreBGR, 3)
WEBP_UPSAMPLE_DEF(WebPFancyUpsampleBGRA, VP8StoreBGRA, 4)
WEBP_UPSAMPLE_DEF(WebPFancyUpsampleARGB, VP8StoreARGB, 4)
WEBP_UPSAMPLE_DEF(WebPFancyUpsampleRGBA4444, VP8StoreRGBA4444, 2)
WEBP_UPSAMPLE_DEF(WebPFancyUpsampleRGB565, VP8StoreRGB565, 2)
#undef WEBP_UPSAMPLE_DEF

void WebPInitFancyUpsamplers() {
  static std::once_flag once;
  std::call_once(once, [] {
    WebPFancyUpsamplers[0] = WebPFancyUpsampleRGB;
    WebPFancyUpsamplers[1] = WebPFancyUpsampleRGBA;
    WebPFancyUpsamplers[2] = WebPFancyUpsampleBGR;
    WebPFancyUpsamplers[3] = WebPFancyUpsampleBGRA;
    WebPFancyUpsamplers[4] = WebPFancyUpsampleARGB;
    WebPFancyUpsamplers[5] = WebPFancyUpsampleRGBA4444;
    WebPFancyUpsamplers[6] = WebPFancyUpsampleRGB565;
    // Runs last, as the plain assignments would otherwise replace the SSE2 entries.
    if (VP8HasSSE2()) WebPInitFancyUpsamplers_SSE2();
  });
}

void WebPInitPremultipliedOutput() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The premultiplication hooks are bound to their plain routines at load
    // and never change: storing the same pointers again would only race with
    // a lossless decode reading them on another thread.
    WebPFancyUpsamplers[7] = WebPFancyUpsampleRGBA;
    WebPFancyUpsamplers[8] = WebPFancyUpsampleBGRA;
    WebPFancyUpsamplers[9] = WebPFancyUpsampleARGB;
    WebPFancyUpsamplers[10] = WebPFancyUpsampleRGBA4444;
    if (VP8HasSSE2()) WebPInitPremultipliedUpsamplers_SSE2();
  });
}

WebPUpsampleLinePairFunc WebPGetRowPairUpsampler(int alpha_last) {
  WebPInitFancyUpsamplers();
  VP8InitYuvTables();
  return alpha_last ? WebPFancyUpsamplers[3] : WebPFancyUpsamplers[4];
}
