// Inverse transforms of the lossless bitstream (predictor, cross-colour,
// subtract green, colour indexing) and the table of the fourteen predictors.
// They run in place over one batch of at most 16 rows in the decoder's cache;
// pure functions of their arguments and constant tables.
#ifndef WEBP_DSP_LOSSLESS_H_
#define WEBP_DSP_LOSSLESS_H_

#include <cstdint>

struct VP8LTransform;

// Predicts from the left pixel and a pointer to the pixel above (T is
// top[0], TL top[-1], TR top[1]).
using VP8LPredictorFunc = uint32_t (*)(uint32_t left, const uint32_t* top);
// Modes 0..13, then 14 and 15 as mode 0, so every 4-bit mode is served.
extern const VP8LPredictorFunc VP8LPredictors[16];

// Undoes one transform for rows row_start .. row_end - 1 of its image. `out`
// is the batch's first row in the cache (the top row sits just before it);
// `in` is `out` or the batch's decoded rows (read only by colour indexing).
void VP8LInverseTransform(const VP8LTransform* transform, int row_start, int row_end,
                          const uint32_t* in, uint32_t* out);

// Colour indexing over 8-bit data: indices (or packed indices, least
// significant first) in, the green byte of each map entry out.
void VP8LColorIndexInverseTransformAlpha(const VP8LTransform* transform, int y_start, int y_end,
                                         const uint8_t* src, uint8_t* dst);

// Per-byte helpers shared with the test-side encoder's expectations.
inline uint32_t VP8LAddPixels(uint32_t a, uint32_t b) {
  const uint32_t alpha_and_green = (a & 0xff00ff00u) + (b & 0xff00ff00u);
  const uint32_t red_and_blue = (a & 0x00ff00ffu) + (b & 0x00ff00ffu);
  return (alpha_and_green & 0xff00ff00u) | (red_and_blue & 0x00ff00ffu);
}
inline uint32_t VP8LSubPixels(uint32_t a, uint32_t b) {
  const uint32_t alpha_and_green = 0x00ff00ffu + (a & 0xff00ff00u) - (b & 0xff00ff00u);
  const uint32_t red_and_blue = 0xff00ff00u + (a & 0x00ff00ffu) - (b & 0x00ff00ffu);
  return (alpha_and_green & 0xff00ff00u) | (red_and_blue & 0x00ff00ffu);
}
inline uint32_t VP8LAverage2(uint32_t a, uint32_t b) {
  return (((a ^ b) & 0xfefefefeu) >> 1) + (a & b);
}
// The cross-colour delta: (t x c) >> 5 on signed 8-bit values.
inline int VP8LColorTransformDelta(int8_t color_pred, int8_t color) {
  return (static_cast<int>(color_pred) * color) >> 5;
}

#endif  // WEBP_DSP_LOSSLESS_H_
