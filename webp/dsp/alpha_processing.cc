#include "webp/dsp/alpha_processing.h"

#include <cstddef>

namespace {

// x * a / 255 truncated, as one multiplication and a shift: for every 8-bit x
// and a, (x * a * 32897) >> 23 equals floor(x * a / 255).
constexpr uint32_t kPremultiplyScale = 32897;

inline uint8_t Multiply(uint8_t x, uint32_t m) { return static_cast<uint8_t>((x * m) >> 23); }

inline uint8_t WidenNibble(uint8_t nibble_pair, int high) {
  const int n = high ? (nibble_pair >> 4) : (nibble_pair & 0x0f);
  return static_cast<uint8_t>(n | (n << 4));  // n * 17
}

}  // namespace

void WebPPremultiplyAlphaRows(uint8_t* rgba, int alpha_first, int w, int h, int stride) {
  for (int y = 0; y < h; ++y) {
    uint8_t* const row = rgba + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < w; ++x) {
      // The byte offset in the pointer's width: 4 x overflowed an int in a
      // row of more than 2^29 pixels.
      uint8_t* const p = row + 4 * static_cast<std::ptrdiff_t>(x);
      uint8_t* const color = alpha_first ? p + 1 : p;
      const uint8_t a = alpha_first ? p[0] : p[3];
      if (a == 0xff) continue;
      const uint32_t m = a * kPremultiplyScale;
      color[0] = Multiply(color[0], m);
      color[1] = Multiply(color[1], m);
      color[2] = Multiply(color[2], m);
    }
  }
}

void WebPPremultiplyAlpha4444Rows(uint8_t* rgba4444, int w, int h, int stride) {
  for (int y = 0; y < h; ++y) {
    uint8_t* const row = rgba4444 + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < w; ++x) {
      uint8_t* const p = row + 2 * static_cast<std::ptrdiff_t>(x);  // as above, past 2^30
      const uint32_t a = p[1] & 0x0f;
      const uint32_t m = a * 0x1111;
      const uint32_t r = (WidenNibble(p[0], 1) * m) >> 16;
      const uint32_t g = (WidenNibble(p[0], 0) * m) >> 16;
      const uint32_t b = (WidenNibble(p[1], 1) * m) >> 16;
      p[0] = static_cast<uint8_t>((r & 0xf0) | (g >> 4));
      p[1] = static_cast<uint8_t>((b & 0xf0) | a);
    }
  }
}

WebPPremultiplyAlphaFunc WebPPremultiplyAlpha = WebPPremultiplyAlphaRows;
WebPPremultiplyAlpha4444Func WebPPremultiplyAlpha4444 = WebPPremultiplyAlpha4444Rows;
