// YUV (BT.601, limited range) to RGB conversion of the lossy output path:
// six lookup tables built once per process (VP8InitYuvTables, under
// std::call_once, so a decode on any thread sees them complete), one pixel
// writer per byte layout, point samplers for row pairs and full-resolution
// converters, each table indexed by colourspace 0..10. The writers always
// store alpha as opaque; real alpha is written over it later.
#ifndef WEBP_DSP_YUV_H_
#define WEBP_DSP_YUV_H_

#include <cstdint>

constexpr int YUV_FIX = 16;  // fraction bits of the table constants
constexpr int YUV_RANGE_MIN = -227;  // clip tables cover i in -227..481
constexpr int YUV_RANGE_MAX = 256 + 226;

extern int16_t VP8VToRedTable[256];
extern int32_t VP8UToGreenTable[256];
extern int32_t VP8VToGreenTable[256];
extern int16_t VP8UToBlueTable[256];
extern uint8_t VP8ClipTable8[YUV_RANGE_MAX - YUV_RANGE_MIN];
extern uint8_t VP8ClipTable4[YUV_RANGE_MAX - YUV_RANGE_MIN];

// Builds the six tables on the first call; later calls return at once.
void VP8InitYuvTables();

// Per-pixel writers (y, u, v in 0..255); the tables must be built.
void VP8StoreRGB(int y, int u, int v, uint8_t* rgb);
void VP8StoreBGR(int y, int u, int v, uint8_t* bgr);
void VP8StoreRGBA(int y, int u, int v, uint8_t* rgba);
void VP8StoreBGRA(int y, int u, int v, uint8_t* bgra);
void VP8StoreARGB(int y, int u, int v, uint8_t* argb);
void VP8StoreRGBA4444(int y, int u, int v, uint8_t* rgba4444);
void VP8StoreRGB565(int y, int u, int v, uint8_t* rgb565);

// Point sampling of a row pair: each 2 x 2 block of luma takes its one chroma
// sample. Both rows are written; pass the same row twice for a single row.
using WebPSampleLinePairFunc = void (*)(const uint8_t* top_y, const uint8_t* bottom_y,
                                        const uint8_t* u, const uint8_t* v, uint8_t* top_dst,
                                        uint8_t* bottom_dst, int len);
void WebPPointSampleRGB(const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*,
                        uint8_t*, int);
void WebPPointSampleRGBA(const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*,
                         uint8_t*, int);
void WebPPointSampleBGR(const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*,
                        uint8_t*, int);
void WebPPointSampleBGRA(const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*,
                         uint8_t*, int);
void WebPPointSampleARGB(const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*,
                         uint8_t*, int);
void WebPPointSampleRGBA4444(const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*,
                             uint8_t*, uint8_t*, int);
void WebPPointSampleRGB565(const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*,
                           uint8_t*, uint8_t*, int);
extern const WebPSampleLinePairFunc WebPPointSamplers[11];

// Full resolution: Y, U and V rows already at output width.
using WebPYUV444Converter = void (*)(const uint8_t* y, const uint8_t* u, const uint8_t* v,
                                     uint8_t* dst, int len);
void WebPConvert444RGB(const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*, int);
void WebPConvert444RGBA(const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*, int);
void WebPConvert444BGR(const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*, int);
void WebPConvert444BGRA(const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*, int);
void WebPConvert444ARGB(const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*, int);
void WebPConvert444RGBA4444(const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*, int);
void WebPConvert444RGB565(const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*, int);
extern const WebPYUV444Converter WebPConverters444[11];

#endif  // WEBP_DSP_YUV_H_
