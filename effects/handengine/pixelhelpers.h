// Conversions, transpositions and resampling of packed pixel buffers (rows
// without padding, sizes in pixels) shared by the hand detection engine and
// its gradient-histogram extractors. Four-byte pixels are treated as opaque
// quadruples: the channel order is never looked at. The helpers check
// nothing: callers pass buffers large enough for the sizes given. The scaling
// helpers answer the scaler's status (0, or -1 with nothing written).
#ifndef EFFECTS_HANDENGINE_PIXELHELPERS_H_
#define EFFECTS_HANDENGINE_PIXELHELPERS_H_

#include <cstdint>

namespace effects {

void DropAlpha(const uint8_t* src, int width, int height, uint8_t* dst);
// The fourth byte of every pixel becomes 255.
void ExpandRgbToArgb(const uint8_t* src, int width, int height, uint8_t* dst);
// dst holds height columns of width rows: dst(y, x) = src(x, y).
void TransposeGray(const uint8_t* src, int width, int height, uint8_t* dst);
void TransposeArgb(const uint8_t* src, int width, int height, uint8_t* dst);
[[nodiscard]] int ScaleGrayBox(const uint8_t* src, int width, int height, uint8_t* dst,
                               int new_width, int new_height);
[[nodiscard]] int ScaleArgbBilinear(const uint8_t* src, int width, int height, uint8_t* dst,
                                    int new_width, int new_height);
[[nodiscard]] int ScaleArgbBox(const uint8_t* src, int width, int height, uint8_t* dst,
                               int new_width, int new_height);
// A (width / 4) x (height / 4) box-filtered copy whose rows are width bytes
// apart (the destination stride is the source width in bytes, not pixels).
[[nodiscard]] int QuarterArgbBox(const uint8_t* src, int width, int height, uint8_t* dst);

}  // namespace effects

#endif  // EFFECTS_HANDENGINE_PIXELHELPERS_H_
