#include "effects/handengine/pixelhelpers.h"

#include <cstddef>
#include <cstdint>
#include <limits>

#include "yuv/rotate.h"
#include "yuv/scale.h"

namespace effects {

namespace {

// A count of pixels for an image of width x height. A size below 1 gives
// none: a negative one wrapped to a huge count once widened to size_t, and
// two negatives gave their product, so the copies wrote far past (or into)
// buffers that hold nothing.
size_t PixelCount(int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  return static_cast<size_t>(width) * static_cast<size_t>(height);
}

// The byte stride of a four-byte row of width pixels fits an int: beyond,
// width * 4 overflowed.
bool ArgbRowFits(int width) {
  return width >= std::numeric_limits<int>::min() / 4 &&
         width <= std::numeric_limits<int>::max() / 4;
}

}  // namespace

void DropAlpha(const uint8_t* src, int width, int height, uint8_t* dst) {
  const size_t n = PixelCount(width, height);
  for (size_t i = 0; i < n; ++i) {
    dst[i * 3 + 0] = src[i * 4 + 0];
    dst[i * 3 + 1] = src[i * 4 + 1];
    dst[i * 3 + 2] = src[i * 4 + 2];
  }
}

void ExpandRgbToArgb(const uint8_t* src, int width, int height, uint8_t* dst) {
  const size_t n = PixelCount(width, height);
  for (size_t i = 0; i < n; ++i) {
    dst[i * 4 + 0] = src[i * 3 + 0];
    dst[i * 4 + 1] = src[i * 3 + 1];
    dst[i * 4 + 2] = src[i * 3 + 2];
    dst[i * 4 + 3] = 255;
  }
}

void TransposeGray(const uint8_t* src, int width, int height, uint8_t* dst) {
  yuv::TransposePlane(src, width, dst, height, width, height);
}

void TransposeArgb(const uint8_t* src, int width, int height, uint8_t* dst) {
  // A negative height came out of the flip as a positive one with a
  // negative destination stride: the rows went before dst.
  if (width <= 0 || height <= 0 || !ArgbRowFits(width) || !ArgbRowFits(height)) return;
  // A quarter turn clockwise of the upside-down image is the transposition.
  (void)yuv::ARGBRotate(src, width * 4, dst, height * 4, width, -height, yuv::kRotate90);
}

int ScaleGrayBox(const uint8_t* src, int width, int height, uint8_t* dst, int new_width,
                 int new_height) {
  if (src == nullptr || dst == nullptr || width <= 0 || height <= 0 || new_width <= 0 ||
      new_height <= 0) {
    return -1;
  }
  yuv::ScalePlane(src, width, width, height, dst, new_width, new_width, new_height,
                  yuv::kFilterBox);
  return 0;
}

int ScaleArgbBilinear(const uint8_t* src, int width, int height, uint8_t* dst, int new_width,
                      int new_height) {
  if (!ArgbRowFits(width) || !ArgbRowFits(new_width)) return -1;
  return yuv::ARGBScale(src, width * 4, width, height, dst, new_width * 4, new_width, new_height,
                        yuv::kFilterBilinear);
}

int ScaleArgbBox(const uint8_t* src, int width, int height, uint8_t* dst, int new_width,
                 int new_height) {
  if (!ArgbRowFits(width) || !ArgbRowFits(new_width)) return -1;
  return yuv::ARGBScale(src, width * 4, width, height, dst, new_width * 4, new_width, new_height,
                        yuv::kFilterBox);
}

int QuarterArgbBox(const uint8_t* src, int width, int height, uint8_t* dst) {
  if (!ArgbRowFits(width)) return -1;
  return yuv::ARGBScale(src, width * 4, width, height, dst, width, width / 4, height / 4,
                        yuv::kFilterBox);
}

}  // namespace effects
