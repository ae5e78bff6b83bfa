// SkinKernel turns a window of the frame into a skin mask: a pixel whose red
// exceeds 55 and whose normalised red and green lie in the skin band keeps its
// colour with alpha 255, every other pixel of the window becomes transparent
// black. The window is in fractions of the frame, clipped to it; the image is
// brought to straight alpha first. Integer arithmetic, no division, in place.
// The window size is kept for the page but plays no part in the test.
#ifndef EFFECTS_FACE_SKINKERNEL_H_
#define EFFECTS_FACE_SKINKERNEL_H_

#include <algorithm>
#include <cstdint>

#include "base/logging.h"
#include "effects/effect.h"
#include "effects/filters/blurkernel.h"
#include "effects/filters/propertyclamps.h"

namespace effects {

// The colour rule on bytes B, G, R (alpha ignored).
inline bool IsSkin(int b, int g, int r) {
  const int s = r + g + b;
  return r > 55 && 95 * s < 256 * r && 256 * r < 154 * s && 72 * s < 256 * g &&
         256 * g < 103 * s;
}

class SkinKernel : public VideoKernel {
 public:
  explicit SkinKernel(int32_t window_size) : VideoKernel("skin"), window_size_(window_size) {}

  void ProcessVideo(uint32_t /*frame_number*/, EffectImage* image) override {
    if (image == nullptr) return;
    image->Unattenuate();
    const int w = image->width(), h = image->height();
    if (w <= 0 || h <= 0 || !image->initialized()) return;
    EffectImage::Point p0, p1;
    FractionRectangle(x_, y_, w_, h_, w, h, &p0, &p1);
    const int x0 = std::max(p0.x, 0), x1 = std::min(p1.x, w - 1);
    const int y0 = std::max(p0.y, 0), y1 = std::min(p1.y, h - 1);
    for (int y = y0; y <= y1; ++y) {
      uint8_t* p = image->data() + (static_cast<size_t>(y) * w + x0) * 4;
      for (int x = x0; x <= x1; ++x, p += 4) {
        if (IsSkin(p[0], p[1], p[2])) {
          p[3] = 255;
        } else {
          p[0] = p[1] = p[2] = p[3] = 0;
        }
      }
    }
  }

  // 1 or less becomes 1; an even size logs "Window size should be odd." and
  // becomes the next odd one.
  void SetWindowSize(int32_t size) {
    if (MakeWindowOdd(&size)) LOG(LS_WARNING) << "Window size should be odd.";
    window_size_ = size;
  }

  int32_t window_size_;
  float x_ = 0.0f;
  float y_ = 0.0f;
  float w_ = 1.0f;
  float h_ = 1.0f;
};

}  // namespace effects

#endif  // EFFECTS_FACE_SKINKERNEL_H_
